#include "app/database_version.h"

#include "app/application_state.h"
#include "app/data_load_view.h"
#include "app/data_module.h"
#include "framework/dialogs/dialog_service.h"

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

void AddIndexAndRestructure(TTarnTable& table, const char* name, const char* fields) {
  table.AddIndex(name, fields);
  // The restructuring rebuilds the table from its restructure definitions, taken when the table
  // opened; the new index goes into them too, so it survives the rebuild.
  if (!table.RestructureIndexDefs().Find(name)) table.RestructureIndexDefs().Add(name, fields);
  table.Close();
  table.RestructureTable();
}

// Discount, Deposit and Shipping in Invoice. True when done.
bool AddAmountFields() {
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
bool RebuildVersion351() {
  try {
    const std::pair<const char*, std::pair<const char*, const char*>> simple[] = {
        {"Customers", {"CustomerIndex", "Name"}},
        {"Jobs", {"Job2Customer", "Customer;JobNumber"}},
        {"Invoice", {"InvoiceIndex", "Number"}},
    };
    for (const auto& [tableName, index] : simple) {
      ScratchTable t(tableName);
      t.table.Open();
      AddIndexAndRestructure(t.table, index.first, index.second);
      ProcessMessages();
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
    for (const auto& [tableName, index] :
         {std::pair{"Services", std::pair{"ServiceIndex", "Number"}},
          std::pair{"Products", std::pair{"ProductIndex", "Number"}}}) {
      ScratchTable t(tableName);
      t.table.Open();
      AddIndexAndRestructure(t.table, index.first, index.second);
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
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void SetVersion(TDataModule1& dm, const std::string& version) {
  dm.tblSettings->Edit();
  dm.tblSettingsSettingValueStr->SetAsString(version);
  dm.tblSettings->Post();
}

}  // namespace

void TDataModule1::CheckDatabaseVersion() {
  tblSettings->Open();
  struct CloseSettings {
    TTarnTable* table;
    ~CloseSettings() {
      try {
        table->Close();
      } catch (...) {
      }
    }
  } closeSettings{tblSettings};

  // Without a "Version" row the row the table opened on is read.
  tblSettings->Locate("SettingName", TVariant(std::string("Version")), 0);
  std::string version = tblSettingsSettingValueStr->AsString();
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
