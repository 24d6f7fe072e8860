// tarnsql [--password P] [--csv] [--date-format F] DATABASE [SQL]
//
// Runs SQL against a database: MEMORY (an in-memory database for this run), a container file
// or a folder of table files. The SQL comes from the argument or from standard input; a script
// may hold several commands separated by ";". Each command that yields a cursor prints its
// rows. Lines beginning with "." are commands of the tool: .tables, .schema [TABLE],
// .indexes TABLE. An error prints the engine's message on standard error and exits with 1.
#include <cctype>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <filesystem>

#include "engine/dataset/tarn_database.h"
#include "engine/sql/tarn_catalog.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/result_text.h"

namespace {

using namespace ll::sql;

const char kUsage[] =
    "Usage: tarnsql [--password P] [--csv] [--date-format F] DATABASE [SQL]\n"
    "\n"
    "Runs SQL against a database and prints the rows of every command that yields a cursor.\n"
    "\n"
    "  DATABASE          MEMORY for an in-memory database, a container file (created when\n"
    "                    missing) or a folder of table files\n"
    "  SQL               commands separated by \";\"; read from standard input when absent\n"
    "  --password P      password of the container\n"
    "  --csv             print RFC 4180 CSV instead of tab-separated lines\n"
    "  --date-format F   short date format used to read dates from text (default yyyy-MM-dd)\n"
    "  --help            show this text\n"
    "\n"
    "Lines starting with \".\" are tool commands: .tables, .schema [TABLE], .indexes TABLE.\n";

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

}  // namespace

int main(int argc, char** argv) {
  bool csv = false;
  std::string password, database, sql;
  bool haveSql = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--csv") {
      csv = true;
    } else if ((a == "--password" || a == "--date-format") && i + 1 < argc) {
      (a == "--password" ? password : SqlFormatSettings().shortDateFormat) = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      std::cerr << "tarnsql: unknown option " << a << "\n" << kUsage;
      return 2;
    } else if (database.empty()) {
      database = a;
    } else if (!haveSql) {
      sql = a;
      haveSql = true;
    } else {
      std::cerr << "tarnsql: too many arguments\n" << kUsage;
      return 2;
    }
  }
  if (database.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (!haveSql) sql.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  try {
    // The database: the memory store, a folder of table files, or a container file.
    TTarnPlace place;
    std::unique_ptr<ll::TTarnDatabase> db;
    if (CompareTextNoCase(database, "MEMORY") == 0) {
      place.databaseName = "MEMORY";
    } else if (std::filesystem::is_directory(database)) {
      place.databaseName = std::filesystem::absolute(database).string();
    } else {
      db = std::make_unique<ll::TTarnDatabase>();
      db->SetDatabaseName("tarnsql");
      db->SetDatabaseFileName(database);
      db->SetPassword(password);
      db->Open();
      place.databaseName = "tarnsql";
    }
    TTarnCatalog catalog(place);
    TSQLScriptProcessor processor(catalog);
    auto run = [&](const std::string& text) {
      processor.Run(text, true, [&](const TCommandResult& r) {
        if (r.hasCursor) ll::sql::WriteRelation(std::cout, r.cursor, csv);
      });
    };
    // Tool commands stand on lines of their own between complete SQL commands.
    std::string pending;
    std::istringstream lines(sql);
    std::string line;
    bool ranSomething = false;
    while (std::getline(lines, line)) {
      size_t first = line.find_first_not_of(" \t");
      std::string trimmed = pending;
      while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.pop_back();
      bool betweenCommands = trimmed.empty() || trimmed.back() == ';';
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
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
