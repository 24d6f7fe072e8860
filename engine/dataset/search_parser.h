// The condition language shared by Filter, master conditions and FindFirst:
//
//   expression := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "(" expression ")" | field operator [value]
//   field      := "[" name "]" | name of letters, digits and "_"
//   operator   := "=" | "<>" | "<=" | ">=" | "<" | ">" | "like" | "not like" | "is null"
//                 | "is not null"                              (tried in that order)
//   value      := 'text' | "text" (a doubled quote stands for one) | number | true | false
//
// Keywords match ignoring case. Each comparison is evaluated over the whole table at once as a
// flag per physical record, through an index on the compared field where one exists; "like" and
// "not like" read record by record ("%" any run, "_" any one character; a null field matches
// neither). Unless foNoPartialCompare is set, a text value ending in "*" compares as a prefix,
// and an empty text means "is null" with "=" and "is not null" with "<>".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/data_manager.h"
#include "framework/db/dataset.h"

namespace ll {

enum class TSearchOp { kEq, kNe, kLe, kGe, kLt, kGt, kLike, kNotLike, kIsNull, kIsNotNull };

struct TSearchValue {
  enum Kind { kNone, kText, kNumber, kBool } kind = kNone;
  std::string text;  // text, or the number as written
  double number = 0;
  bool boolean = false;
};

struct TSearchNode {
  enum Kind { kAnd, kOr, kNot, kCompare } kind = kCompare;
  std::unique_ptr<TSearchNode> left, right;  // kNot uses left
  std::string field;
  TSearchOp op = TSearchOp::kEq;
  TSearchValue value;
};

// Parses a condition; raises ll::Exception with the parser's texts.
std::unique_ptr<TSearchNode> ParseSearchCondition(std::string_view text);

// Evaluates over every physical record of the table (raises for unknown fields).
std::vector<bool> EvaluateSearchCondition(const TSearchNode& node, TTarnDataManager& dm,
                                          TFilterOptions options);

// Whether physical record `record` satisfies the condition: EvaluateSearchCondition's flag for
// it, worked out for that record alone.
bool SearchConditionHolds(const TSearchNode& node, TTarnDataManager& dm, TFilterOptions options,
                          int record);

}  // namespace ll
