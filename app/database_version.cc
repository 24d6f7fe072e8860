#include "app/database_version.h"

#include "app/application_state.h"
#include "app/data_load_view.h"
#include "app/data_module.h"
#include "framework/dialogs/dialog_service.h"

#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace ll {
namespace {

// A table component of its own for the upgrade, never the data module's.
struct ScratchTable {
  TTarnTable table;
  explicit ScratchTable(const std::string& name) {
    table.SetDatabaseName(TDataModule1::kDatabaseName);
    table.SetSessionName("Default");
    table.SetTableName(name);
  }
};

void AddIndexAndRestructure(TTarnTable& table, const char* name, const char* fields,
                            TIndexOptions options = 0) {
  table.AddIndex(name, fields, options);
  // The restructuring rebuilds the table from its restructure definitions, taken when the table
  // opened; the new index goes into them too, so it survives the rebuild.
  if (!table.RestructureIndexDefs().Find(name)) table.RestructureIndexDefs().Add(name, fields, options);
  table.Close();
  table.RestructureTable();
}

// The values of `field` that more than one record of the open `table` holds, in order.
std::vector<std::string> DuplicateValues(TTarnTable& table, const char* field) {
  std::map<std::string, int> counts;
  TField* f = table.FieldByName(field);
  for (table.First(); !table.Eof(); table.Next()) ++counts[f->AsString()];
  std::vector<std::string> duplicates;
  for (const auto& [value, count] : counts) {
    if (count > 1) duplicates.push_back(value);
  }
  return duplicates;
}

// The number or code index of a catalogue or of the invoices: unique as the current schema has
// it, unless records already share a value; then it only orders them, and the shared values
// are kept for the user.
void AddNumberIndex(TTarnTable& table, const char* name, std::vector<std::string>& duplicates) {
  duplicates = DuplicateValues(table, "Number");
  AddIndexAndRestructure(table, name, "Number", duplicates.empty() ? TIndexOptions{ixUnique} : 0);
}

QString Joined(const std::vector<std::string>& values) {
  QStringList list;
  for (const std::string& v : values) list << QString::fromStdString(v);
  return list.join(QStringLiteral(", "));
}

}  // namespace

// Discount, Deposit and Shipping in Invoice. True when done.
bool TDataModule1::AddAmountFields() {
  try {
    ScratchTable invoice("Invoice");
    invoice.table.Open();
    for (const char* name : {"Discount", "Deposit", "Shipping"}) {
      invoice.table.RestructureFieldDefs().Add(name, TFieldType::ftCurrency, 0, false);
    }
    invoice.table.Close();
    invoice.table.RestructureTable();
    ProcessMessages();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The indexes and field changes that bring a 3.5.1 database to 4.0.0. True when done.
bool TDataModule1::RebuildVersion351() {
  std::vector<std::string> invoiceNumbers, productCodes, serviceCodes;
  bool done = true;
  try {
    const std::pair<const char*, std::pair<const char*, const char*>> simple[] = {
        {"Customers", {"CustomerIndex", "Name"}},
        {"Jobs", {"Job2Customer", "Customer;JobNumber"}},
    };
    for (const auto& [tableName, index] : simple) {
      ScratchTable t(tableName);
      t.table.Open();
      AddIndexAndRestructure(t.table, index.first, index.second);
      ProcessMessages();
    }
    {
      ScratchTable invoice("Invoice");
      invoice.table.Open();
      AddNumberIndex(invoice.table, "InvoiceIndex", invoiceNumbers);
    }
    {
      ScratchTable items("Items");
      items.table.Open();
      if (db::TFieldDef* description = items.table.RestructureFieldDefs().Find("Description")) {
        description->DataType = TFieldType::ftMemo;
        description->Size = 0;
      }
      AddIndexAndRestructure(items.table, "Item2Invoice", "Invoice;Index");
      ProcessMessages();
    }
    {
      ScratchTable services("Services");
      services.table.Open();
      AddNumberIndex(services.table, "ServiceIndex", serviceCodes);
    }
    {
      ScratchTable products("Products");
      products.table.Open();
      AddNumberIndex(products.table, "ProductIndex", productCodes);
    }
    {
      // The date-time field DateTime becomes the date field SchedDate. Retyping and renaming
      // are done in two restructurings, so every reminder keeps its day.
      ScratchTable schedule("Schedule");
      schedule.table.Open();
      if (db::TFieldDef* field = schedule.table.RestructureFieldDefs().Find("DateTime")) {
        field->DataType = TFieldType::ftDate;
        schedule.table.Close();
        schedule.table.RestructureTable();
        schedule.table.Open();
        if (db::TFieldDef* retyped = schedule.table.RestructureFieldDefs().Find("DateTime")) {
          retyped->Name = "SchedDate";
        }
      }
      schedule.table.Close();
      schedule.table.RestructureTable();
      schedule.table.Open();
      AddIndexAndRestructure(schedule.table, "DateIndex", "SchedDate");
      ProcessMessages();
    }
  } catch (const std::exception&) {
    done = false;
  }
  if (!invoiceNumbers.empty() || !productCodes.empty() || !serviceCodes.empty()) {
    // The old program let records share these; the user learns which, instead of an index that
    // silently goes on letting them.
    QString text = QStringLiteral("The upgraded database holds values that should be unique:");
    if (!invoiceNumbers.empty())
      text += QStringLiteral("\nInvoice numbers used more than once: ") + Joined(invoiceNumbers);
    if (!productCodes.empty())
      text += QStringLiteral("\nProduct codes used more than once: ") + Joined(productCodes);
    if (!serviceCodes.empty())
      text += QStringLiteral("\nService codes used more than once: ") + Joined(serviceCodes);
    text += QStringLiteral("\nGive each of them a number or code of its own.");
    Dialogs().Warning(text);
  }
  return done;
}

namespace {

void SetVersion(TDataModule1& dm, const std::string& version) {
  dm.tblSettings->Edit();
  dm.tblSettingsSettingValueStr->SetAsString(version);
  dm.tblSettings->Post();
}

}  // namespace

std::string TDataModule1::StoredDatabaseVersion() {
  bool wasOpen = tblSettings->Active();
  if (!wasOpen) tblSettings->Open();
  std::string version;
  if (tblSettings->Locate("SettingName", TVariant(std::string("Version")), 0)) {
    version = tblSettingsSettingValueStr->AsString();
  }
  if (!wasOpen) tblSettings->Close();
  return version;
}

void TDataModule1::CheckDatabaseVersion() {
  tblSettings->Open();
  struct CloseSettings {
    TTarnTable* table;
    ~CloseSettings() {
      try {
        table->Close();
      } catch (...) {
        // The version row and every upgrade step were posted, and so written, before this
        // runs; closing only lets go of the files.
      }
    }
  } closeSettings{tblSettings};

  // Without a "Version" row the version is unknown: it reads as empty text, older than any.
  std::string version;
  if (tblSettings->Locate("SettingName", TVariant(std::string("Version")), 0)) {
    version = tblSettingsSettingValueStr->AsString();
  }
  if (!VersionLess(version, kCurrentDatabaseVersion)) return;

  int answer = Dialogs().Confirm(QStringLiteral("Prior version %1 DataBase detected. Please confirm DataBase upgrade.")
                                     .arg(QString::fromStdString(version)),
                                 mbOKCancel);
  if (answer != mrOk) {
    Dialogs().ShowMessage(QStringLiteral(
        "Old database version detected, upgrade cancelled. Please re-install software."));
    RequestTerminate();
    ProcessMessages();
    return;
  }

  bool done = true;
  if (version == "4.0.2") {
    // Only the version changes.
  } else if (version == "4.0.1" || version == "4.0.0") {
    done = AddAmountFields();
  } else if (version == "3.5.1") {
    if (view_) view_->ShowProcess();
    try {
      done = RebuildVersion351();
      done = AddAmountFields() && done;
    } catch (...) {
      if (view_) view_->CloseProcess();
      throw;
    }
    if (view_) view_->CloseProcess();
  } else if (VersionLess(version, "3.5.1")) {
    Dialogs().ShowMessage(QStringLiteral(
        "Old database version detected, upgrade not possible. Please re-install software."));
    RequestTerminate();
    return;
  } else {
    return;  // an unknown version text stays; the question comes again at the next start
  }
  if (!done) {
    // The version stays as it was, so the next start tries again rather than opening tables
    // that lack the changes.
    Dialogs().Warning(QStringLiteral("DataBase upgrade did not complete. The database remains at version %1.")
                          .arg(QString::fromStdString(version)));
    return;
  }
  SetVersion(*this, kCurrentDatabaseVersion);
}

}  // namespace ll
