#include "app/invoices/stored_records.h"

#include "app/data_module.h"

namespace ll {
namespace {

Currency MoneyOf(TField* field) { return field->IsNull() ? Currency() : field->AsCurrency(); }

TTarnTable& Opened(TTarnTable* table) {
  if (table->Filtered()) table->SetFiltered(false);
  if (!table->Active()) table->Open();
  return *table;
}

}  // namespace

TTarnTable& StoredInvoices(TDataModule1& dm) {
  TTarnTable& t = Opened(dm.tblInvoiceStored);
  t.CancelRange();  // the one-invoice range FindStoredInvoice leaves
  return t;
}

TTarnTable& StoredItems(TDataModule1& dm) { return Opened(dm.tblItemsStored); }

std::optional<int> HighestInvoiceNumber(TDataModule1& dm) {
  TTarnTable& t = StoredInvoices(dm);
  // InvoiceIndex orders by Number, so the last record has the highest.
  t.Last();
  if (t.IsEmpty()) return std::nullopt;
  return t.FieldByName("Number")->AsInteger();
}

bool FindStoredInvoice(TDataModule1& dm, int number) {
  // A range on InvoiceIndex (Number) seeks through the index; it stays until the next caller
  // wants the whole table, so the cursor keeps only this invoice in view and stays cheap to
  // bring up to date after the next write. Locate would scan every invoice each time.
  TTarnTable& t = Opened(dm.tblInvoiceStored);
  t.SetRange({TVariant(number)}, {TVariant(number)});
  t.First();
  return !t.IsEmpty();
}

int StoredLineCount(TDataModule1& dm, int number) {
  TTarnTable& t = StoredItems(dm);
  t.SetRange({TVariant(number)}, {TVariant(number)});
  int count = t.RecordCount();
  t.CancelRange();
  return count;
}

int DeleteStoredLines(TDataModule1& dm, int number) {
  TTarnTable& t = StoredItems(dm);
  t.SetRange({TVariant(number)}, {TVariant(number)});
  int deleted = 0;
  try {
    while (!t.IsEmpty()) {
      t.First();
      t.Delete();
      ++deleted;
    }
  } catch (...) {
    t.CancelRange();
    throw;
  }
  t.CancelRange();
  return deleted;
}

std::optional<TStoredPayment> StoredPaymentOf(TDataModule1& dm, int number) {
  if (!FindStoredInvoice(dm, number)) return std::nullopt;
  TTarnTable& t = *dm.tblInvoiceStored;
  TStoredPayment p;
  p.totalDue = MoneyOf(t.FieldByName("TotalDue"));
  p.paid = MoneyOf(t.FieldByName("Paid"));
  TField* open = t.FieldByName("Open");
  p.open = !open->IsNull() && open->AsBoolean();
  return p;
}

}  // namespace ll
