/*
 * Builds the customer CSV text in memory and appends it to the file in one write. ExportCustomers
 * walks tblCustomers from first to last with controls disabled and copies each column's source
 * field into a TCsvRecord. A scoped Restore returns the list to its bookmark and re-enables
 * controls, even when reading or writing throws. CustomerCsvText puts the version,
 * table-definition and column-name lines before the records.
 */
#include "app/customers/customer_csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/data_module.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

constexpr const char* kEol = "\r\n";

std::string ColumnDefinition(const TCsvColumn& c) {
  std::string name = c.name;
  // For example, Phone gives Phone=String,15,"Phone","",15,Data,"". The AutoInc column gets size 0
  // but width 10, plus RO.
  std::string text = name + "=" + (c.autoInc ? "AutoInc" : "String") + "," +
                     std::to_string(c.size) + "," + CsvQuote(name) + "," + CsvQuote("") + "," +
                     std::to_string(c.autoInc ? 10 : c.size);
  if (c.autoInc) text += ",RO";
  text += ",Data," + CsvQuote("");
  return text;
}

std::string EscapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '%': out += "%%"; break;
      // Every '%' is doubled first, so the sequences %c, %n and %0 stay unambiguous: a text "%n"
      // becomes "%%n".
      case '\r': out += "%c"; break;
      case '\n': out += "%n"; break;
      case '\0': out += "%0"; break;
      default: out += ch;
    }
  }
  return out;
}

}  // namespace

std::string CsvQuote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string CustomerCsvText(const std::vector<TCsvRecord>& records) {
  std::string out;
  out += CsvQuote("@@FILE VERSION@@") + "," + CsvQuote("251") + kEol;
  out += CsvQuote("@@TABLEDEF START@@") + kEol;
  for (const TCsvColumn& c : kCustomerCsvColumns) out += CsvQuote(ColumnDefinition(c)) + kEol;
  out += CsvQuote("@@TABLEDEF END@@") + kEol;
  for (const TCsvColumn& c : kCustomerCsvColumns) out += CsvQuote(c.name) + ",";
  out += kEol;
  for (const TCsvRecord& record : records) {
    for (size_t i = 0; i < kCustomerCsvColumns.size(); ++i) {
      const TCsvColumn& c = kCustomerCsvColumns[i];
      std::string value = record[i];
      // Values are cut by bytes before escaping: a 70-character Name keeps 64, and escapes can
      // then make the written value longer than the column size.
      if (!c.autoInc && value.size() > static_cast<size_t>(c.size)) value.resize(c.size);
      // An empty value writes nothing between the commas, so empty and null look the same in the
      // file.
      if (!value.empty()) out += CsvQuote(c.autoInc ? value : EscapeText(value));
      out += ",";
    }
    out += kEol;
  }
  return out;
}

void AppendToFile(const std::string& fileName, const std::string& content) {
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  if (!file) {
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  size_t written = std::fwrite(content.data(), 1, content.size(), file);
  // errno is read straight after a short write, before fclose can change it. A close failure is
  // reported only when the write itself succeeded.
  int writeError = written == content.size() ? 0 : errno;
  if (std::fclose(file) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0) {
    throw Exception("Cannot write file \"" + fileName + "\". " + std::strerror(writeError));
  }
}

void TDataModule1::ExportCustomers(const std::string& fileName) {
  std::vector<TCsvRecord> records;
  TTarnTable* table = tblCustomers;
  table->DisableControls();
  struct Restore {
    TTarnTable* table;
    TBookmark mark;
    ~Restore() {
      try {
        if (!mark.empty() && table->BookmarkValid(mark)) table->GotoBookmark(mark);
      } catch (...) {
        // Only the position of the list is lost (it stays where the export ended); no data.
      }
      table->EnableControls();
    }
  } restore{table, table->IsEmpty() ? TBookmark() : table->GetBookmark()};
  std::vector<TField*> fields;
  for (const TCsvColumn& c : kCustomerCsvColumns) fields.push_back(table->FieldByName(c.source));
  for (table->First(); !table->Eof(); table->Next()) {
    TCsvRecord record;
    for (size_t i = 0; i < fields.size(); ++i) {
      // Null fields stay empty strings and are written as empty values.
      if (!fields[i]->IsNull()) record[i] = fields[i]->AsString();
    }
    records.push_back(std::move(record));
  }
  AppendToFile(fileName, CustomerCsvText(records));
}

}  // namespace ll
