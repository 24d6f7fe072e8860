// TDataModule1: the one data module. It owns the database component, every table, query and
// data source of the business schema with their named field objects, and runs the data load.
//
// Tables (all on database "DataBase", session "Default", automatic indexes and record cache on,
// BDE-like filtering off) and their current indexes:
//   tblCustomers "Customers" (CustomerIndex)   tblJobs "Jobs" (Job2Customer)
//   tblInvoice "Invoice" (InvoiceIndex)        tblItems "Items" (Item2Invoice, master dsInvoice
//   tblServices "Services" (ServiceIndex)        on Number: the lines of the current invoice)
//   tblProducts "Products" (ProductIndex)      tblSchedule "Schedule" (DateIndex)
//   tblSettings "Setting" (no index; opened only around the version check)
// Queries: qryReports, qryReview, qryTemp, qryPayments with their design-time SQL; qryPayments
// has fixed field objects and the lookups CustomerName and JobNumber.
//
// Field objects are named table component + field name (`tblInvoiceTotal`); lookups read
// Customers.Name by Invoice.Customer and Jobs.JobNumber by Invoice.Job.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/schedule/reminder_view.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "framework/db/component.h"
#include "framework/db/data_source.h"
#include "framework/db/field.h"

namespace ll {

class TDataLoadView;
class TUpdateCheck;

// Makes a new "Database.qdb" when a first run finds none: `demo` false gives an empty set of
// books at the current version, true the demonstration books. Raises on failure.
using TNewBooksMaker = std::function<void(const std::string& file, bool demo)>;

class TDataModule1 : public TComponent {
 public:
  // The program's fixed database password and file name.
  static constexpr const char* kDatabasePassword = "QZWNR5TP";
  static constexpr const char* kDatabaseFile = "Database.qdb";
  static constexpr const char* kDatabaseName = "DataBase";
  static constexpr const char* kLoadErrorMessage = "APPLICATION DATA LOAD ERROR DETECTED!";
  static constexpr int kLoadWaitMs = 2000;

  // Makes every component; loads nothing. `view` (may be null) shows the splash and the
  // processing gauge; `loadWaitMs` is each of the two fixed waits of the data load.
  explicit TDataModule1(TDataLoadView* view = nullptr, int loadWaitMs = kLoadWaitMs,
                        TComponent* owner = nullptr);
  ~TDataModule1() override;

  // The creation handler: takes `AppDir` and runs LoadData.
  void DataModule1Create();
  // The data load: connects AppDir + "Database.qdb" with the fixed password, checks the
  // database version, opens the seven business tables behind the splash window. Any failure
  // shows "APPLICATION DATA LOAD ERROR DETECTED!" and requests termination. Returns true when
  // the data is loaded. When the books' open marker shows that the last session did not close
  // them, the saves it interrupted are finished (app/invoices/interrupted_saves.h) before the
  // load ends; after a clean close nothing is scanned.
  bool LoadData();
  // For the command-line tools: connects `folder`/Database.qdb, refuses a database older than
  // this program's (without asking to upgrade it) and opens the business tables. Failures raise
  // the engine's exceptions unchanged.
  void OpenBooks(const std::string& folder);
  // The text of the Setting row "Version" (or of the first row when there is none).
  std::string StoredDatabaseVersion();
  // The database version check and upgrade, run by LoadData after connecting.
  void CheckDatabaseVersion();
  // The upgrade steps of CheckDatabaseVersion (false when a step failed).
  bool RebuildVersion351();
  bool AddAmountFields();

  // --- Record rules (app/invoices, app/customers, app/catalogue, app/schedule) ---
  void tblItemsCalcFields(TDataSet* dataSet);
  void tblItemsBeforePost(TDataSet* dataSet);
  // After post and after delete of a line: recomputes the current invoice's amounts.
  void tblItemsAfterPost(TDataSet* dataSet);
  void tblInvoiceBeforePost(TDataSet* dataSet);
  void tblInvoiceBeforeDelete(TDataSet* dataSet);
  // Part of tblInvoiceBeforePost: payment fields changed in storage since the edit began, and
  // not changed by this edit, keep their stored values.
  void KeepStoredPayment();
  void tblInvoicePostError(TDataSet* dataSet, EDatabaseError& error, TDataAction& action);
  void tblCustomersBeforeDelete(TDataSet* dataSet);
  void tblJobsBeforeDelete(TDataSet* dataSet);
  void tblJobsBeforeInsert(TDataSet* dataSet);
  void tblServicesPostError(TDataSet* dataSet, EDatabaseError& error, TDataAction& action);
  void tblProductsPostError(TDataSet* dataSet, EDatabaseError& error, TDataAction& action);
  void tblScheduleAfterInsert(TDataSet* dataSet);
  // After post and after delete of a schedule entry: lists the reminders again, with the
  // reminder sound when an entry the list did not show before is now due.
  void tblScheduleAfterPost(TDataSet* dataSet);

  // --- Reminders (app/schedule/reminders.cc) ---
  // Lists the due schedule entries (on or before today, alarm on, not done) in the reminder
  // view; true when at least one is due.
  bool ListReminders();
  // The lines ListReminders shows, without showing them.
  QStringList ReminderLines();
  // The start-up reminders: lists them and plays the reminder sound when any is due.
  bool RunStartupReminders();
  void SetReminderView(TReminderView* view) { reminderView_ = view; }

  // --- Customer list export (app/customers/customer_csv.cc) ---
  // Writes every customer the Customers table shows, in its order, to `fileName` in the CSV
  // layout of the export table, after any content the file already has. Raises on failure.
  void ExportCustomers(const std::string& fileName);

  // --- Update check (app/update/update_check.h) ---
  // Asks the maker's server for news without blocking; the answer is shown when it comes.
  void CheckForUpdate();
  TUpdateCheck& UpdateCheck();
  // Shutdown has begun: a pending update check is dropped without showing anything.
  void BeginShutdown();

  // --- First run ---
  // How a first run makes its books; without one, a missing database is a load error.
  void SetNewBooksMaker(TNewBooksMaker maker) { newBooksMaker_ = std::move(maker); }
  // Shutdown: closes the database, then compacts its file; false with `log` holding the
  // engine's message when the compaction reported failure.
  bool CloseAndCompact(std::string& log);
  // End of the session: closes the database without compacting. After a finished LoadData it
  // also removes the books' open marker (app/invoices/open_marker.h): they were closed cleanly.
  void CloseDatabase();

  const std::string& AppDirectory() const { return appDir_; }
  // True while the data load opens the tables; the invoice recomputation does nothing then.
  bool Loading = false;

  // Progress handlers.
  void tblInvoiceProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void tblItemsProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void tblCustomersProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void tblJobsProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void tblServicesProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void tblProductsProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void tblScheduleProgress(TTarnDataset* sender, double percentDone, TzqProgressProcess process);
  void TarnDatabaseProgress(TComponent* sender, double percentDone, TzqProgressProcess process,
                            bool& cancel);

  // --- Components ---
  TTarnDatabase* TarnDatabase = nullptr;
  TTarnTable* tblCustomers = nullptr;
  TTarnTable* tblJobs = nullptr;
  TTarnTable* tblInvoice = nullptr;
  TTarnTable* tblItems = nullptr;
  TTarnTable* tblServices = nullptr;
  TTarnTable* tblProducts = nullptr;
  TTarnTable* tblSchedule = nullptr;
  TTarnTable* tblSettings = nullptr;
  // Private cursors on Invoice (index InvoiceIndex) and Items (Item2Invoice) through which the
  // invoice rules read what is stored, whatever the shared cursors above show or hold pending.
  // Opened on first use (app/invoices/stored_records.h); no window binds to them.
  TTarnTable* tblInvoiceStored = nullptr;
  TTarnTable* tblItemsStored = nullptr;
  TTarnQuery* qryReports = nullptr;
  TTarnQuery* qryReview = nullptr;
  TTarnQuery* qryTemp = nullptr;
  TTarnQuery* qryPayments = nullptr;
  TDataSource* dsCustomers = nullptr;
  TDataSource* dsJobs = nullptr;
  TDataSource* dsInvoice = nullptr;
  TDataSource* dsItems = nullptr;
  TDataSource* dsServices = nullptr;
  TDataSource* dsProducts = nullptr;
  TDataSource* dsSchedule = nullptr;
  TDataSource* dsReports = nullptr;
  TDataSource* dsReview = nullptr;
  TDataSource* dsPayments = nullptr;

  // --- Field objects ---
  // tblCustomers
  TStringField* tblCustomersName = nullptr;
  TStringField* tblCustomersAddress = nullptr;
  TStringField* tblCustomersSuburb = nullptr;
  TStringField* tblCustomersState = nullptr;
  TStringField* tblCustomersPost = nullptr;
  TStringField* tblCustomersContact = nullptr;
  TStringField* tblCustomersPhone = nullptr;
  TStringField* tblCustomersFax = nullptr;
  TStringField* tblCustomersEmail = nullptr;
  TAutoIncField* tblCustomersIndex = nullptr;
  TStringField* tblCustomersBillTo = nullptr;
  TStringField* tblCustomersBillAddress = nullptr;
  TStringField* tblCustomersBillSuburb = nullptr;
  TStringField* tblCustomersBillState = nullptr;
  TStringField* tblCustomersBillPost = nullptr;
  TStringField* tblCustomersABN = nullptr;
  // tblJobs
  TFloatField* tblJobsJobNumber = nullptr;
  TIntegerField* tblJobsCustomer = nullptr;
  TStringField* tblJobsDetail = nullptr;
  TStringField* tblJobsAddress = nullptr;
  TStringField* tblJobsSuburb = nullptr;
  TStringField* tblJobsState = nullptr;
  TStringField* tblJobsPost = nullptr;
  TAutoIncField* tblJobsIndex = nullptr;
  // tblInvoice
  TIntegerField* tblInvoiceNumber = nullptr;
  TIntegerField* tblInvoiceCustomer = nullptr;
  TIntegerField* tblInvoiceJob = nullptr;
  TDateField* tblInvoiceInvoiceDate = nullptr;
  TStringField* tblInvoiceMonth = nullptr;
  TStringField* tblInvoiceJobType = nullptr;
  TCurrencyField* tblInvoiceTotal = nullptr;
  TCurrencyField* tblInvoiceTax = nullptr;
  TCurrencyField* tblInvoiceTotalDue = nullptr;
  TCurrencyField* tblInvoicePaid = nullptr;
  TDateField* tblInvoicePayDate = nullptr;
  TStringField* tblInvoicePayType = nullptr;
  TStringField* tblInvoicePayInfo = nullptr;
  TCurrencyField* tblInvoiceBalance = nullptr;
  TBooleanField* tblInvoicePrintBatch = nullptr;
  TStringField* tblInvoiceNote = nullptr;
  TBooleanField* tblInvoiceOpen = nullptr;
  TStringField* tblInvoiceOrderNumber = nullptr;
  TDateField* tblInvoiceDueDate = nullptr;
  TBooleanField* tblInvoiceIsQuote = nullptr;
  TAutoIncField* tblInvoiceIndex = nullptr;
  TStringField* tblInvoiceCustomerName = nullptr;
  TFloatField* tblInvoiceJobNumber = nullptr;
  TCurrencyField* tblInvoiceDiscount = nullptr;
  TCurrencyField* tblInvoiceDeposit = nullptr;
  TCurrencyField* tblInvoiceShipping = nullptr;
  // tblItems
  TAutoIncField* tblItemsIndex = nullptr;
  TIntegerField* tblItemsInvoice = nullptr;
  TStringField* tblItemsItem = nullptr;
  TMemoField* tblItemsDescription = nullptr;
  TFloatField* tblItemsQuantity = nullptr;
  TCurrencyField* tblItemsPrice = nullptr;
  TBooleanField* tblItemsTax = nullptr;
  TCurrencyField* tblItemsSubTotal = nullptr;
  // tblServices
  TStringField* tblServicesNumber = nullptr;
  TStringField* tblServicesDescription = nullptr;
  TCurrencyField* tblServicesPrice = nullptr;
  TBooleanField* tblServicesTax = nullptr;
  TAutoIncField* tblServicesIndex = nullptr;
  // tblProducts
  TStringField* tblProductsNumber = nullptr;
  TStringField* tblProductsDescription = nullptr;
  TCurrencyField* tblProductsPrice = nullptr;
  TBooleanField* tblProductsTax = nullptr;
  TFloatField* tblProductsInStock = nullptr;
  TAutoIncField* tblProductsIndex = nullptr;
  // tblSchedule
  TDateField* tblScheduleSchedDate = nullptr;
  TStringField* tblScheduleDescription = nullptr;
  TBooleanField* tblScheduleAlarm = nullptr;
  TBooleanField* tblScheduleDone = nullptr;
  TAutoIncField* tblScheduleIndex = nullptr;
  // tblSettings
  TStringField* tblSettingsSettingName = nullptr;
  TStringField* tblSettingsSettingValueStr = nullptr;
  TFloatField* tblSettingsSetingValueFlt = nullptr;
  TAutoIncField* tblSettingsIndex = nullptr;
  // qryPayments
  TIntegerField* qryPaymentsNumber = nullptr;
  TIntegerField* qryPaymentsCustomer = nullptr;
  TIntegerField* qryPaymentsJob = nullptr;
  TDateField* qryPaymentsInvoiceDate = nullptr;
  TStringField* qryPaymentsMonth = nullptr;
  TStringField* qryPaymentsJobType = nullptr;
  TCurrencyField* qryPaymentsTotal = nullptr;
  TCurrencyField* qryPaymentsTAX = nullptr;
  TCurrencyField* qryPaymentsTotalDue = nullptr;
  TCurrencyField* qryPaymentsPaid = nullptr;
  TDateField* qryPaymentsPayDate = nullptr;
  TStringField* qryPaymentsPayType = nullptr;
  TStringField* qryPaymentsPayInfo = nullptr;
  TCurrencyField* qryPaymentsBalance = nullptr;
  TBooleanField* qryPaymentsPrintBatch = nullptr;
  TStringField* qryPaymentsNote = nullptr;
  TBooleanField* qryPaymentsOpen = nullptr;
  TStringField* qryPaymentsOrderNumber = nullptr;
  TDateField* qryPaymentsDueDate = nullptr;
  TBooleanField* qryPaymentsIsQuote = nullptr;
  TAutoIncField* qryPaymentsIndex = nullptr;
  TStringField* qryPaymentsCustomerName = nullptr;
  TIntegerField* qryPaymentsJobNumber = nullptr;

 private:
  void CreateComponents();
  void CreateFields();
  void AttachRules();
  void SplashProgress(double percentDone);

  // A missing database file: asks what to make (true when one was made).
  bool OfferNewBooks(const std::string& file);

  TDataLoadView* view_ = nullptr;
  TReminderView* reminderView_ = nullptr;
  // The schedule entries (by "Index") the reminder list showed last.
  std::vector<int> dueReminderIds_;
  QStringList ReminderLines(std::vector<int>* ids);
  TNewBooksMaker newBooksMaker_;
  std::unique_ptr<TUpdateCheck> updateCheck_;
  int loadWaitMs_ = kLoadWaitMs;
  std::string appDir_;
  // The database whose open marker this module made in a finished LoadData; empty otherwise.
  std::string openMarker_;
  void ReleaseOpenMarker();
};

}  // namespace ll
