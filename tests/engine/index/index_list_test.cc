// The chunked index list against a plain vector: random inserts, erases, overwrites and
// searches, at sizes around and well past one chunk, agree element by element.
#include "engine/index/index_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace ll {
namespace {

void ExpectSame(const TIndexList& list, const std::vector<int32_t>& model) {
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
}

struct Mix {
  const char* name;
  size_t start;   // records assigned at once before the changes
  int steps;
  int insertPercent;
  bool atEnd;     // inserts mostly at the end, as appends in key order come
};

class IndexListModel : public ::testing::TestWithParam<Mix> {};

TEST_P(IndexListModel, AgreesWithAVector) {
  const Mix& mix = GetParam();
  std::mt19937 rng(static_cast<unsigned>(mix.start) * 31u + static_cast<unsigned>(mix.steps));
  std::vector<int32_t> model(mix.start);
  for (size_t k = 0; k < model.size(); ++k) model[k] = static_cast<int32_t>(k * 3);
  std::shuffle(model.begin(), model.end(), rng);
  TIndexList list(model);
  ExpectSame(list, model);
  int32_t next = static_cast<int32_t>(model.size() * 3 + 1);
  for (int step = 0; step < mix.steps; ++step) {
    unsigned what = rng() % 100;
    if (what < unsigned(mix.insertPercent) || model.empty()) {
      size_t at = mix.atEnd && rng() % 4 ? model.size() : rng() % (model.size() + 1);
      model.insert(model.begin() + std::ptrdiff_t(at), next);
      list.insert(at, next++);
    } else if (what < 95) {
      size_t at = rng() % model.size();
      model.erase(model.begin() + std::ptrdiff_t(at));
      list.erase(at);
    } else {
      size_t at = rng() % model.size();
      model[at] = next;
      list.Set(at, next++);
    }
    if (step % 97 == 0 || step + 1 == mix.steps) {
      ExpectSame(list, model);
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
}

}  // namespace
}  // namespace ll
