// Runs the SQL case files in cases/: each file sets up its tables, then lists statements with
// the rows (tab-separated, header first) or the error message they must give.
//
//   @setup                 statements run once, before the cases
//   @case <title>          starts a case; its statement follows
//   @param NAME TYPE VALUE a parameter of the case (TYPE: string, integer, float, currency,
//                          date, boolean, null)
//   @date-format F         the short date format for this case
//   @expect                rows in order, header line first
//   @expect-unordered      rows in any order
//   @error                 the complete error text
//   @empty-line            (in expected rows) a row that prints as an empty line
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/sql/memory_catalog.h"
#include "engine/sql/result_text.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/tarn_catalog.h"

namespace ll::sql {
namespace {

// One case read from a file: its statement, parameters, optional short date format, expectation
// kind and expected lines. line is the file line of its @case, which the failure trace shows.
struct Case {
  std::string title;
  std::string sql;
  TTarnParams params;
  std::string dateFormat;
  std::string expectKind;  // expect, expect-unordered, error
  std::vector<std::string> expected;
  int line = 0;
};

struct CaseFile {
  std::string setup;
  std::vector<Case> cases;
};

// Builds a named parameter from the words of an @param line, and any type not listed, null
// included, gives a null value. Dates are parsed with default settings while the file is read, so
// a case's @date-format does not change how its date parameters read. A date that fails to parse
// is reported and left as day 0.
TTarnParam MakeParam(const std::string& name, const std::string& type, const std::string& value) {
  TTarnParam p;
  p.name = name;
  TSqlFormatSettings iso;
  if (type == "string") p.value = TTarnValue::String(value);
  else if (type == "integer") p.value = TTarnValue::Integer(std::stoll(value));
  else if (type == "float") p.value = TTarnValue::Float(std::stod(value));
  else if (type == "currency") p.value = TTarnValue::Float(std::stod(value), TFieldType::ftCurrency);
  else if (type == "boolean") p.value = TTarnValue::Boolean(value == "true");
  else if (type == "date") {
    double d = 0;
    EXPECT_TRUE(TryTextToDate(value, iso, d)) << value;
    p.value = TTarnValue::Date(d);
  } else p.value = TTarnValue::Null();
  // dataType follows the value's own type, so a currency parameter stays apart from a float one.
  p.dataType = p.value.type;
  return p;
}

// Directives are tested before the mode, so a directive line is never taken as SQL or as an
// expected row. Plain lines go to the block the last directive opened, and lines before any
// directive are dropped. @param, @date-format and the expect directives attach to the latest
// @case.
CaseFile ReadCases(const std::filesystem::path& path) {
  std::ifstream in(path);
  CaseFile f;
  std::string line;
  enum { kNone, kSetup, kSql, kExpect } mode = kNone;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // Drops a trailing carriage return so files with CRLF endings parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind at position 0 only tests a prefix, whereas the expect directives below must match
    // whole lines.
    if (line.rfind("@setup", 0) == 0) {
      mode = kSetup;
    } else if (line.rfind("@case", 0) == 0) {
      f.cases.push_back({});
      // "@case " is six characters, so "@case Sum of rows" gives the title "Sum of rows" and a
      // bare "@case" gives an empty title.
      f.cases.back().title = line.size() > 6 ? line.substr(6) : "";
      f.cases.back().line = n;
      mode = kSql;
    } else if (line.rfind("@param ", 0) == 0) {
      // Name and type are single words and the rest of the line is the value with its spaces kept:
      // "@param P string a b" gives value "a b".
      std::istringstream s(line.substr(7));
      std::string name, type, value;
      s >> name >> type;
      std::getline(s, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      f.cases.back().params.push_back(MakeParam(name, type, value));
    } else if (line.rfind("@date-format ", 0) == 0) {
      // Thirteen is the length of "@date-format ", which leaves just the format.
      f.cases.back().dateFormat = line.substr(13);
    } else if (line == "@expect" || line == "@expect-unordered" || line == "@error") {
      // Dropping the '@' gives exactly the kind strings the test compares against.
      f.cases.back().expectKind = line.substr(1);
      mode = kExpect;
    } else if (mode == kSetup) {
      f.setup += line + "\n";
    } else if (mode == kSql) {
      f.cases.back().sql += line + "\n";
    } else if (mode == kExpect && line == "@empty-line") {
      f.cases.back().expected.push_back("");
    } else if (mode == kExpect && !line.empty()) {
      f.cases.back().expected.push_back(line);
    }
  }
  return f;
}

// Splits at newlines; a final newline adds no empty element.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  std::string line;
  while (std::getline(s, line)) out.push_back(line);
  return out;
}

// Each file runs over the memory tables of the SQL layer and over the engine's own tables in a
// folder database.
enum class Backend { kMemoryTables, kEngineTables };

class ScriptCases : public ::testing::TestWithParam<std::tuple<std::string, Backend>> {
 protected:
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  std::string folder_;
};

TEST_P(ScriptCases, EveryCaseGivesItsRowsOrError) {
  const std::string name = std::get<0>(GetParam());
  std::filesystem::path path = std::filesystem::path(LL_SOURCE_DIR) / "tests/engine/sql/cases" /
                               name;
  CaseFile file = ReadCases(path);
  ASSERT_FALSE(file.cases.empty()) << path;
  std::unique_ptr<ICatalog> owned;
  if (std::get<1>(GetParam()) == Backend::kMemoryTables) {
    owned = std::make_unique<TMemoryCatalog>();
  } else {
    // The process id and the file stem keep folders apart between parallel runs and between files:
    // "joins.sqlcases" in process 42 uses "sqlcases_42_joins".
    folder_ = (std::filesystem::temp_directory_path() /
               ("sqlcases_" + std::to_string(::getpid()) + "_" + name.substr(0, name.find('.'))))
                  .string();
    // Clears leftovers of an earlier run under the same name.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    TTarnPlace place;
    place.databaseName = folder_;
    owned = std::make_unique<TTarnCatalog>(place);
  }
  ICatalog& catalog = *owned;
  // Setup runs once and every case then shares the catalog, so changes a case makes are seen by
  // the cases after it and order in the file matters.
  if (!file.setup.empty()) {
    TSQLScriptProcessor setup(catalog);
    ASSERT_NO_THROW(setup.ExecSQL(file.setup));
  }
  for (const Case& c : file.cases) {
    SCOPED_TRACE(name + ":" + std::to_string(c.line) + " " + c.title);
    // Fresh settings for each case, so one case's @date-format does not carry into the next.
    auto caseFs = std::make_shared<TSqlFormatSettings>();
    if (!c.dateFormat.empty()) caseFs->shortDateFormat = c.dateFormat;
    catalog.SetFormats(caseFs);
    TSQLScriptProcessor p(catalog, &c.params);
    std::string actual;
    bool failed = false;
    try {
      TCommandResult r = p.Open(c.sql);
      std::ostringstream out;
      WriteRelation(out, r.cursor, false);
      actual = out.str();
    } catch (const std::exception& e) {
      failed = true;
      actual = e.what();
    }
    // An error case needs exactly one expected line equal to the whole message; if the statement
    // succeeded, its rendered rows are printed instead.
    if (c.expectKind == "error") {
      EXPECT_TRUE(failed) << "statement succeeded:\n" << actual;
      ASSERT_EQ(c.expected.size(), 1u);
      EXPECT_EQ(actual, c.expected[0]);
      continue;
    }
    // ASSERT ends the test here, so the file's later cases do not run.
    ASSERT_FALSE(failed) << actual;
    std::vector<std::string> got = Lines(actual);
    std::vector<std::string> want = c.expected;
    // Row 0 is the header, so sorting starts after it and the header must still match; the
    // emptiness checks keep begin()+1 in range.
    if (c.expectKind == "expect-unordered" && !got.empty() && !want.empty()) {
      std::sort(got.begin() + 1, got.end());
      std::sort(want.begin() + 1, want.end());
    }
    EXPECT_EQ(got, want);
  }
}

// Runs while tests are registered; only .sqlcases files count, and sorting fixes the order of the
// generated tests.
std::vector<std::string> CaseFiles() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(LL_SOURCE_DIR) /
                                                           "tests/engine/sql/cases"))
    if (e.path().extension() == ".sqlcases") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScriptCases,
    ::testing::Combine(::testing::ValuesIn(CaseFiles()),
                       ::testing::Values(Backend::kMemoryTables, Backend::kEngineTables)),
    [](const auto& info) {
      // Test names allow only letters, digits and underscores: "date-math.sqlcases" becomes
      // "date_math_MemoryTables". The stem ends at the first dot.
      std::string file = std::get<0>(info.param);
      std::string n = file.substr(0, file.find('.'));
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n + (std::get<1>(info.param) == Backend::kMemoryTables ? "_MemoryTables"
                                                                     : "_EngineTables");
    });

}  // namespace
}  // namespace ll::sql
