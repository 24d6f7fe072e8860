// tarnsql [--password P] [--csv] [--date-format F] DATABASE [SQL | -]
//
// Runs SQL against a database: MEMORY (an in-memory database for this run), a container file
// or a folder of table files. The SQL comes from the argument or, when it is "-" or absent,
// from standard input; a script may hold several commands separated by ";". Each command that
// yields a cursor prints its rows. Lines beginning with "." are commands of the tool: .tables,
// .schema [TABLE], .indexes TABLE. An error prints the engine's message on standard error and
// exits with 1; a wrong command line exits with 2.
//
// A container file that does not exist is created only by a script that writes (CREATE,
// INSERT, ...), and only kept when the script succeeds: a mistyped name with a query fails
// instead of leaving a new empty database behind.
#include <cctype>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <filesystem>

#include <unistd.h>

#include "engine/dataset/tarn_database.h"
#include "engine/sql/tarn_catalog.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/script_processor.h"
#include "framework/core/command_line.h"
#include "tools/tarnsql/result_writer.h"

namespace {

using namespace ll::sql;

constexpr const char* kProgram = "tarnsql";

const char kUsage[] =
    "Usage: tarnsql [--password P] [--csv] [--date-format F] DATABASE [SQL | -]\n"
    "\n"
    "Runs SQL against a database and prints the rows of every command that yields a cursor.\n"
    "\n"
    "  DATABASE          MEMORY for an in-memory database, a container file or a folder of\n"
    "                    table files. A container file that does not exist is created only\n"
    "                    when the SQL writes to it (CREATE, INSERT, UPDATE, DELETE, ALTER,\n"
    "                    DROP) and kept only when every command succeeds; a query against a\n"
    "                    missing file fails.\n"
    "  SQL               commands separated by \";\"; read from standard input when it is\n"
    "                    \"-\" or absent\n"
    "  --password P      password of the container\n"
    "  --csv             print RFC 4180 CSV instead of tab-separated lines\n"
    "  --date-format F   short date format used to read dates from text (default yyyy-MM-dd)\n"
    "  --help, -h        show this text\n"
    "  --version         show the version\n"
    "\n"
    "Lines starting with \".\" are tool commands: .tables, .schema [TABLE], .indexes TABLE.\n"
    "Tab-separated output writes a tab, line break or backslash inside a value as \\t, \\n,\n"
    "\\r or \\\\. Currency values show at least two decimals. An expression column without\n"
    "an alias is named EXPR and its place in the select list (EXPR2).\n"
    "\n"
    "Exit status 0 on success, 1 when a command fails (the message goes to standard error),\n"
    "2 on bad usage.\n";

std::string TypeText(const TFieldDef& f) {
  switch (f.type) {
    case TFieldType::ftString: return "STRING(" + std::to_string(f.size) + ")";
    case TFieldType::ftWideString: return "WIDESTRING(" + std::to_string(f.size) + ")";
    case TFieldType::ftBytes: return "BYTES(" + std::to_string(f.size) + ")";
    case TFieldType::ftSmallint: return "SMALLINT";
    case TFieldType::ftInteger: return "INTEGER";
    case TFieldType::ftWord: return "WORD";
    case TFieldType::ftBoolean: return "LOGICAL";
    case TFieldType::ftFloat: return "FLOAT";
    case TFieldType::ftCurrency: return "CURRENCY";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftDate: return "DATE";
    case TFieldType::ftTime: return "TIME";
    case TFieldType::ftDateTime: return "DATETIME";
    case TFieldType::ftAutoInc: return "AUTOINC";
    case TFieldType::ftBlob: return "BLOB";
    case TFieldType::ftMemo: return "MEMO";
    case TFieldType::ftGraphic: return "GRAPHIC";
    case TFieldType::ftFmtMemo: return "FMTMEMO";
    case TFieldType::ftLargeint: return "LARGEINT";
    default: return "STRING(1)";
  }
}

std::string Quote(const std::string& name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

void Schema(ICatalog& catalog, const std::string& table, std::ostream& out) {
  TTableLocation where;
  where.name = table;
  TTableDef def = catalog.Describe(where);
  out << "CREATE TABLE " << Quote(def.name) << " (";
  for (size_t k = 0; k < def.fields.size(); ++k) {
    const auto& f = def.fields[k];
    out << (k ? ", " : "") << Quote(f.name) << " " << TypeText(f) << (f.required ? " NOT NULL" : "");
  }
  out << ");\n";
  for (const auto& idx : def.indexes) {
    if (idx.primary) continue;
    out << "CREATE " << (idx.unique ? "UNIQUE " : "") << "INDEX " << Quote(idx.name) << " ON "
        << Quote(def.name) << " (";
    for (size_t k = 0; k < idx.fields.size(); ++k) {
      out << (k ? ", " : "") << Quote(idx.fields[k]);
      if (k < idx.descending.size() && idx.descending[k]) out << " DESC";
      if (k < idx.caseInsensitive.size() && idx.caseInsensitive[k]) out << " NOCASE";
    }
    out << ");\n";
  }
}

void DotCommand(ICatalog& catalog, const std::string& line, std::ostream& out) {
  std::istringstream in(line);
  std::string cmd, arg;
  in >> cmd >> arg;
  if (cmd == ".tables") {
    for (const auto& n : catalog.TableNames()) out << n << "\n";
  } else if (cmd == ".schema") {
    if (!arg.empty()) {
      Schema(catalog, arg, out);
    } else {
      for (const auto& n : catalog.TableNames()) Schema(catalog, n, out);
    }
  } else if (cmd == ".indexes") {
    if (arg.empty()) throw ll::Exception(".indexes needs a table name");
    TTableLocation where;
    where.name = arg;
    for (const auto& idx : catalog.Describe(where).indexes) out << idx.name << "\n";
  } else {
    throw ll::Exception("Unknown command " + cmd);
  }
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Whether any command of the script changes a database: its first word is not SELECT (nor a
// parenthesis opening one). Comments, quoted texts and tool-command lines are passed over.
bool ScriptWrites(const std::string& sql) {
  std::string word;
  bool atCommandStart = true;
  bool atLineStart = true;
  size_t i = 0;
  auto judge = [&]() {
    if (word.empty()) return false;
    std::string upper;
    for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    word.clear();
    atCommandStart = false;
    return upper != "SELECT";
  };
  while (i < sql.size()) {
    char c = sql[i];
    if (atLineStart && atCommandStart && c == '.') {  // a tool command: skip its line
      while (i < sql.size() && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '\n') atLineStart = true;
    else if (c != ' ' && c != '\t' && c != '\r') atLineStart = false;
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
      continue;
    }
    if (atCommandStart && std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
      ++i;
      continue;
    }
    if (atCommandStart && !word.empty() && judge()) return true;
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = sql.find(close, i + 1);
      i = end == std::string::npos ? sql.size() : end + 1;
      atCommandStart = false;
      continue;
    }
    if (c == ';') {
      atCommandStart = true;
    } else if (atCommandStart && !std::isspace(static_cast<unsigned char>(c))) {
      atCommandStart = false;  // "(" of a parenthesised SELECT, or anything the parser rejects
    }
    ++i;
  }
  return atCommandStart && judge();
}

}  // namespace

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, kProgram, kUsage)) return ll::cli::kExitOk;
  bool csv = false;
  std::string password, database, sql;
  TSqlFormatSettings formats;  // the script's own settings, given to its catalog
  bool haveSql = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--csv") {
      csv = true;
    } else if (a == "--password" || a == "--date-format") {
      if (i + 1 >= argc) return ll::cli::UsageError(kProgram, a + " needs a value");
      (a == "--password" ? password : formats.shortDateFormat) = argv[++i];
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return ll::cli::UsageError(kProgram, "unknown option " + a);
    } else if (database.empty()) {
      database = a;
    } else if (!haveSql) {
      sql = a;
      haveSql = true;
    } else {
      return ll::cli::UsageError(kProgram, "too many arguments");
    }
  }
  if (database.empty()) return ll::cli::UsageError(kProgram, "the DATABASE is missing");
  if (database == "-") return ll::cli::UsageError(kProgram, "the DATABASE cannot be standard input");
  if (!haveSql || sql == "-")
    sql.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  namespace fs = std::filesystem;
  std::error_code ec;
  // A container file that is missing: created under a temporary name and put in place only
  // when the script that asked for it has run completely.
  std::string created;
  try {
    TTarnPlace place;
    std::unique_ptr<ll::TTarnDatabase> db;
    if (ll::SameText(database, "MEMORY")) {
      place.databaseName = "MEMORY";
    } else if (fs::is_directory(database, ec)) {
      place.databaseName = fs::absolute(database).string();
    } else {
      std::string file = database;
      if (!fs::exists(database, ec)) {
        if (!ScriptWrites(sql)) {
          return ll::cli::Failure(kProgram, "Cannot open database \"" + database +
                                                "\": no such file (a missing database is created "
                                                "only by SQL that writes to it).");
        }
        if (!database.empty() && database.back() == '/')
          return ll::cli::Failure(kProgram, "\"" + database + "\" is not a folder.");
        created = database + ".tarnsql-" + std::to_string(::getpid()) + ".tmp";
        file = created;
      }
      db = std::make_unique<ll::TTarnDatabase>();
      db->SetDatabaseName("tarnsql");
      db->SetDatabaseFileName(file);
      db->SetPassword(password);
      db->Open();
      place.databaseName = "tarnsql";
    }
    {
      TTarnCatalog catalog(place, std::make_shared<const TSqlFormatSettings>(formats));
      TSQLScriptProcessor processor(catalog);
      auto run = [&](const std::string& text) {
        processor.Run(text, true, [&](const TCommandResult& r) {
          if (r.hasCursor) ll::tarnsql::WriteResult(std::cout, r.cursor, csv);
        });
      };
      // Tool commands stand on lines of their own between complete SQL commands.
      std::string pending;
      std::istringstream lines(sql);
      std::string line;
      bool ranSomething = false;
      while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" \t");
        // The last character that is not white space, looked at in place: copying the pending
        // text for every line would make a long script quadratic.
        size_t end = pending.size();
        while (end > 0 && std::isspace(static_cast<unsigned char>(pending[end - 1]))) --end;
        bool betweenCommands = end == 0 || pending[end - 1] == ';';
        if (first != std::string::npos && line[first] == '.' && betweenCommands) {
          if (!IsBlank(pending)) run(pending);
          pending.clear();
          DotCommand(catalog, line.substr(first), std::cout);
          ranSomething = true;
          continue;
        }
        pending += line;
        pending += '\n';
      }
      if (!IsBlank(pending) || !ranSomething) run(pending);
    }
    if (db) db->Close();
    if (!created.empty()) {
      fs::rename(created, database, ec);
      if (ec) {
        fs::remove(created, ec);
        return ll::cli::Failure(kProgram, "Cannot put the new database in place as \"" +
                                              database + "\": " + ec.message() + ".");
      }
    }
  } catch (const std::exception& e) {
    if (!created.empty()) fs::remove(created, ec);
    // The engine's message as it is, as the program's own error boxes show it.
    std::cout.flush();
    std::string text = e.what();
    std::cerr << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    return ll::cli::kExitFailure;
  }
  std::cout.flush();
  return std::cout ? ll::cli::kExitOk : ll::cli::kExitFailure;
}
