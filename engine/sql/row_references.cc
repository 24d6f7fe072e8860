/*
 * Expands record references into full rows. For each result row it reads the fields needed from
 * each referenced record into a scratch row kept per source. It then copies the listed columns,
 * giving a null of the source field's type where the record number is negative.
 */
#include "engine/sql/row_references.h"

namespace ll::sql {

std::vector<TRow> RealiseRows(const TRowReferences& refs) {
  const size_t width = refs.Width(), count = refs.Count();
  // The fields each source gives.
  std::vector<std::vector<int>> read(width);
  for (auto [source, field] : refs.columns) {
    auto& list = read[size_t(source)];
    bool seen = false;
    // Each field is read only once per source, even when several columns show it.
    for (int f : list) seen = seen || f == field;
    if (!seen) list.push_back(field);
  }
  std::vector<TRow> scratch(width), out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < width; ++k)
      if (int64_t rec = refs.records[i * width + k]; rec >= 0)
        refs.sources[k]->ReadFields(rec, read[k], scratch[k]);
    TRow& row = out.emplace_back();
    row.reserve(refs.columns.size());
    for (auto [source, field] : refs.columns) {
      if (refs.records[i * width + size_t(source)] < 0)
        row.push_back(TTarnValue::Null(refs.sources[size_t(source)]->Fields()[size_t(field)].type));
      else
        row.push_back(scratch[size_t(source)][size_t(field)]);
    }
  }
  return out;
}

}  // namespace ll::sql
