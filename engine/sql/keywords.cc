/*
 * Maps words to keyword numbers and back. A keyword's number is its index in a fixed table, and
 * lookups go through a hash map from upper-case text to index, built once on first use. Matching
 * ignores case because the word is upper-cased before the lookup. Index 0 is left out of the map,
 * so it is never recognised.
 */
#include "engine/sql/keywords.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

namespace ll::sql {
namespace {

// Order matters here: each entry's index is its keyword number, and the Kw enum values in the
// header depend on it. Inserting or moving an entry renumbers every later keyword. Entries must
// stay upper case, because lookups upper-case the word first.
const char* const kKeywords[kKeywordCount] = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC",
    "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH",
    "BY", "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH",
    "CHARACTER_LENGTH", "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN",
    "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT", "CONSTRAINTS", "CONTINUE", "CONVERT",
    "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE", "DEC",
    "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE",
    "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE",
    "END", "END-EXEC", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL",
    "EXTRACT", "FALSE", "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL",
    "GET", "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE",
    "IN", "INDICATOR", "INITIALLY", "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT", "INTEGER",
    "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LAST",
    "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH", "MAX", "MEMORY", "MIN",
    "MINUS", "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO",
    "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OPTION",
    "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARTIAL", "POSITION", "PRECISION",
    "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ",
    "REAL", "REFERENCES", "RELATIVE", "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS",
    "SCHEMA", "SCROLL", "SECOND", "SECTION", "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE",
    "SMALLINT", "SOME", "SPACE", "SQL", "SQLCODE", "SQLERROR", "SQLSTATE", "SUBSTRING", "SUM",
    "SYSTEM_USER", "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE", "TO", "TOP", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION",
    "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING",
    "VALUE", "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WITH", "WORK",
    "WRITE", "YEAR", "ZONE", "PASSWORD", "BLOBCOMPRESSIONLEVEL", "BLOBBLOCKSIZE", "LASTAUTOINC",
    "MODIFY", "NEW", "INDEX", "NOCASE", "LTRIM", "RTRIM", "POS", "LENGTH", "SYSDATE", "NOW",
    "TODATE", "TOSTRING", "AUTOINDEXES", "NOAUTOINDEXES"};

const std::unordered_map<std::string, int>& Map() {
  // Built by a lambda into a function-local static. It is therefore initialised exactly once, on
  // the first call, under the language's thread-safe static initialisation rules.
  static const std::unordered_map<std::string, int> map = [] {
    std::unordered_map<std::string, int> m;
    // Starts at 1, so kKeywords[0] has no map entry and KeywordNumber never returns 0.
    // KeywordText(0) still returns that entry's text.
    for (int i = 1; i < kKeywordCount; ++i) m.emplace(kKeywords[i], i);
    return m;
  }();
  return map;
}

}  // namespace

int KeywordNumber(std::string_view word) {
  // Empty words and words longer than 24 characters are rejected before the copy. Every table
  // entry is shorter than that, so no keyword is lost by the limit.
  if (word.empty() || word.size() > 24) return kNoKeyword;
  std::string upper(word);
  // Each char goes through unsigned char because std::toupper is undefined for negative values.
  // For example, "select" and "Select" both become "SELECT" and get number 179.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto it = Map().find(upper);
  return it == Map().end() ? kNoKeyword : it->second;
}

std::string_view KeywordText(int number) {
  // Any number out of range, including kNoKeyword (equal to kKeywordCount), gives an empty view. A
  // number in range gives a view of the static table literal.
  if (number < 0 || number >= kKeywordCount) return {};
  return kKeywords[number];
}

}  // namespace ll::sql
