// TIndexList: the record numbers of one index in key order, as the data manager keeps them in
// memory while a table is open.
//
// A single array would make every insert and delete in the middle move half of the list (a
// table of 600,000 records moves over a megabyte per written record and index). The list is held
// as a sequence of chunks of at most 2 * kChunk numbers, with the position each chunk starts at:
// an insert or erase moves at most one chunk's numbers and adjusts the starts after it, so its
// cost stays nearly flat in the size of the table. Access by position finds the chunk by binary
// search over the starts, and remembers the chunk it found, so walking the list in order costs
// no more than walking an array.
//
// A list may also keep a key beside each number (the data manager keeps the summary of the
// record's first key field): a binary search then reads the keys, held in order in memory,
// instead of the records they stand for, and reaches a record only where keys tie. The key of
// each chunk's first number is also kept in one array, so the search over the chunks reads no
// chunk at all.
//
// Not thread-safe (lookups update the remembered chunk); used under the session lock as the data
// manager is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace ll {

class TIndexList {
 public:
  static constexpr size_t kChunk = 1024;

  // Read-only random-access iterator by position.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = int32_t;

    const_iterator() = default;
    const_iterator(const TIndexList* list, size_t pos) : list_(list), pos_(pos) {}
    int32_t operator*() const { return (*list_)[pos_]; }
    int32_t operator[](difference_type k) const { return (*list_)[pos_ + size_t(k)]; }
    const_iterator& operator++() { ++pos_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++pos_; return t; }
    const_iterator& operator--() { --pos_; return *this; }
    const_iterator operator--(int) { auto t = *this; --pos_; return t; }
    const_iterator& operator+=(difference_type k) { pos_ += size_t(k); return *this; }
    const_iterator& operator-=(difference_type k) { pos_ -= size_t(k); return *this; }
    friend const_iterator operator+(const_iterator a, difference_type k) { return a += k; }
    friend const_iterator operator+(difference_type k, const_iterator a) { return a += k; }
    friend const_iterator operator-(const_iterator a, difference_type k) { return a -= k; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return difference_type(a.pos_) - difference_type(b.pos_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.pos_ == b.pos_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.pos_ <=> b.pos_; }

   private:
    const TIndexList* list_ = nullptr;
    size_t pos_ = 0;
  };

  TIndexList() = default;
  explicit TIndexList(std::vector<int32_t> records) { Assign(std::move(records)); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The number at `pos` (< size()).
  int32_t operator[](size_t pos) const {
    size_t c = Locate(pos);
    return chunks_[c][pos - starts_[c]];
  }
  // As operator[], throwing std::out_of_range past the end.
  int32_t at(size_t pos) const;
  int32_t back() const { return chunks_.back().back(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  void clear();
  // Replaces the contents with `records` (in that order), without keys.
  void Assign(std::vector<int32_t> records);
  // Replaces the contents with `records` and their `keys` (as many): the list keeps keys.
  void Assign(std::vector<int32_t> records, const std::vector<uint64_t>& keys);
  bool Keyed() const { return keyed_; }
  std::vector<int32_t> ToVector() const;
  void push_back(int32_t record, uint64_t key = 0) { insert(size_, record, key); }
  // `key` is kept only by a list that keeps keys.
  void insert(size_t pos, int32_t record, uint64_t key = 0);
  void erase(size_t pos);
  // Replaces the number at `pos`, keeping its key (the same record moved to another number).
  void Set(size_t pos, int32_t record) {
    size_t c = Locate(pos);
    chunks_[c][pos - starts_[c]] = record;
  }
  // The position of the first `record` at or after `from`, or size().
  size_t Find(int32_t record, size_t from = 0) const;
  // The first position whose record `before` rejects, where `before` accepts a prefix of the
  // list and rejects the rest (a binary search). It descends once: over the chunks by their
  // first records, then inside one chunk, so no step pays for finding its chunk.
  template <class Before>
  size_t PartitionPoint(Before before) const {
    size_t lo = 0, hi = chunks_.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (before(chunks_[mid].front()))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == 0) return 0;
    // Chunk lo - 1 starts inside the accepted prefix (chunks are never empty).
    const std::vector<int32_t>& chunk = chunks_[lo - 1];
    size_t a = 1, b = chunk.size();
    while (a < b) {
      size_t mid = a + (b - a) / 2;
      if (before(chunk[mid]))
        a = mid + 1;
      else
        b = mid;
    }
    return starts_[lo - 1] + a;
  }
  // PartitionPoint for a list that keeps keys: `before(key, recordAt)` decides by the key and
  // calls `recordAt()` for the number only where the key does not decide.
  template <class Before>
  size_t KeyedPartitionPoint(Before before) const {
    size_t lo = 0, hi = fronts_.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (before(fronts_[mid], [&] { return chunks_[mid].front(); }))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == 0) return 0;
    const std::vector<int32_t>& chunk = chunks_[lo - 1];
    const std::vector<uint64_t>& keys = keys_[lo - 1];
    size_t a = 1, b = chunk.size();
    while (a < b) {
      size_t mid = a + (b - a) / 2;
      if (before(keys[mid], [&] { return chunk[mid]; }))
        a = mid + 1;
      else
        b = mid;
    }
    return starts_[lo - 1] + a;
  }

 private:
  // The chunk holding position `pos` (< size(); size() gives the last chunk).
  size_t Locate(size_t pos) const;
  void Split(size_t c);

  std::vector<std::vector<int32_t>> chunks_;
  std::vector<size_t> starts_;  // starts_[c]: the position of chunks_[c][0]
  // With keyed_: keys_[c][k] is the key of chunks_[c][k], fronts_[c] the key of chunks_[c][0].
  bool keyed_ = false;
  std::vector<std::vector<uint64_t>> keys_;
  std::vector<uint64_t> fronts_;
  size_t size_ = 0;
  mutable size_t last_ = 0;     // the chunk the last lookup found
};

}  // namespace ll
