// The customer list as a CSV file for spreadsheet programs: a fixed column layout written in
// the format of the export table's CSV writer. Nothing in the program reads it back.
//
// Every line ends with CR LF; to quote a text is to put a double quote before and after it and
// double every double quote inside it.
//   1. "@@FILE VERSION@@","251"
//   2. "@@TABLEDEF START@@"
//   3. one line per column: its definition text, quoted as a whole, e.g. for Index
//      Index=AutoInc,0,"Index","",10,RO,Data,""  and for Name  Name=String,64,"Name","",64,Data,""
//   4. "@@TABLEDEF END@@"
//   5. the column names quoted, separated by commas, and one more comma
//   6. one line per record: each value quoted, an empty value written as nothing, separated by
//      commas, and one more comma. Texts are cut to their column's size, then "%" becomes "%%",
//      CR "%c", LF "%n" and the character 0 "%0" before quoting; numbers use "." and no locale.
// A file that exists keeps its content and gets the new content after it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ll {

struct TCsvColumn {
  const char* name;
  bool autoInc;  // the read-only Index column; every other column is a String
  int size;      // 0 for AutoInc
  const char* source;  // the Customers field it is filled from
};

inline constexpr std::array<TCsvColumn, 16> kCustomerCsvColumns = {{
    {"Index", true, 0, "Index"},
    {"Name", false, 64, "Name"},
    {"Address", false, 32, "Address"},
    {"Suburb", false, 32, "Suburb"},
    {"State", false, 5, "State"},
    {"Post", false, 12, "Post"},
    {"Contact", false, 64, "Contact"},
    {"Phone", false, 15, "Phone"},
    {"Fax", false, 15, "Fax"},
    {"BillTo", false, 64, "BillTo"},
    {"BillAddress", false, 32, "BillAddress"},
    {"BillSuburb", false, 32, "BillSuburb"},
    {"BillState", false, 5, "BillState"},
    {"BillPost", false, 12, "BillPost"},
    {"ABN", false, 16, "ABN"},
    {"EMail", false, 64, "Email"},
}};

// One customer: a value per column, in column order; an empty text is an empty value.
using TCsvRecord = std::array<std::string, kCustomerCsvColumns.size()>;

// The whole content one export writes for these records.
std::string CustomerCsvText(const std::vector<TCsvRecord>& records);

// Quotes `text` (doubling the quotes inside).
std::string CsvQuote(const std::string& text);

// Appends `content` to `fileName`, creating it when missing; raises ll::Exception with the file
// system's reason when it cannot be opened or written.
void AppendToFile(const std::string& fileName, const std::string& content);

}  // namespace ll
