// Small helpers shared by the index tests.
#pragma once

#include <string>
#include <vector>

#include "engine/container/memory_file_system.h"
#include "engine/index/data_manager.h"

namespace ll::testing_tables {

// A table of customers: Name (string 20), City (string 20), Balance (currency), Index (AutoInc).
inline TCreateTableParams Customers(bool autoIndexes = false) {
  TCreateTableParams p;
  p.fields = {{"Name", TFieldType::ftString, 20},
              {"City", TFieldType::ftString, 20},
              {"Balance", TFieldType::ftCurrency},
              {"Index", TFieldType::ftAutoInc}};
  p.autoIndexes = autoIndexes;
  return p;
}

// The record numbers of index i, as ids.
inline std::vector<int32_t> IdsInOrder(TTarnDataManager& dm, int i) {
  std::vector<int32_t> ids;
  for (int32_t r : dm.IndexList(i)) ids.push_back(dm.Layout().Id(dm.Record(r)));
  return ids;
}

inline std::vector<uint8_t> Row(TTarnDataManager& dm, const std::vector<TFieldValue>& values) {
  std::vector<uint8_t> rec = dm.NewRecord();
  for (size_t i = 0; i < values.size(); ++i) dm.Layout().SetValue(rec.data(), int(i), values[i]);
  return rec;
}

}  // namespace ll::testing_tables
