// The chunked index list against a plain vector: random inserts, erases, overwrites and
// searches, at sizes around and well past one chunk, agree element by element, with and without
// a key kept beside each number.
#include "engine/index/index_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace ll {
namespace {

// `keys`: the model of the keys kept beside the numbers, or null for a list without keys.
void ExpectSame(const TIndexList& list, const std::vector<int32_t>& model,
                const std::vector<uint64_t>* keys = nullptr) {
  ASSERT_EQ(list.size(), model.size());
  ASSERT_EQ(list.ToVector(), model);
  // Access out of order (binary searches jump about) as well as in order.
  std::mt19937 rng(7);
  for (size_t k = 0; k < std::min<size_t>(model.size(), 200); ++k) {
    size_t at = rng() % model.size();
    ASSERT_EQ(list[at], model[at]) << at;
  }
  std::vector<int32_t> walked(list.begin(), list.end());
  ASSERT_EQ(walked, model);
  // A binary search for every split point between an accepted prefix and the rest (chunk
  // boundaries, both ends) lands on it.
  std::unordered_map<int32_t, size_t> position;
  for (size_t k = 0; k < model.size(); ++k) position[model[k]] = k;
  std::vector<size_t> splits = {0, model.size()};
  for (size_t k = 0; k < 60; ++k) splits.push_back(rng() % (model.size() + 1));
  for (size_t k = TIndexList::kChunk; k <= model.size(); k += TIndexList::kChunk / 2) {
    splits.push_back(k - 1);
    splits.push_back(k);
  }
  for (size_t split : splits)
    ASSERT_EQ(list.PartitionPoint([&](int32_t r) { return position.at(r) < split; }), split);
  ASSERT_EQ(list.Keyed(), keys != nullptr);
  if (!keys) return;
  // Keys are unique here, so each names its position; every other step decides by the number
  // the search hands out instead, which must be the one at the key's position.
  std::unordered_map<uint64_t, size_t> keyPosition;
  for (size_t k = 0; k < keys->size(); ++k) keyPosition[(*keys)[k]] = k;
  ASSERT_EQ(keyPosition.size(), keys->size());
  for (size_t split : splits) {
    bool byNumber = false;
    size_t found = list.KeyedPartitionPoint([&](uint64_t key, auto recordAt) {
      size_t at = keyPosition.at(key);
      byNumber = !byNumber;
      if (byNumber) EXPECT_EQ(recordAt(), model[at]) << at;
      return at < split;
    });
    ASSERT_EQ(found, split);
  }
}

struct Mix {
  const char* name;
  size_t start;  // records assigned at once before the changes
  int steps;
  int insertPercent;
  bool atEnd;  // inserts mostly at the end, as appends in key order come
};

class IndexListModel : public ::testing::TestWithParam<Mix> {};

TEST_P(IndexListModel, AgreesWithAVector) {
  const Mix& mix = GetParam();
  for (bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "with keys" : "without keys");
    std::mt19937 rng(static_cast<unsigned>(mix.start) * 31u + static_cast<unsigned>(mix.steps));
    std::vector<int32_t> model(mix.start);
    for (size_t k = 0; k < model.size(); ++k) model[k] = static_cast<int32_t>(k * 3);
    std::shuffle(model.begin(), model.end(), rng);
    // A key stays with its entry: an overwritten number keeps the key it had.
    std::vector<uint64_t> keys(model.size());
    uint64_t nextKey = 1;
    for (auto& key : keys) key = nextKey++ * 5;
    TIndexList list;
    if (keyed)
      list.Assign(model, keys);
    else
      list.Assign(model);
    const std::vector<uint64_t>* keyModel = keyed ? &keys : nullptr;
    ExpectSame(list, model, keyModel);
    int32_t next = static_cast<int32_t>(model.size() * 3 + 1);
    for (int step = 0; step < mix.steps; ++step) {
      unsigned what = rng() % 100;
      if (what < unsigned(mix.insertPercent) || model.empty()) {
        size_t at = mix.atEnd && rng() % 4 ? model.size() : rng() % (model.size() + 1);
        uint64_t key = nextKey++ * 5;
        model.insert(model.begin() + std::ptrdiff_t(at), next);
        keys.insert(keys.begin() + std::ptrdiff_t(at), key);
        list.insert(at, next++, key);
      } else if (what < 95) {
        size_t at = rng() % model.size();
        model.erase(model.begin() + std::ptrdiff_t(at));
        keys.erase(keys.begin() + std::ptrdiff_t(at));
        list.erase(at);
      } else {
        size_t at = rng() % model.size();
        model[at] = next;
        list.Set(at, next++);
      }
      if (step % 97 == 0 || step + 1 == mix.steps) {
        ExpectSame(list, model, keyModel);
        if (!model.empty()) {
          int32_t probe = model[rng() % model.size()];
          size_t expected = size_t(std::find(model.begin(), model.end(), probe) - model.begin());
          EXPECT_EQ(list.Find(probe), expected);
          EXPECT_EQ(list.Find(probe, expected + 1), list.size());  // values are unique
        }
        EXPECT_EQ(list.Find(-5), list.size());
        if (HasFailure()) FAIL() << "step " << step;
      }
    }
  }
}

const Mix kMixes[] = {
    {"FromEmpty", 0, 6000, 70, false},
    {"GrowingAtTheEnd", 10, 6000, 80, true},
    {"ShrinkingToNothing", 5000, 7000, 20, false},
    {"Balanced", 3000, 8000, 50, false},
};

INSTANTIATE_TEST_SUITE_P(Mixes, IndexListModel, ::testing::ValuesIn(kMixes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexList, RefusesPositionsPastTheEnd) {
  TIndexList list({4, 5, 6});
  EXPECT_THROW(list.at(3), std::out_of_range);
  EXPECT_THROW(list.erase(3), std::out_of_range);
  EXPECT_THROW(list.insert(4, 1), std::out_of_range);
  list.insert(3, 7);
  EXPECT_EQ(list.back(), 7);
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  EXPECT_THROW(list.Assign({1, 2}, {10}), std::invalid_argument);
}

}  // namespace
}  // namespace ll
