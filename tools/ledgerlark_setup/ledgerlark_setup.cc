// ledgerlark-setup DIR [--demo] [--schema-version V] [--force]
//
// Writes DIR/Database.qdb, protected with the program's fixed password, holding the eight
// business tables and the Setting row "Version". --demo adds a small set of customers, jobs,
// catalogue entries, invoices and reminders; --schema-version writes an older layout (for
// trying the upgrade); --force replaces an existing file.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "app/data_module.h"
#include "app/database_version.h"
#include "app/schema.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/currency.h"
#include "framework/core/date_time.h"

namespace {

using namespace ll;

// Written to stdout for --help and to stderr with every usage error.
constexpr char kUsage[] =
    "usage: ledgerlark-setup DIR [--demo] [--schema-version V] [--force]\n"
    "\n"
    "Creates DIR/Database.qdb, the database of the ledgerlark program, holding its eight\n"
    "tables (Customers, Jobs, Invoice, Items, Services, Products, Schedule, Setting).\n"
    "\n"
    "  --demo               add demonstration customers, jobs, products, services,\n"
    "                       invoices and reminders\n"
    "  --schema-version V   write the layout of version V (3.5.1, 4.0.0, 4.0.1, 4.0.2 or\n"
    "                       4.0.3, the default) and record V as the database version\n"
    "  --force              replace an existing Database.qdb\n"
    "  --help               show this text\n";

// Builds each table of Schema(version) in turn. Each TTarnTable is bound to the database by its
// component name, given its fields and indexes, then created, so the database must already be
// connected when this runs.
void CreateTables(const std::string& version) {
  for (const TSchemaTable& spec : Schema(version)) {
    TTarnTable table;
    table.SetDatabaseName(TDataModule1::kDatabaseName);
    table.SetTableName(spec.name);
    table.SetAutoIndexes(true);
    for (const TSchemaField& field : spec.fields) {
      table.FieldDefs().Add(field.name, field.type, field.size, field.required);
    }
    for (const TSchemaIndex& index : spec.indexes) {
      // A unique index passes ixUnique; any other index passes no option flags.
      table.IndexDefs().Add(index.name, index.fields, index.unique ? ixUnique : 0);
    }
    table.CreateTable();
  }
}

// Appends one record: pairs of field name and text.
void AddRecord(TTarnTable& table, std::initializer_list<std::pair<const char*, TVariant>> values) {
  // Append opens a new record, each pair is written through FieldByName, and Post stores the
  // record.
  table.Append();
  for (const auto& [name, value] : values) table.FieldByName(name)->SetValue(value);
  table.Post();
}

// Binds a table object to the database by component name and opens it. The returned pointer is the
// argument itself, so the table must outlive any use of the pointer.
TTarnTable* OpenTable(TTarnTable& table, const char* name) {
  table.SetDatabaseName(TDataModule1::kDatabaseName);
  table.SetTableName(name);
  table.Open();
  return &table;
}

// Stores the chosen version, not the current one, so a database written with --schema-version V
// records V.
void WriteVersion(const std::string& version) {
  TTarnTable setting;
  OpenTable(setting, "Setting");
  AddRecord(setting, {{"SettingName", std::string("Version")}, {"SettingValueStr", version}});
}

// Customers go in first, because jobs and invoices store a customer's Index looked up by name.
void WriteDemo(const std::string& version) {
  TTarnTable customers, jobs, invoice, items, services, products, schedule;
  OpenTable(customers, "Customers");
  AddRecord(customers, {{"Name", "Harbour View Cafe"}, {"Address", "12 Wharf Street"},
                        {"Suburb", "Port Ellis"}, {"State", "NSW"}, {"Post", "2480"},
                        {"Contact", "Mara Quinn"}, {"Phone", "02 5550 1234"},
                        {"Email", "accounts@harbourview.example"}, {"BillTo", "Harbour View Cafe"},
                        {"BillAddress", "PO Box 88"}, {"BillSuburb", "Port Ellis"},
                        {"BillState", "NSW"}, {"BillPost", "2480"}, {"ABN", "51 824 753 556"}});
  AddRecord(customers, {{"Name", "Smithfield Joinery"}, {"Address", "4 Mill Lane"},
                        {"Suburb", "Smithfield"}, {"State", "QLD"}, {"Post", "4878"},
                        {"Contact", "Dev Smith"}, {"Phone", "07 5550 9876"},
                        {"Email", "dev@smithfieldjoinery.example"}, {"ABN", "33 102 417 032"}});
  AddRecord(customers, {{"Name", "Alder & Birch Florists"}, {"Address", "220 High Road"},
                        {"Suburb", "Kew"}, {"State", "VIC"}, {"Post", "3101"},
                        {"Contact", "Jo Alder"}, {"Phone", "03 5550 4411"},
                        {"Email", "jo@alderbirch.example"}});
  // Locate moves the customers table onto the first record whose Name matches, and Index is read
  // from that record, so the names must stay distinct. The table is left positioned there.
  auto customerIndex = [&](const char* name) {
    customers.Locate("Name", TVariant(name), 0);
    return customers.FieldByName("Index")->AsInteger();
  };
  OpenTable(jobs, "Jobs");
  // JobNumbers 1 and 2 are the job numbers the Doc entries below refer to.
  AddRecord(jobs, {{"JobNumber", 1.0}, {"Customer", customerIndex("Harbour View Cafe")},
                   {"Detail", "Kitchen refit"}, {"Address", "12 Wharf Street"},
                   {"Suburb", "Port Ellis"}, {"State", "NSW"}, {"Post", "2480"}});
  AddRecord(jobs, {{"JobNumber", 2.0}, {"Customer", customerIndex("Smithfield Joinery")},
                   {"Detail", "Workshop wiring"}, {"Address", "4 Mill Lane"},
                   {"Suburb", "Smithfield"}, {"State", "QLD"}, {"Post", "4878"}});
  OpenTable(products, "Products");
  AddRecord(products, {{"Number", "P100"}, {"Description", "Double power point"},
                       {"Price", Currency::FromDouble(24.5)}, {"Tax", true}, {"InStock", 40.0}});
  AddRecord(products, {{"Number", "P200"}, {"Description", "LED downlight kit"},
                       {"Price", Currency::FromDouble(39.95)}, {"Tax", true}, {"InStock", 25.0}});
  OpenTable(services, "Services");
  AddRecord(services, {{"Number", "S10"}, {"Description", "Labour, per hour"},
                       {"Price", Currency::FromDouble(85)}, {"Tax", true}});
  AddRecord(services, {{"Number", "S20"}, {"Description", "Call-out fee"},
                       {"Price", Currency::FromDouble(60)}, {"Tax", true}});

  // Two invoices and a quotation, their totals worked out as the program does with a 10 % tax
  // added to the prices.
  struct Line { const char* item; const char* text; double quantity; double price; };
  struct Doc { int number; const char* customer; int job; bool quote; std::vector<Line> lines; double paid; };
  // Traced through the loop below. Invoice 1001 has 6 x 85 = 510.00 (tax 51.00) and 4 x 39.95 =
  // 159.80 (tax 15.98), so Total 669.80, Tax 66.98 and TotalDue 736.78. Invoice 1002 has 60.00 and
  // 73.50, giving Total 133.50, Tax 13.35 and TotalDue 146.85, and after 133.65 paid a Balance of
  // 13.20. Quotation 1003 has 170.00 with tax 17.00, so TotalDue is 187.00.
  const Doc docs[] = {
      {1001, "Harbour View Cafe", 1, false, {{"S10", "Labour, per hour", 6, 85}, {"P200", "LED downlight kit", 4, 39.95}}, 0},
      {1002, "Smithfield Joinery", 2, false, {{"S20", "Call-out fee", 1, 60}, {"P100", "Double power point", 3, 24.5}}, 133.65},
      {1003, "Alder & Birch Florists", 0, true, {{"S10", "Labour, per hour", 2, 85}}, 0},
  };
  OpenTable(invoice, "Invoice");
  OpenTable(items, "Items");
  TDateTime day = Date();
  for (const Doc& doc : docs) {
    Currency total;
    Currency tax;
    for (const Line& line : doc.lines) {
      // Tax is taken per line at 10 % of the SubTotal and rounded to two places before it is
      // summed, so Tax is a sum of rounded parts.
      Currency subTotal = Currency::FromDouble(line.quantity * line.price);
      total += subTotal;
      tax += Currency::FromDouble(subTotal.ToDouble() * 10 / 100).RoundTo(2);
      AddRecord(items, {{"Invoice", doc.number}, {"Item", line.item}, {"Description", line.text},
                        {"Quantity", line.quantity}, {"Price", Currency::FromDouble(line.price)},
                        {"Tax", true}});
    }
    Currency due = total + tax;
    Currency paid = Currency::FromDouble(doc.paid);
    invoice.Append();
    invoice.FieldByName("Number")->SetAsInteger(doc.number);
    invoice.FieldByName("Customer")->SetAsInteger(customerIndex(doc.customer));
    // Job 0 marks a document with no job, and the Job field is then left unset; only the quotation
    // has job 0.
    if (doc.job) invoice.FieldByName("Job")->SetAsInteger(doc.job);
    invoice.FieldByName("InvoiceDate")->SetAsDateTime(day);
    invoice.FieldByName("DueDate")->SetAsDateTime(day + 30);
    invoice.FieldByName("Total")->SetAsCurrency(total);
    invoice.FieldByName("Tax")->SetAsCurrency(tax);
    invoice.FieldByName("TotalDue")->SetAsCurrency(due);
    invoice.FieldByName("Paid")->SetAsCurrency(paid);
    invoice.FieldByName("Balance")->SetAsCurrency(due - paid);
    // Open follows only the quote flag. Both invoices are open, 1002 included although 133.65 of
    // its 146.85 is paid, and the quotation is not.
    invoice.FieldByName("Open")->SetAsBoolean(!doc.quote);
    invoice.FieldByName("IsQuote")->SetAsBoolean(doc.quote);
    invoice.FieldByName("PrintBatch")->SetAsBoolean(false);
    invoice.Post();
  }

  OpenTable(schedule, "Schedule");
  // Versions compare as text, so among the layouts the usage lists only "3.5.1" sorts before
  // "4.0.0" and gets the DateTime field; every 4.0.x layout uses SchedDate.
  const char* dateField = version < "4.0.0" ? "DateTime" : "SchedDate";
  schedule.Append();
  schedule.FieldByName(dateField)->SetAsDateTime(day);
  schedule.FieldByName("Description")->SetAsString("Follow up invoice 1002 with Smithfield Joinery");
  schedule.FieldByName("Alarm")->SetAsBoolean(true);
  schedule.FieldByName("Done")->SetAsBoolean(false);
  schedule.Post();
}

}  // namespace

// Exits 0 on success or --help, and 2 on a usage problem. It exits 1 when the folder is missing,
// the file exists without --force, or writing fails.
int main(int argc, char** argv) {
  std::string dir;
  std::string version = kCurrentDatabaseVersion;
  bool demo = false;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--schema-version" && i + 1 < argc) {
      version = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
      dir = arg;
    } else {
      std::fprintf(stderr, "ledgerlark-setup: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!KnownSchemaVersion(version)) {
    std::fprintf(stderr, "ledgerlark-setup: unknown schema version '%s'\n", version.c_str());
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  // The folder is not created here; a missing folder, or an error while checking it, counts as not
  // a folder.
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "ledgerlark-setup: '%s' is not a folder\n", dir.c_str());
    return 1;
  }
  std::string file = (fs::path(dir) / TDataModule1::kDatabaseFile).string();
  // A failed existence check counts as no file, so the run goes ahead.
  if (fs::exists(file, ec) && !force) {
    std::fprintf(stderr, "ledgerlark-setup: %s exists; use --force to replace it\n", file.c_str());
    return 1;
  }
  // The database must be connected before the tables are created, and the Setting table must exist
  // before the version row goes in; the demo rows come last.
  try {
    TTarnDatabase database;
    database.SetDatabaseName(TDataModule1::kDatabaseName);
    database.SetPassword(TDataModule1::kDatabasePassword);
    database.CreateDatabase(file);
    database.SetConnected(true);
    CreateTables(version);
    WriteVersion(version);
    if (demo) WriteDemo(version);
    database.SetConnected(false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ledgerlark-setup: %s\n", e.what());
    // The partly written file is deleted, so a rerun does not need --force.
    fs::remove(file, ec);
    return 1;
  }
  std::printf("Created %s (version %s%s)\n", file.c_str(), version.c_str(),
              demo ? ", demonstration data" : "");
  return 0;
}
