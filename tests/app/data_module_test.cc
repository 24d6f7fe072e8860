/*
 * Checks that a freshly constructed TDataModule1 wires its tables, queries, data sources and field
 * objects as the schema and design describe, and how a data load reports progress and failure. The
 * structure tests only construct the module and inspect it. The load tests hand the module a view
 * that records every splash and progress call in order, and read the fixture's message script and
 * termination flag to see what the user was shown. Each test builds its own module against the
 * fixture's program folder.
 */
#include "app/data_module.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application_state.h"
#include "app/data_load_view.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

// Records what the data load shows.
class RecordingView : public TDataLoadView {
 public:
  // Each call becomes one string, with positions and percents appended, so a test compares the
  // whole sequence with one EXPECT_EQ.
  void ShowSplash() override { calls.push_back("show"); }
  void StepSplash() override { calls.push_back("step"); }
  void SetSplashPosition(int position) override { calls.push_back("pos" + std::to_string(position)); }
  void CloseSplash() override { calls.push_back("close"); }
  void ShowProcess() override { calls.push_back("process"); }
  void CloseProcess() override { calls.push_back("endprocess"); }
  void SetProcessProgress(int percent) override { calls.push_back("gauge" + std::to_string(percent)); }
  std::vector<std::string> calls;
};

class DataModuleTest : public ProgramFolderTest {};

// One table's pointer to member, expected component name, stored table name and active index; an
// empty index means none is set.
struct TableCase {
  TTarnTable* TDataModule1::*table;
  const char* component;
  const char* tableName;
  const char* index;
};

TEST_F(DataModuleTest, TablesAreSetUpAsTheSchemaSays) {
  // The Settings component uses the stored table name Setting, not its own plural.
  const TableCase cases[] = {
      {&TDataModule1::tblCustomers, "tblCustomers", "Customers", "CustomerIndex"},
      {&TDataModule1::tblJobs, "tblJobs", "Jobs", "Job2Customer"},
      {&TDataModule1::tblInvoice, "tblInvoice", "Invoice", "InvoiceIndex"},
      {&TDataModule1::tblItems, "tblItems", "Items", "Item2Invoice"},
      {&TDataModule1::tblServices, "tblServices", "Services", "ServiceIndex"},
      {&TDataModule1::tblProducts, "tblProducts", "Products", "ProductIndex"},
      {&TDataModule1::tblSchedule, "tblSchedule", "Schedule", "DateIndex"},
      {&TDataModule1::tblSettings, "tblSettings", "Setting", ""},
  };
  TDataModule1 dm;
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.component);
    // Reads the table through the pointer to member, then checks it by its own Name and by
    // FindComponent returning the same object.
    TTarnTable* table = dm.*c.table;
    EXPECT_EQ(table->Name(), c.component);
    EXPECT_EQ(table->TableName(), c.tableName);
    EXPECT_EQ(table->IndexName(), c.index);
    // Every table goes through the alias DataBase, the name the TarnDatabase component also
    // carries.
    EXPECT_EQ(table->DatabaseName(), "DataBase");
    EXPECT_TRUE(table->AutoIndexes());
    EXPECT_TRUE(table->CacheEnabled());
    EXPECT_FALSE(table->BDELikeFilter());
    EXPECT_EQ(dm.FindComponent(c.component), table);
  }
  // The lines of the current invoice.
  EXPECT_EQ(dm.tblItems->MasterSource(), dm.dsInvoice);
  EXPECT_EQ(dm.tblItems->MasterFields(), "Number");
  // Jobs and Customers start with no master, so each holds all its rows until one is set.
  EXPECT_EQ(dm.tblJobs->MasterSource(), nullptr);
  EXPECT_EQ(dm.tblCustomers->MasterSource(), nullptr);
  EXPECT_EQ(dm.TarnDatabase->DatabaseName(), "DataBase");
  EXPECT_TRUE(dm.TarnDatabase->HandleShared());
  EXPECT_FALSE(dm.TarnDatabase->InMemory());
  EXPECT_EQ(dm.TarnDatabase->Password(), "QZWNR5TP");
}

TEST_F(DataModuleTest, QueriesCarryTheirDesignTimeText) {
  TDataModule1 dm;
  // Lines are compared one by one with exact text, so even the trailing space after the ON clause
  // of qryReview matters.
  EXPECT_EQ(dm.qryReports->SQL().Lines(), std::vector<std::string>{"SELECT * FROM INVOICE"});
  EXPECT_EQ(dm.qryTemp->SQL().Lines(), std::vector<std::string>{"SELECT * FROM INVOICE"});
  EXPECT_EQ(dm.qryReview->SQL().Lines(),
            (std::vector<std::string>{"SELECT * FROM INVOICE", "INNER JOIN CUSTOMERS",
                                      "ON (CUSTOMERS.\"INDEX\" = INVOICE.CUSTOMER) ",
                                      "LEFT JOIN JOBS", "ON (JOBS.\"INDEX\" = INVOICE.JOB)",
                                      "WHERE (INVOICE.\"Open\" = True)", "ORDER BY INVOICE.NUMBER"}));
  EXPECT_EQ(dm.qryPayments->SQL().Lines(),
            (std::vector<std::string>{
                "SELECT * FROM INVOICE",
                "WHERE (INVOICE.\"Open\" = True) AND (INVOICE.\"IsQuote\" = False)",
                "ORDER BY INVOICE.NUMBER"}));
  // Only qryTemp and qryPayments ask for live, editable results; the report and review queries are
  // read-only.
  EXPECT_FALSE(dm.qryReports->RequestLive());
  EXPECT_FALSE(dm.qryReview->RequestLive());
  EXPECT_TRUE(dm.qryTemp->RequestLive());
  EXPECT_TRUE(dm.qryPayments->RequestLive());
  const std::pair<TDataSource*, TDataSet*> sources[] = {
      {dm.dsCustomers, dm.tblCustomers}, {dm.dsJobs, dm.tblJobs},
      {dm.dsInvoice, dm.tblInvoice},     {dm.dsItems, dm.tblItems},
      {dm.dsServices, dm.tblServices},   {dm.dsProducts, dm.tblProducts},
      {dm.dsSchedule, dm.tblSchedule},   {dm.dsReports, dm.qryReports},
      {dm.dsReview, dm.qryReview},       {dm.dsPayments, dm.qryPayments},
  };
  // Each data source is bound to the dataset of the same name.
  for (const auto& [source, dataSet] : sources) EXPECT_EQ(source->DataSet(), dataSet);
}

// Expected type, size, required flag and kind of one field object; a size of 0 skips the size
// check.
struct FieldCase {
  const char* component;
  TFieldType type;
  int size;
  bool required;
  TFieldKind kind;
};

TEST_F(DataModuleTest, FieldObjectsAreNamedTableAndField) {
  const FieldCase cases[] = {
      {"tblCustomersName", TFieldType::ftString, 64, false, fkData},
      {"tblCustomersState", TFieldType::ftString, 5, false, fkData},
      {"tblCustomersIndex", TFieldType::ftAutoInc, 0, false, fkData},
      {"tblCustomersABN", TFieldType::ftString, 32, false, fkData},
      {"tblJobsJobNumber", TFieldType::ftFloat, 0, false, fkData},
      {"tblJobsCustomer", TFieldType::ftInteger, 0, true, fkData},
      {"tblInvoiceNumber", TFieldType::ftInteger, 0, true, fkData},
      {"tblInvoiceInvoiceDate", TFieldType::ftDate, 0, false, fkData},
      {"tblInvoiceTotal", TFieldType::ftCurrency, 0, false, fkData},
      {"tblInvoicePayType", TFieldType::ftString, 10, false, fkData},
      {"tblInvoicePayInfo", TFieldType::ftString, 20, false, fkData},
      {"tblInvoiceCustomerName", TFieldType::ftString, 64, false, fkLookup},
      {"tblInvoiceJobNumber", TFieldType::ftFloat, 0, false, fkLookup},
      {"tblInvoiceShipping", TFieldType::ftCurrency, 0, false, fkData},
      {"tblItemsDescription", TFieldType::ftMemo, 0, false, fkData},
      {"tblItemsSubTotal", TFieldType::ftCurrency, 0, false, fkCalculated},
      {"tblItemsInvoice", TFieldType::ftInteger, 0, true, fkData},
      {"tblServicesDescription", TFieldType::ftString, 512, false, fkData},
      {"tblProductsDescription", TFieldType::ftString, 128, false, fkData},
      {"tblScheduleDescription", TFieldType::ftString, 256, false, fkData},
      {"tblSettingsSettingName", TFieldType::ftString, 25, false, fkData},
      {"tblSettingsSetingValueFlt", TFieldType::ftFloat, 0, false, fkData},
      {"qryPaymentsCustomer", TFieldType::ftInteger, 0, true, fkData},
      {"qryPaymentsTAX", TFieldType::ftCurrency, 0, false, fkData},
      {"qryPaymentsCustomerName", TFieldType::ftString, 64, false, fkLookup},
      {"qryPaymentsJobNumber", TFieldType::ftInteger, 0, false, fkLookup},
  };
  TDataModule1 dm;
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.component);
    // Field objects are found by component name, table name then field name; a missing or
    // non-field component fails the assertion and ends the test.
    auto* field = dynamic_cast<TField*>(dm.FindComponent(c.component));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataType(), c.type);
    if (c.size) {
      EXPECT_EQ(field->Size(), c.size);
    }
    EXPECT_EQ(field->Required(), c.required);
    EXPECT_EQ(field->FieldKind(), c.kind);
  }
  // Invoice dates follow the user's short date format, like the lists that show them.
  for (TField* date : {static_cast<TField*>(dm.tblInvoiceInvoiceDate),
                       static_cast<TField*>(dm.tblInvoiceDueDate),
                       static_cast<TField*>(dm.tblInvoicePayDate)}) {
    EXPECT_EQ(date->DisplayFormat(), "") << date->FieldName();
  }
  // The customer name on an invoice is a lookup: its Customer value matched against Index in
  // tblCustomers, giving Name.
  EXPECT_EQ(dm.tblInvoiceCustomerName->LookupDataSet(), dm.tblCustomers);
  EXPECT_EQ(dm.tblInvoiceCustomerName->KeyFields(), "Customer");
  EXPECT_EQ(dm.tblInvoiceCustomerName->LookupKeyFields(), "Index");
  EXPECT_EQ(dm.tblInvoiceCustomerName->LookupResultField(), "Name");
  EXPECT_EQ(dm.tblInvoiceJobNumber->LookupDataSet(), dm.tblJobs);
  EXPECT_EQ(dm.tblInvoiceJobNumber->KeyFields(), "Job");
  EXPECT_EQ(dm.qryPaymentsJobNumber->LookupResultField(), "JobNumber");
  // Field objects belong to their own dataset, those of a query included.
  EXPECT_EQ(dm.tblInvoiceTotal->DataSet(), dm.tblInvoice);
  EXPECT_EQ(dm.qryPaymentsIndex->DataSet(), dm.qryPayments);
}

TEST_F(DataModuleTest, AFailedLoadShowsItsMessageRequestsTheEndAndLeavesNothingBehind) {
  // An unreadable database file: connecting or opening its tables fails.
  QFile bad(dir_.filePath("Database.qdb"));
  // Bytes that are not a database make connecting or opening fail partway through the load.
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("this is not a database");
  bad.close();
  RecordingView view;
  TDataModule1 dm(&view, 1);
  // DataModule1Create both records the program folder, with a trailing slash, and runs the load.
  dm.DataModule1Create();
  EXPECT_EQ(dm.AppDirectory(), dir_.path().toStdString() + "/");
  EXPECT_EQ(script_->MessageTexts(), QStringList{"APPLICATION DATA LOAD ERROR DETECTED!"});
  EXPECT_TRUE(TerminateRequested());
  EXPECT_FALSE(dm.Loading);
  ASSERT_FALSE(view.calls.empty());
  EXPECT_EQ(view.calls.front(), "show");
  // The splash opened first is closed last even on failure, and no override cursor is left set.
  EXPECT_EQ(view.calls.back(), "close");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DataModuleTest, WithoutADatabaseFileTheLoadEndsWithTheLoadError) {
  RecordingView view;
  TDataModule1 dm(&view, 1);
  EXPECT_FALSE(dm.LoadData());
  EXPECT_EQ(script_->MessageTexts(), QStringList{"APPLICATION DATA LOAD ERROR DETECTED!"});
  EXPECT_TRUE(TerminateRequested());
  // With no file at all, none of the eight tables, the settings table included, is left open.
  for (TTarnTable* table : {dm.tblInvoice, dm.tblItems, dm.tblCustomers, dm.tblJobs,
                            dm.tblServices, dm.tblProducts, dm.tblSchedule, dm.tblSettings}) {
    EXPECT_FALSE(table->Active()) << table->Name();
  }
}

TEST_F(DataModuleTest, TableProgressMovesTheSplashBarByItsWholePart) {
  RecordingView view;
  TDataModule1 dm(&view, 1);
  // Progress arrives as a fractional percent and only the whole part is passed on: 3.9 becomes
  // position 3, 6.2 position 6 and 57.99 gauge 57.
  dm.tblInvoice->OnProgress(dm.tblInvoice, 3.9, ppRestructure);
  dm.tblSettings->OnProgress(dm.tblSettings, 6.2, ppRestructure);
  bool cancel = false;
  // Database compaction progress goes to the process gauge, not the splash, and leaves the cancel
  // flag false.
  dm.TarnDatabase->OnProgress(dm.TarnDatabase, 57.99, ppCompact, cancel);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"pos3", "pos6", "gauge57"}));
  EXPECT_FALSE(cancel);
}

}  // namespace
}  // namespace ll
