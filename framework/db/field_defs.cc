/*
 * Holds the definition lists a dataset is built from, field definitions and index definitions,
 * each searched by case-insensitive name. Field definitions carry a lazily assigned version
 * number, which lets NamesUnique cache its answer. A helper splits semicolon-separated field name
 * lists.
 */
#include "framework/db/field_defs.h"

#include <atomic>

namespace ll {

std::vector<std::string> SplitFieldNames(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  // Using <= runs one last pass after a trailing ';'. For example, "A; B;;C;" gives {"A","B","C"},
  // and "" gives an empty list.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view part = list.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) names.emplace_back(part);
    start = end + 1;
  }
  return names;
}

namespace db {

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  items_.push_back(TFieldDef{name, type, size, required});
  Changed();
  return items_.back();
}

uint64_t TFieldDefs::Version() const {
  // Process-wide, so that no two different contents ever carry the same version.
  static std::atomic<uint64_t> last{0};
  // A version of 0 means none has been assigned yet. Adding 1 keeps every assigned number
  // non-zero, and relaxed ordering is enough because only uniqueness is needed.
  if (version_ == 0) version_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
  return version_;
}

bool TFieldDefs::NamesUnique() const {
  uint64_t v = Version();
  // The pairwise check is repeated only when Version returns a number other than the one cached.
  // It stops at the first case-insensitive duplicate.
  if (uniqueFor_ != v) {
    bool unique = true;
    for (size_t i = 1; i < items_.size() && unique; ++i)
      for (size_t j = 0; j < i && unique; ++j) unique = !SameText(items_[i].Name, items_[j].Name);
    namesUnique_ = unique;
    uniqueFor_ = v;
  }
  return namesUnique_;
}

int TFieldDefs::IndexOf(std::string_view name) const {
  // Returns the first match ignoring case, or -1 when the name is absent.
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[i];
}

TFieldDef* TFieldDefs::Find(std::string_view name) {
  int i = IndexOf(name);
  if (i < 0) return nullptr;
  Changed();  // the caller may change the definition through the pointer
  return &items_[i];
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields,
                           TIndexOptions options) {
  // The two trailing members start empty.
  items_.push_back(TIndexDef{name, fields, options, "", ""});
  return items_.back();
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[i];
}

}  // namespace db
}  // namespace ll
