// Field and index definitions: what a table is created from, and what an open table reports.
//
// The single definitions live in namespace ll::db (the table layer has its own ll::TFieldDef and
// ll::TIndexDef for stored headers); the lists and options are also available as ll::TFieldDefs,
// ll::TIndexDefs and ll::ix... .
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/field_type.h"
#include "framework/core/text_match.h"  // SameText, the name comparison

namespace ll {
namespace db {

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;  // characters for strings, bytes for byte fields, 0 for the rest
  bool Required = false;
};

// An ordered list of field definitions; names compare ASCII case-insensitively.
//
// Version() names the list's contents: it changes whenever the list may have changed (every
// non-const access counts as a change), and two lists with the same version hold the same
// definitions (a copy carries its version along). A dataset that filled the list itself can so
// tell, at its next open, that the list is still what it left there.
class TFieldDefs {
 public:
  void Clear() { items_.clear(); Changed(); }
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  int Count() const { return static_cast<int>(items_.size()); }
  TFieldDef& operator[](int i) { Changed(); return items_.at(i); }
  const TFieldDef& operator[](int i) const { return items_.at(i); }
  void Delete(int i) { items_.erase(items_.begin() + i); Changed(); }
  int IndexOf(std::string_view name) const;  // -1 when absent; the first of equal names
  const TFieldDef* Find(std::string_view name) const;
  TFieldDef* Find(std::string_view name);
  auto begin() { Changed(); return items_.begin(); }
  auto end() { Changed(); return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // Never 0; see above.
  uint64_t Version() const;
  // Whether no two definitions share a name (ignoring case), so that definition i is the one
  // IndexOf finds for its own name.
  bool NamesUnique() const;

 private:
  void Changed() { version_ = 0; }

  std::vector<TFieldDef> items_;
  mutable uint64_t version_ = 0;      // 0: not named yet
  mutable uint64_t uniqueFor_ = 0;    // the version namesUnique_ was computed for
  mutable bool namesUnique_ = false;
};

// Index options as a bit set; the low byte is stored in index headers (bit 0 primary, bit 1
// unique).
enum TIndexOption : unsigned {
  ixPrimary = 1,
  ixUnique = 2,
  ixDescending = 4,
  ixCaseInsensitive = 8,
  ixExpression = 16,
  ixNonMaintained = 32,
};
using TIndexOptions = unsigned;

struct TIndexDef {
  std::string Name;
  std::string Fields;  // ";"-separated
  TIndexOptions Options = 0;
  std::string DescFields;     // ";"-separated fields sorted descending
  std::string CaseInsFields;  // ";"-separated string fields compared ignoring case
};

class TIndexDefs {
 public:
  void Clear() { items_.clear(); }
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = 0);
  int Count() const { return static_cast<int>(items_.size()); }
  TIndexDef& operator[](int i) { return items_.at(i); }
  const TIndexDef& operator[](int i) const { return items_.at(i); }
  void Delete(int i) { items_.erase(items_.begin() + i); }
  int IndexOf(std::string_view name) const;
  const TIndexDef* Find(std::string_view name) const;
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TIndexDef> items_;
};

}  // namespace db

using db::TFieldDefs;
using db::TIndexDefs;
using db::TIndexOption;
using db::TIndexOptions;
using db::ixPrimary;
using db::ixUnique;
using db::ixDescending;
using db::ixCaseInsensitive;
using db::ixExpression;
using db::ixNonMaintained;

// Splits a ";"-separated name list, trimming blanks and dropping empty names.
std::vector<std::string> SplitFieldNames(std::string_view list);
}  // namespace ll
