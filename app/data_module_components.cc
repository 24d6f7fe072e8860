// The data module's components and field objects, as the business schema lays them out.
#include "app/data_module.h"

namespace ll {
namespace {

// Creates a field owned by `owner` with its component name and field name, and attaches it to
// `dataSet` only after those are set. The size is set only when `size` is positive: string fields
// pass their length, and every other kind passes 0 and keeps its class's own size.
template <class F>
F* MakeField(TComponent* owner, TDataSet* dataSet, const char* name, const char* fieldName,
             int size) {
  auto* field = new F(owner);
  field->SetName(name);
  field->SetFieldName(fieldName);
  if (size > 0) field->SetSize(size);
  field->SetDataSet(dataSet);
  return field;
}

// A lookup: the value of `resultField` in the `lookup` record whose `lookupKey` equals this
// dataset's `key`.
void MakeLookup(TField* field, TDataSet* lookup, const char* key, const char* lookupKey,
                const char* resultField) {
  // Turns an already-attached field into a lookup. The lookup dataset must already exist; both
  // lookup datasets used here are made in CreateComponents. For example, an invoice whose Customer
  // is 7 shows, in CustomerName, the Name of the Customers record whose Index is 7.
  field->SetFieldKind(fkLookup);
  field->SetLookupDataSet(lookup);
  field->SetKeyFields(key);
  field->SetLookupKeyFields(lookupKey);
  field->SetLookupResultField(resultField);
}

// Every table gets the database name and the "Default" session that CreateComponents also gives
// TarnDatabase, so they all refer to that one database component. Automatic indexes and the record
// cache are turned on, and BDE-like filtering is turned off, for each table alike.
TTarnTable* MakeTable(TComponent* owner, const char* name, const char* tableName,
                      const char* indexName) {
  auto* table = new TTarnTable(owner);
  table->SetName(name);
  table->SetDatabaseName(TDataModule1::kDatabaseName);
  table->SetSessionName("Default");
  table->SetTableName(tableName);
  // An empty index name skips SetIndexName altogether; of the calls in CreateComponents, only
  // tblSettings passes one.
  if (*indexName) table->SetIndexName(indexName);
  table->SetAutoIndexes(true);
  table->SetCacheEnabled(true);
  table->SetBDELikeFilter(false);
  return table;
}

// `live` goes straight to RequestLive. Here qryTemp and qryPayments pass true and qryReports and
// qryReview pass false. Each string in `sql` becomes one line of the query text, in order.
TTarnQuery* MakeQuery(TComponent* owner, const char* name, bool live,
                      const std::vector<std::string>& sql) {
  auto* query = new TTarnQuery(owner);
  query->SetName(name);
  query->SetDatabaseName(TDataModule1::kDatabaseName);
  query->SetSessionName("Default");
  query->SetRequestLive(live);
  query->SQL().Assign(sql);
  return query;
}

// Binds a new data source to `dataSet`. The dataset must already exist, because a null pointer
// here would leave the source empty.
TDataSource* MakeSource(TComponent* owner, const char* name, TDataSet* dataSet) {
  auto* source = new TDataSource(owner);
  source->SetName(name);
  source->SetDataSet(dataSet);
  return source;
}

}  // namespace

// The order of steps matters. The database is set up first, then the tables, because the progress
// list and the data sources read the table pointers, which stay null until MakeTable fills them.
// dsInvoice must exist before tblItems takes it as its master source at the end. CreateFields
// needs every pointer made here.
void TDataModule1::CreateComponents() {
  SetName("DataModule1");
  TarnDatabase = new TTarnDatabase(this);
  TarnDatabase->SetName("TarnDatabase");
  TarnDatabase->SetDatabaseName(kDatabaseName);
  TarnDatabase->SetSessionName("Default");
  TarnDatabase->SetHandleShared(true);
  TarnDatabase->SetInMemory(false);
  // The password comes from kDatabasePassword, so a change to that constant changes the password
  // used to open every table.
  TarnDatabase->SetPassword(kDatabasePassword);
  // The lambda captures `this`, so the handler runs on this module for as long as TarnDatabase,
  // which the module owns, exists.
  TarnDatabase->OnProgress = [this](TComponent* sender, double percent, TzqProgressProcess process,
                                    bool& cancel) {
    TarnDatabaseProgress(sender, percent, process, cancel);
  };

  tblCustomers = MakeTable(this, "tblCustomers", "Customers", "CustomerIndex");
  tblJobs = MakeTable(this, "tblJobs", "Jobs", "Job2Customer");
  tblInvoice = MakeTable(this, "tblInvoice", "Invoice", "InvoiceIndex");
  tblItems = MakeTable(this, "tblItems", "Items", "Item2Invoice");
  tblServices = MakeTable(this, "tblServices", "Services", "ServiceIndex");
  tblProducts = MakeTable(this, "tblProducts", "Products", "ProductIndex");
  tblSchedule = MakeTable(this, "tblSchedule", "Schedule", "DateIndex");
  tblSettings = MakeTable(this, "tblSettings", "Setting", "");
  // These two use the same tables and indexes as tblInvoice and tblItems, but they are separate
  // components. They get no data source and no progress handler. tblItemsStored also gets no
  // master source, so it reaches the lines of every invoice rather than only those of the invoice
  // that tblInvoice shows.
  tblInvoiceStored = MakeTable(this, "tblInvoiceStored", "Invoice", "InvoiceIndex");
  tblItemsStored = MakeTable(this, "tblItemsStored", "Items", "Item2Invoice");

  using Handler = void (TDataModule1::*)(TTarnDataset*, double, TzqProgressProcess);
  // This table lists one progress handler for each table. tblSettings is routed to
  // tblScheduleProgress. The two stored cursors are left out, so they get no OnProgress handler.
  const std::pair<TTarnTable*, Handler> progress[] = {
      {tblInvoice, &TDataModule1::tblInvoiceProgress},
      {tblItems, &TDataModule1::tblItemsProgress},
      {tblCustomers, &TDataModule1::tblCustomersProgress},
      {tblJobs, &TDataModule1::tblJobsProgress},
      {tblServices, &TDataModule1::tblServicesProgress},
      {tblProducts, &TDataModule1::tblProductsProgress},
      {tblSchedule, &TDataModule1::tblScheduleProgress},
      {tblSettings, &TDataModule1::tblScheduleProgress},  // the Setting table shares it
  };
  // Each lambda copies its own member-function pointer, so each table calls its own handler even
  // after the loop variable has moved on.
  for (const auto& [table, handler] : progress) {
    table->OnProgress = [this, handler](TTarnDataset* sender, double percent,
                                        TzqProgressProcess process) {
      (this->*handler)(sender, percent, process);
    };
  }

  // qryReports is a read-only query over every invoice.
  qryReports = MakeQuery(this, "qryReports", false, {"SELECT * FROM INVOICE"});
  // qryReview lists the open invoices, ordered by Number, together with their customer and job
  // columns. The INNER JOIN drops an invoice whose Customer matches no customer's "INDEX". The
  // LEFT JOIN keeps an invoice whose Job matches no job, with the job columns empty. INDEX and
  // Open are written in double quotes so that they are read as column names.
  qryReview = MakeQuery(this, "qryReview", false,
                        {"SELECT * FROM INVOICE", "INNER JOIN CUSTOMERS",
                         "ON (CUSTOMERS.\"INDEX\" = INVOICE.CUSTOMER) ", "LEFT JOIN JOBS",
                         "ON (JOBS.\"INDEX\" = INVOICE.JOB)", "WHERE (INVOICE.\"Open\" = True)",
                         "ORDER BY INVOICE.NUMBER"});
  // qryTemp is live, so its result can be edited, unlike qryReports, which has the same text.
  qryTemp = MakeQuery(this, "qryTemp", true, {"SELECT * FROM INVOICE"});
  // qryPayments gives an editable list of the open invoices that are not quotes, in Number order.
  // Its fixed field objects and its two lookups are set up at the end of CreateFields.
  qryPayments = MakeQuery(this, "qryPayments", true,
                          {"SELECT * FROM INVOICE",
                           "WHERE (INVOICE.\"Open\" = True) AND (INVOICE.\"IsQuote\" = False)",
                           "ORDER BY INVOICE.NUMBER"});

  // Each of the seven tables that the windows use gets a source, and so do three of the queries.
  // qryTemp, tblSettings and the two stored cursors get none.
  dsCustomers = MakeSource(this, "dsCustomers", tblCustomers);
  dsJobs = MakeSource(this, "dsJobs", tblJobs);
  dsInvoice = MakeSource(this, "dsInvoice", tblInvoice);
  dsItems = MakeSource(this, "dsItems", tblItems);
  dsServices = MakeSource(this, "dsServices", tblServices);
  dsProducts = MakeSource(this, "dsProducts", tblProducts);
  dsSchedule = MakeSource(this, "dsSchedule", tblSchedule);
  dsReports = MakeSource(this, "dsReports", qryReports);
  dsReview = MakeSource(this, "dsReview", qryReview);
  dsPayments = MakeSource(this, "dsPayments", qryPayments);

  // The lines of the current invoice (a new line takes Invoice = the invoice's Number).
  tblItems->SetMasterSource(dsInvoice);
  // Master and detail are matched through tblItems' current index, Item2Invoice. For example,
  // while tblInvoice sits on the invoice with Number 1042, tblItems shows only the lines keyed
  // 1042, and moving tblInvoice to another record changes which lines it shows.
  tblItems->SetMasterFields("Number");
}

// This must run after CreateComponents, because each call passes a dataset pointer that only
// CreateComponents fills, and the lookups need tblCustomers and tblJobs to exist. Each string
// length given here becomes that field's size.
void TDataModule1::CreateFields() {
  // tblCustomers
  tblCustomersName = MakeField<TStringField>(this, tblCustomers, "tblCustomersName", "Name", 64);
  tblCustomersAddress = MakeField<TStringField>(this, tblCustomers, "tblCustomersAddress", "Address", 32);
  tblCustomersSuburb = MakeField<TStringField>(this, tblCustomers, "tblCustomersSuburb", "Suburb", 32);
  tblCustomersState = MakeField<TStringField>(this, tblCustomers, "tblCustomersState", "State", 5);
  tblCustomersPost = MakeField<TStringField>(this, tblCustomers, "tblCustomersPost", "Post", 12);
  tblCustomersContact = MakeField<TStringField>(this, tblCustomers, "tblCustomersContact", "Contact", 64);
  tblCustomersPhone = MakeField<TStringField>(this, tblCustomers, "tblCustomersPhone", "Phone", 32);
  tblCustomersFax = MakeField<TStringField>(this, tblCustomers, "tblCustomersFax", "Fax", 32);
  tblCustomersEmail = MakeField<TStringField>(this, tblCustomers, "tblCustomersEmail", "Email", 64);
  tblCustomersIndex = MakeField<TAutoIncField>(this, tblCustomers, "tblCustomersIndex", "Index", 0);
  tblCustomersBillTo = MakeField<TStringField>(this, tblCustomers, "tblCustomersBillTo", "BillTo", 64);
  tblCustomersBillAddress = MakeField<TStringField>(this, tblCustomers, "tblCustomersBillAddress", "BillAddress", 32);
  tblCustomersBillSuburb = MakeField<TStringField>(this, tblCustomers, "tblCustomersBillSuburb", "BillSuburb", 32);
  tblCustomersBillState = MakeField<TStringField>(this, tblCustomers, "tblCustomersBillState", "BillState", 5);
  tblCustomersBillPost = MakeField<TStringField>(this, tblCustomers, "tblCustomersBillPost", "BillPost", 12);
  tblCustomersABN = MakeField<TStringField>(this, tblCustomers, "tblCustomersABN", "ABN", 32);
  // tblJobs
  tblJobsJobNumber = MakeField<TFloatField>(this, tblJobs, "tblJobsJobNumber", "JobNumber", 0);
  tblJobsCustomer = MakeField<TIntegerField>(this, tblJobs, "tblJobsCustomer", "Customer", 0);
  // A required field refuses a post while it is empty, so a job cannot be saved without a
  // customer.
  tblJobsCustomer->SetRequired(true);
  tblJobsDetail = MakeField<TStringField>(this, tblJobs, "tblJobsDetail", "Detail", 64);
  tblJobsAddress = MakeField<TStringField>(this, tblJobs, "tblJobsAddress", "Address", 32);
  tblJobsSuburb = MakeField<TStringField>(this, tblJobs, "tblJobsSuburb", "Suburb", 32);
  tblJobsState = MakeField<TStringField>(this, tblJobs, "tblJobsState", "State", 5);
  tblJobsPost = MakeField<TStringField>(this, tblJobs, "tblJobsPost", "Post", 12);
  tblJobsIndex = MakeField<TAutoIncField>(this, tblJobs, "tblJobsIndex", "Index", 0);
  // tblInvoice
  tblInvoiceNumber = MakeField<TIntegerField>(this, tblInvoice, "tblInvoiceNumber", "Number", 0);
  // An invoice cannot be saved without both a Number and a Customer. The Customer check comes
  // before the CustomerName lookup is ever used.
  tblInvoiceNumber->SetRequired(true);
  tblInvoiceCustomer = MakeField<TIntegerField>(this, tblInvoice, "tblInvoiceCustomer", "Customer", 0);
  tblInvoiceCustomer->SetRequired(true);
  tblInvoiceJob = MakeField<TIntegerField>(this, tblInvoice, "tblInvoiceJob", "Job", 0);
  tblInvoiceInvoiceDate = MakeField<TDateField>(this, tblInvoice, "tblInvoiceInvoiceDate", "InvoiceDate", 0);
  // The invoice's dates show in the short date format the user chose, as every other date of the
  // program does (a fixed month-first format read 13/12 as the 12th of a 13th month to some).
  tblInvoiceMonth = MakeField<TStringField>(this, tblInvoice, "tblInvoiceMonth", "Month", 10);
  tblInvoiceJobType = MakeField<TStringField>(this, tblInvoice, "tblInvoiceJobType", "JobType", 10);
  tblInvoiceTotal = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceTotal", "Total", 0);
  tblInvoiceTax = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceTax", "Tax", 0);
  tblInvoiceTotalDue = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceTotalDue", "TotalDue", 0);
  tblInvoicePaid = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoicePaid", "Paid", 0);
  tblInvoicePayDate = MakeField<TDateField>(this, tblInvoice, "tblInvoicePayDate", "PayDate", 0);
  tblInvoicePayType = MakeField<TStringField>(this, tblInvoice, "tblInvoicePayType", "PayType", 10);
  tblInvoicePayInfo = MakeField<TStringField>(this, tblInvoice, "tblInvoicePayInfo", "PayInfo", 20);
  tblInvoiceBalance = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceBalance", "Balance", 0);
  tblInvoicePrintBatch = MakeField<TBooleanField>(this, tblInvoice, "tblInvoicePrintBatch", "PrintBatch", 0);
  tblInvoiceNote = MakeField<TStringField>(this, tblInvoice, "tblInvoiceNote", "Note", 64);
  tblInvoiceOpen = MakeField<TBooleanField>(this, tblInvoice, "tblInvoiceOpen", "Open", 0);
  tblInvoiceOrderNumber = MakeField<TStringField>(this, tblInvoice, "tblInvoiceOrderNumber", "OrderNumber", 16);
  tblInvoiceDueDate = MakeField<TDateField>(this, tblInvoice, "tblInvoiceDueDate", "DueDate", 0);
  tblInvoiceIsQuote = MakeField<TBooleanField>(this, tblInvoice, "tblInvoiceIsQuote", "IsQuote", 0);
  tblInvoiceIndex = MakeField<TAutoIncField>(this, tblInvoice, "tblInvoiceIndex", "Index", 0);
  tblInvoiceCustomerName = MakeField<TStringField>(this, tblInvoice, "tblInvoiceCustomerName", "CustomerName", 64);
  // This lookup reads the shared tblCustomers cursor, so the lookup can only find a name when that
  // table is open.
  MakeLookup(tblInvoiceCustomerName, tblCustomers, "Customer", "Index", "Name");
  tblInvoiceJobNumber = MakeField<TFloatField>(this, tblInvoice, "tblInvoiceJobNumber", "JobNumber", 0);
  // This works the same way, reading Jobs.JobNumber through the shared tblJobs cursor. An invoice
  // whose Job matches no job's Index shows this field empty.
  MakeLookup(tblInvoiceJobNumber, tblJobs, "Job", "Index", "JobNumber");
  tblInvoiceDiscount = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceDiscount", "Discount", 0);
  tblInvoiceDeposit = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceDeposit", "Deposit", 0);
  tblInvoiceShipping = MakeField<TCurrencyField>(this, tblInvoice, "tblInvoiceShipping", "Shipping", 0);
  // tblItems
  tblItemsIndex = MakeField<TAutoIncField>(this, tblItems, "tblItemsIndex", "Index", 0);
  tblItemsInvoice = MakeField<TIntegerField>(this, tblItems, "tblItemsInvoice", "Invoice", 0);
  // New lines get this field from the master link (see the comment above SetMasterSource). Because
  // it is required, a line cannot be posted while its Invoice is empty.
  tblItemsInvoice->SetRequired(true);
  tblItemsItem = MakeField<TStringField>(this, tblItems, "tblItemsItem", "Item", 5);
  tblItemsDescription = MakeField<TMemoField>(this, tblItems, "tblItemsDescription", "Description", 0);
  tblItemsQuantity = MakeField<TFloatField>(this, tblItems, "tblItemsQuantity", "Quantity", 0);
  tblItemsPrice = MakeField<TCurrencyField>(this, tblItems, "tblItemsPrice", "Price", 0);
  tblItemsTax = MakeField<TBooleanField>(this, tblItems, "tblItemsTax", "Tax", 0);
  tblItemsSubTotal = MakeField<TCurrencyField>(this, tblItems, "tblItemsSubTotal", "SubTotal", 0);
  // This field is switched to calculated after it is attached. It stores nothing in the Items
  // table, and its value exists only once the dataset computes its calculated fields for each
  // record.
  tblItemsSubTotal->SetFieldKind(fkCalculated);
  // tblServices
  tblServicesNumber = MakeField<TStringField>(this, tblServices, "tblServicesNumber", "Number", 5);
  tblServicesDescription = MakeField<TStringField>(this, tblServices, "tblServicesDescription", "Description", 512);
  tblServicesPrice = MakeField<TCurrencyField>(this, tblServices, "tblServicesPrice", "Price", 0);
  tblServicesTax = MakeField<TBooleanField>(this, tblServices, "tblServicesTax", "Tax", 0);
  tblServicesIndex = MakeField<TAutoIncField>(this, tblServices, "tblServicesIndex", "Index", 0);
  // tblProducts
  tblProductsNumber = MakeField<TStringField>(this, tblProducts, "tblProductsNumber", "Number", 5);
  tblProductsDescription = MakeField<TStringField>(this, tblProducts, "tblProductsDescription", "Description", 128);
  tblProductsPrice = MakeField<TCurrencyField>(this, tblProducts, "tblProductsPrice", "Price", 0);
  tblProductsTax = MakeField<TBooleanField>(this, tblProducts, "tblProductsTax", "Tax", 0);
  tblProductsInStock = MakeField<TFloatField>(this, tblProducts, "tblProductsInStock", "InStock", 0);
  tblProductsIndex = MakeField<TAutoIncField>(this, tblProducts, "tblProductsIndex", "Index", 0);
  // tblSchedule
  tblScheduleSchedDate = MakeField<TDateField>(this, tblSchedule, "tblScheduleSchedDate", "SchedDate", 0);
  tblScheduleDescription = MakeField<TStringField>(this, tblSchedule, "tblScheduleDescription", "Description", 256);
  tblScheduleAlarm = MakeField<TBooleanField>(this, tblSchedule, "tblScheduleAlarm", "Alarm", 0);
  tblScheduleDone = MakeField<TBooleanField>(this, tblSchedule, "tblScheduleDone", "Done", 0);
  tblScheduleIndex = MakeField<TAutoIncField>(this, tblSchedule, "tblScheduleIndex", "Index", 0);
  // tblSettings
  tblSettingsSettingName = MakeField<TStringField>(this, tblSettings, "tblSettingsSettingName", "SettingName", 25);
  tblSettingsSettingValueStr = MakeField<TStringField>(this, tblSettings, "tblSettingsSettingValueStr", "SettingValueStr", 128);
  tblSettingsSetingValueFlt = MakeField<TFloatField>(this, tblSettings, "tblSettingsSetingValueFlt", "SetingValueFlt", 0);
  tblSettingsIndex = MakeField<TAutoIncField>(this, tblSettings, "tblSettingsIndex", "Index", 0);
  // qryPayments
  qryPaymentsNumber = MakeField<TIntegerField>(this, qryPayments, "qryPaymentsNumber", "Number", 0);
  qryPaymentsCustomer = MakeField<TIntegerField>(this, qryPayments, "qryPaymentsCustomer", "Customer", 0);
  // Like tblInvoiceCustomer, this field refuses a post through the editable qryPayments while
  // Customer is empty.
  qryPaymentsCustomer->SetRequired(true);
  qryPaymentsJob = MakeField<TIntegerField>(this, qryPayments, "qryPaymentsJob", "Job", 0);
  qryPaymentsInvoiceDate = MakeField<TDateField>(this, qryPayments, "qryPaymentsInvoiceDate", "InvoiceDate", 0);
  qryPaymentsMonth = MakeField<TStringField>(this, qryPayments, "qryPaymentsMonth", "Month", 10);
  qryPaymentsJobType = MakeField<TStringField>(this, qryPayments, "qryPaymentsJobType", "JobType", 10);
  qryPaymentsTotal = MakeField<TCurrencyField>(this, qryPayments, "qryPaymentsTotal", "Total", 0);
  qryPaymentsTAX = MakeField<TCurrencyField>(this, qryPayments, "qryPaymentsTAX", "TAX", 0);
  qryPaymentsTotalDue = MakeField<TCurrencyField>(this, qryPayments, "qryPaymentsTotalDue", "TotalDue", 0);
  qryPaymentsPaid = MakeField<TCurrencyField>(this, qryPayments, "qryPaymentsPaid", "Paid", 0);
  qryPaymentsPayDate = MakeField<TDateField>(this, qryPayments, "qryPaymentsPayDate", "PayDate", 0);
  qryPaymentsPayType = MakeField<TStringField>(this, qryPayments, "qryPaymentsPayType", "PayType", 10);
  qryPaymentsPayInfo = MakeField<TStringField>(this, qryPayments, "qryPaymentsPayInfo", "PayInfo", 20);
  qryPaymentsBalance = MakeField<TCurrencyField>(this, qryPayments, "qryPaymentsBalance", "Balance", 0);
  qryPaymentsPrintBatch = MakeField<TBooleanField>(this, qryPayments, "qryPaymentsPrintBatch", "PrintBatch", 0);
  qryPaymentsNote = MakeField<TStringField>(this, qryPayments, "qryPaymentsNote", "Note", 64);
  qryPaymentsOpen = MakeField<TBooleanField>(this, qryPayments, "qryPaymentsOpen", "Open", 0);
  qryPaymentsOrderNumber = MakeField<TStringField>(this, qryPayments, "qryPaymentsOrderNumber", "OrderNumber", 16);
  qryPaymentsDueDate = MakeField<TDateField>(this, qryPayments, "qryPaymentsDueDate", "DueDate", 0);
  qryPaymentsIsQuote = MakeField<TBooleanField>(this, qryPayments, "qryPaymentsIsQuote", "IsQuote", 0);
  qryPaymentsIndex = MakeField<TAutoIncField>(this, qryPayments, "qryPaymentsIndex", "Index", 0);
  qryPaymentsCustomerName = MakeField<TStringField>(this, qryPayments, "qryPaymentsCustomerName", "CustomerName", 64);
  // These are the same lookups as tblInvoice's, over the same shared tblCustomers and tblJobs
  // cursors. Here, though, JobNumber is created as an integer field, while tblInvoice creates it
  // as a float field.
  MakeLookup(qryPaymentsCustomerName, tblCustomers, "Customer", "Index", "Name");
  qryPaymentsJobNumber = MakeField<TIntegerField>(this, qryPayments, "qryPaymentsJobNumber", "JobNumber", 0);
  MakeLookup(qryPaymentsJobNumber, tblJobs, "Job", "Index", "JobNumber");
}

}  // namespace ll
