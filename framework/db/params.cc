/*
 * Keeps a query's parameter list and builds it from ":name" markers in SQL text. Lookups by name
 * ignore case and return the first match. ParseSQL scans the text once, skipping quoted runs and
 * "::", and appends each new name in order of first appearance. A parameter already in the old
 * list is carried over whole, with its value, type and bound flag, so re-parsing edited SQL does
 * not lose values already set.
 */
#include "framework/db/params.h"

#include <cctype>

#include "framework/db/database_error.h"
#include "framework/db/field_defs.h"

namespace ll {

TParam& TParams::Add(const std::string& name) {
  items_.emplace_back();
  items_.back().Name = name;
  return items_.back();
}

TParam* TParams::FindParam(std::string_view name) {
  for (TParam& p : items_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TParam* TParams::FindParam(std::string_view name) const {
  for (const TParam& p : items_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

// The header states that DatabaseError raises, so the dereference below is reached only with a
// found parameter.
TParam& TParams::ParamByName(std::string_view name) {
  TParam* p = FindParam(name);
  if (!p) DatabaseError("Parameter '" + std::string(name) + "' not found");
  return *p;
}

void TParams::ParseSQL(std::string_view sql) {
  // The old entries are moved aside first, so that surviving names can copy their settings back
  // while items_ is rebuilt from empty.
  std::vector<TParam> old = std::move(items_);
  items_.clear();
  auto isNameChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      // An unterminated quote skips the rest of the text, so markers after it are not collected.
      size_t end = sql.find(c, i + 1);
      i = end == std::string_view::npos ? sql.size() : end + 1;
      continue;
    }
    if (c == ':') {
      if (i + 1 < sql.size() && sql[i + 1] == ':') {
        i += 2;
        continue;
      }
      size_t start = i + 1, end = start;
      while (end < sql.size() && isNameChar(sql[end])) ++end;
      // A colon followed by no name character, as in ": x", is ignored.
      if (end > start) {
        std::string name(sql.substr(start, end - start));
        // A repeated marker adds nothing: "where a = :id or b = :ID" yields the single parameter
        // "id".
        if (!FindParam(name)) {
          TParam* kept = nullptr;
          for (TParam& p : old)
            if (SameText(p.Name, name)) kept = &p;
          if (kept) items_.push_back(*kept);
          else Add(name);
        }
      }
      i = end;
      continue;
    }
    ++i;
  }
}

}  // namespace ll
