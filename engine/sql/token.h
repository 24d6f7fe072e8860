// Tokens of the SQL dialect and the parameters that replace ":name" markers while tokenising.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/keywords.h"
#include "engine/sql/value.h"

namespace ll::sql {

enum class TTokenKind : int {
  tkWord = 1,         // identifier or operator symbol
  tkString = 2,       // single- or double-quoted text
  tkBracketName = 3,  // [name]
  tkInteger = 4,
  tkFloat = 5,
  tkKeyword = 6,
  tkParameter = 7,  // ":name" whose parameter was not found
  tkOpenParen = 8,
  tkCloseParen = 9,
  tkComma = 10,
  tkDot = 11,
};

struct TToken {
  TTokenKind kind = TTokenKind::tkWord;
  int keyword = kNoKeyword;
  std::string text;
  int line = 1;
  int column = 1;
  bool fromParameter = false;  // the token is a parameter's value
  std::string parameterName;   // ... of the parameter the marker named
  bool nullParameter = false;  // ... and that value was null
  std::string blobParameter;   // name of a blob parameter whose data the token stands for
  std::string wideValue;       // the wide value of a wide-string parameter

  bool Is(int kw) const { return kind == TTokenKind::tkKeyword && keyword == kw; }
  bool IsSymbol(const char* s) const { return kind == TTokenKind::tkWord && text == s; }
};

// A named, typed parameter value (`Params` of a query).
struct TTarnParam {
  std::string name;
  TFieldType dataType = TFieldType::ftUnknown;
  TTarnValue value;      // null when the parameter has no value
  bool isBlob = false;   // blob parameters travel as a marker; the command reads the data
  std::string blobData;  // the data of a blob parameter
};

using TTarnParams = std::vector<TTarnParam>;

// One command's tokens.
using TTokenList = std::vector<TToken>;

}  // namespace ll::sql
