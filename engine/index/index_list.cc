/*
 * Implements the chunked storage of TIndexList. starts_[c] always equals the sum of the sizes of
 * the chunks before c, and size_ equals the total. When keyed_ is set, keys_ and fronts_ mirror
 * chunks_ number for number and chunk for chunk. insert splits a chunk once it reaches 2 * kChunk
 * numbers, and erase removes an emptied chunk or joins a small one with the next. Locate caches
 * the chunk it found in last_ and checks that chunk's range before using it, so a stale value only
 * costs a binary search.
 */
#include "engine/index/index_list.h"

#include <algorithm>
#include <stdexcept>

namespace ll {

int32_t TIndexList::at(size_t pos) const {
  if (pos >= size_) throw std::out_of_range("TIndexList::at");
  return (*this)[pos];
}

// Also clears keyed_, so the list keeps no keys until it is next assigned with keys.
void TIndexList::clear() {
  chunks_.clear();
  starts_.clear();
  keys_.clear();
  fronts_.clear();
  keyed_ = false;
  size_ = 0;
  last_ = 0;
}

void TIndexList::Assign(std::vector<int32_t> records) {
  clear();
  size_ = records.size();
  // Chunks are cut at kChunk, half the size that triggers a split, which leaves room for inserts.
  // Example: 2500 numbers become chunks of 1024, 1024 and 452, starting at 0, 1024 and 2048.
  for (size_t at = 0; at < records.size(); at += kChunk) {
    size_t end = std::min(records.size(), at + kChunk);
    starts_.push_back(at);
    chunks_.emplace_back(records.begin() + std::ptrdiff_t(at), records.begin() + std::ptrdiff_t(end));
  }
}

void TIndexList::Assign(std::vector<int32_t> records, const std::vector<uint64_t>& keys) {
  // Mismatched lengths throw before the current contents are replaced.
  if (keys.size() != records.size()) throw std::invalid_argument("TIndexList::Assign");
  Assign(std::move(records));
  keyed_ = true;
  for (size_t c = 0; c < starts_.size(); ++c) {
    auto from = keys.begin() + std::ptrdiff_t(starts_[c]);
    keys_.emplace_back(from, from + std::ptrdiff_t(chunks_[c].size()));
    // A chunk made by Assign is never empty, so front() is valid.
    fronts_.push_back(keys_.back().front());
  }
}

std::vector<int32_t> TIndexList::ToVector() const {
  std::vector<int32_t> out;
  out.reserve(size_);
  for (const auto& chunk : chunks_) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

size_t TIndexList::Locate(size_t pos) const {
  if (chunks_.empty()) return 0;
  // pos == size() maps to the last chunk so that an append lands there.
  if (pos >= size_) return chunks_.size() - 1;
  // Walks in order stay in the chunk found last or step into the next one.
  size_t c = last_ < chunks_.size() ? last_ : 0;
  if (pos >= starts_[c] && pos - starts_[c] < chunks_[c].size()) return c;
  if (c + 1 < chunks_.size() && pos >= starts_[c + 1] && pos - starts_[c + 1] < chunks_[c + 1].size())
    return last_ = c + 1;
  // upper_bound finds the first chunk starting after pos, and the chunk before it holds pos.
  // starts_[0] is 0, so the subtraction never goes below zero. Example: starts 0, 1024, 2048 and
  // pos 1500 give 2 - 1 = 1.
  c = size_t(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
  return last_ = c;
}

void TIndexList::insert(size_t pos, int32_t record, uint64_t key) {
  if (pos > size_) throw std::out_of_range("TIndexList::insert");
  // The first number creates the first chunk. keyed_ keeps whatever the last Assign or clear set.
  if (chunks_.empty()) {
    chunks_.push_back({record});
    starts_.push_back(0);
    if (keyed_) {
      keys_.push_back({key});
      fronts_.push_back(key);
    }
    size_ = 1;
    return;
  }
  size_t c = Locate(pos);
  // A position at a chunk's start goes at the end of the chunk before, which keeps appends in
  // order in the last chunk.
  if (c > 0 && pos == starts_[c]) --c;
  std::vector<int32_t>& chunk = chunks_[c];
  const size_t offset = pos - starts_[c];
  chunk.insert(chunk.begin() + std::ptrdiff_t(offset), record);
  if (keyed_) {
    keys_[c].insert(keys_[c].begin() + std::ptrdiff_t(offset), key);
    fronts_[c] = keys_[c].front();
  }
  // Only the starts of the chunks after c shift by one.
  for (size_t k = c + 1; k < starts_.size(); ++k) ++starts_[k];
  ++size_;
  // A chunk grows by one number at a time, so it splits at exactly 2 * kChunk into two chunks of
  // kChunk each.
  if (chunk.size() >= 2 * kChunk) Split(c);
}

// The upper half becomes a new chunk at c + 1 that starts at starts_[c] + half; later starts do
// not change. With keys, the keys of that half move with it and its first key goes into fronts_.
void TIndexList::Split(size_t c) {
  std::vector<int32_t>& chunk = chunks_[c];
  size_t half = chunk.size() / 2;
  std::vector<int32_t> tail(chunk.begin() + std::ptrdiff_t(half), chunk.end());
  chunk.resize(half);
  size_t start = starts_[c] + half;
  chunks_.insert(chunks_.begin() + std::ptrdiff_t(c + 1), std::move(tail));
  starts_.insert(starts_.begin() + std::ptrdiff_t(c + 1), start);
  if (keyed_) {
    std::vector<uint64_t>& keys = keys_[c];
    std::vector<uint64_t> keyTail(keys.begin() + std::ptrdiff_t(half), keys.end());
    keys.resize(half);
    fronts_.insert(fronts_.begin() + std::ptrdiff_t(c + 1), keyTail.front());
    keys_.insert(keys_.begin() + std::ptrdiff_t(c + 1), std::move(keyTail));
  }
}

void TIndexList::erase(size_t pos) {
  if (pos >= size_) throw std::out_of_range("TIndexList::erase");
  size_t c = Locate(pos);
  std::vector<int32_t>& chunk = chunks_[c];
  const size_t offset = pos - starts_[c];
  chunk.erase(chunk.begin() + std::ptrdiff_t(offset));
  if (keyed_) {
    keys_[c].erase(keys_[c].begin() + std::ptrdiff_t(offset));
    // An emptied chunk keeps a stale front only until it is removed below.
    if (!keys_[c].empty()) fronts_[c] = keys_[c].front();
  }
  for (size_t k = c + 1; k < starts_.size(); ++k) --starts_[k];
  --size_;
  if (chunk.empty()) {
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(c));
    starts_.erase(starts_.begin() + std::ptrdiff_t(c));
    if (keyed_) {
      keys_.erase(keys_.begin() + std::ptrdiff_t(c));
      fronts_.erase(fronts_.begin() + std::ptrdiff_t(c));
    }
    // Chunk indices after c have shifted, so the cached chunk is reset.
    last_ = 0;
  } else if (chunk.size() < kChunk / 4 && c + 1 < chunks_.size() &&
             chunk.size() + chunks_[c + 1].size() < 2 * kChunk) {
    // A chunk that has shrunk joins the next one, so deletions do not leave many small chunks.
    std::vector<int32_t>& next = chunks_[c + 1];
    // Chunks join only below kChunk / 4 numbers and only when the result stays under 2 * kChunk,
    // so the join never makes a chunk that insert would split at once. The start of chunk c
    // already covers the joined numbers.
    chunk.insert(chunk.end(), next.begin(), next.end());
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(c + 1));
    starts_.erase(starts_.begin() + std::ptrdiff_t(c + 1));
    if (keyed_) {
      keys_[c].insert(keys_[c].end(), keys_[c + 1].begin(), keys_[c + 1].end());
      keys_.erase(keys_.begin() + std::ptrdiff_t(c + 1));
      fronts_.erase(fronts_.begin() + std::ptrdiff_t(c + 1));
    }
    last_ = 0;
  }
}

// A linear scan: the first chunk is searched from the offset of from, and later chunks from their
// start. It returns size() when from is at or past the end or when the record does not occur.
size_t TIndexList::Find(int32_t record, size_t from) const {
  if (from >= size_) return size_;
  size_t c = Locate(from);
  for (size_t off = from - starts_[c]; c < chunks_.size(); ++c, off = 0) {
    const std::vector<int32_t>& chunk = chunks_[c];
    auto it = std::find(chunk.begin() + std::ptrdiff_t(off), chunk.end(), record);
    if (it != chunk.end()) return starts_[c] + size_t(it - chunk.begin());
  }
  return size_;
}

}  // namespace ll
