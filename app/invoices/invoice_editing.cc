/*
 * Holds the operations the invoice editor runs on the data module's invoice and line tables:
 * editing, moving to an invoice by number, adding and posting lines, saving, marking for batch
 * printing and closing. Most of them call FocusInvoice first, so they act on invoice `number` even
 * after the invoice table has moved or been filtered.
 */
#include "app/invoices/invoice_editing.h"

#include "app/data_module.h"
#include "app/invoices/invoice_arithmetic.h"
#include "app/invoices/stored_records.h"
#include "app/navigation/table_setups.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

Currency MoneyOf(TField* field) { return field->IsNull() ? Currency() : field->AsCurrency(); }

bool Editing(TDataSet* dataSet) {
  return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

}  // namespace

bool IsSettledByPayment(TDataModule1& dm) {
  Currency paid = MoneyOf(dm.tblInvoicePaid);
  // Settled means something was paid and the balance rounds to zero. For example, TotalDue 100.004
  // with Paid 100 gives a balance of 0.00, so the invoice counts as settled.
  return paid != Currency() && InvoiceBalance(MoneyOf(dm.tblInvoiceTotalDue), paid) == Currency();
}

void BeginEditInvoice(TDataModule1& dm) {
  dm.tblInvoice->Edit();
  bool isQuote = !dm.tblInvoiceIsQuote->IsNull() && dm.tblInvoiceIsQuote->AsBoolean();
  // A paid-off invoice shown and saved stays closed, out of the payments list.
  bool open = isQuote || !IsSettledByPayment(dm);
  if (dm.tblInvoiceOpen->IsNull() || dm.tblInvoiceOpen->AsBoolean() != open) {
    dm.tblInvoiceOpen->SetAsBoolean(open);
  }
  dm.tblItems->Edit();
}

bool FocusInvoice(TDataModule1& dm, int number) {
  TTarnTable* t = dm.tblInvoice;
  if (t->Active() && !dm.tblInvoiceNumber->IsNull() && dm.tblInvoiceNumber->AsInteger() == number) {
    return true;
  }
  t->CheckBrowseMode();
  if (t->Locate("Number", TVariant(number), 0)) return true;
  // A filter can hide the invoice. It is switched off and the search is retried, and the filter
  // stays off afterwards.
  if (t->Filtered()) {
    t->SetFiltered(false);
    if (t->Locate("Number", TVariant(number), 0)) return true;
  }
  return false;
}

bool ParseQuantity(const QString& text, double& quantity, QString& message) {
  if (TryStrToFloat(text.toStdString(), quantity)) return true;
  message = QString::fromLatin1(kQuantityErrorTitle) + u'\n' + text +
            QStringLiteral(" is not a Numeric Value.");
  return false;
}

void AddCatalogueLine(TDataModule1& dm, int number, const TCatalogueEntry& entry, double quantity,
                      bool product) {
  FocusInvoice(dm, number);
  // Lines of this invoice, whatever set-up another window left the lines table in.
  if (dm.tblItems->MasterSource() != dm.dsInvoice) {
    dm.tblItems->CheckBrowseMode();
    UseItemsOfInvoiceSetup(dm);
  }
  if (product) dm.tblItems->Last();
  dm.tblItems->Append();
  dm.tblItemsItem->SetAsString(entry.item.toStdString());
  dm.tblItemsDescription->SetAsString(entry.description.toStdString());
  dm.tblItemsQuantity->SetAsFloat(quantity);
  dm.tblItemsPrice->SetAsCurrency(entry.price);
  dm.tblItemsTax->SetAsBoolean(entry.taxable);
  dm.tblItems->Post();
}

bool PostPendingLine(TDataModule1& dm) {
  // Returns false when no line is being edited or inserted, so nothing is posted.
  if (!Editing(dm.tblItems)) return false;
  dm.tblItems->Post();
  return true;
}

void SaveInvoice(TDataModule1& dm, int number) {
  FocusInvoice(dm, number);
  PostPendingLine(dm);
  if (Editing(dm.tblInvoice)) dm.tblInvoice->Post();
}

void MarkForBatch(TDataModule1& dm, int number) {
  FocusInvoice(dm, number);
  dm.tblInvoice->Edit();
  dm.tblInvoicePrintBatch->SetAsBoolean(true);
  dm.tblInvoice->Post();
}

int CloseInvoiceEditing(TDataModule1& dm, int number) {
  // The line first: dropping the invoice's insert moves the invoice table, and the lines table
  // would then settle a pending line against whichever invoice became current.
  if (Editing(dm.tblItems)) dm.tblItems->Cancel();
  if (Editing(dm.tblInvoice)) dm.tblInvoice->Cancel();
  // A number below 1, or an invoice that was stored, leaves the lines alone. Otherwise the invoice
  // was never saved, so its lines are deleted and counted.
  if (number < 1 || FindStoredInvoice(dm, number)) return 0;
  return DeleteStoredLines(dm, number);
}

}  // namespace ll
