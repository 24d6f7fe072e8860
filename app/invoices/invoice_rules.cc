// The rules the data module runs when invoice lines and invoices change: the line amount, the
// recomputation of the invoice's amounts after a line is stored or deleted, and the guards that
// keep an invoice from being stored without a customer, deleted while it has lines, or stored
// under a number another invoice has.
#include <QString>

#include "app/data_module.h"
#include "app/invoices/invoice_arithmetic.h"
#include "app/invoices/invoice_messages.h"
#include "app/invoices/stored_records.h"
#include "app/tax_settings.h"
#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

std::optional<Currency> OptionalCurrency(const TField* field) {
  if (field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

// Shows `text` as a warning with an OK button and cancels the operation silently.
[[noreturn]] void Refuse(const char* text, TMsgDlgType type) {
  Dialogs().MessageDlg(QString::fromLatin1(text), type, mbOK);
  throw EAbort();
}

}  // namespace

bool IsKeyViolation(const EDatabaseError& error) {
  return std::string_view(error.what()).find("key violation") != std::string_view::npos;
}

void TDataModule1::tblItemsCalcFields(TDataSet*) {
  std::optional<double> quantity;
  if (!tblItemsQuantity->IsNull()) quantity = tblItemsQuantity->AsFloat();
  std::optional<Currency> subTotal = LineSubTotal(OptionalCurrency(tblItemsPrice), quantity);
  if (subTotal) tblItemsSubTotal->SetAsCurrency(*subTotal);
  else tblItemsSubTotal->Clear();
}

void TDataModule1::tblItemsBeforePost(TDataSet*) {
  if (tblItemsTax->IsNull() || !tblItemsTax->AsBoolean()) tblItemsTax->SetAsBoolean(false);
}

void TDataModule1::tblItemsAfterPost(TDataSet*) {
  if (Loading) return;
  // The walk moves the shared Items cursor; the controls that show it wait until it is done,
  // also when the invoice's save below is refused.
  tblItems->DisableControls();
  struct Enable {
    TTarnTable* table;
    ~Enable() { table->EnableControls(); }
  } enable{tblItems};

  std::vector<TLineAmount> lines;
  tblItems->First();
  while (!tblItems->Eof()) {
    lines.push_back({OptionalCurrency(tblItemsSubTotal),
                     !tblItemsTax->IsNull() && tblItemsTax->AsBoolean()});
    tblItems->Next();
  }
  TInvoiceTotals totals = ComputeInvoiceTotals(lines, TTaxSettings{TaxRate(), TaxInclusive()});

  tblInvoice->Edit();
  tblInvoiceTotal->SetAsCurrency(totals.total);
  tblInvoiceTax->SetAsCurrency(totals.tax);
  tblInvoiceTotalDue->SetAsCurrency(totals.totalDue);
  Currency paid = tblInvoicePaid->IsNull() ? Currency() : tblInvoicePaid->AsCurrency();
  tblInvoiceBalance->SetAsCurrency(InvoiceBalance(totals.totalDue, paid));
  tblInvoice->Post();
}

void TDataModule1::tblInvoiceBeforePost(TDataSet*) {
  int customer = tblInvoiceCustomer->IsNull() ? 0 : tblInvoiceCustomer->AsInteger();
  if (customer < 1) Refuse(kSelectCustomerMessage, TMsgDlgType::mtCustom);
  if (tblInvoice->State() == dsEdit) KeepStoredPayment();
  // An invoice that owes money again (a line added after it was paid off) is open again, so it
  // returns to the payments list instead of staying closed with a balance.
  bool isQuote = !tblInvoiceIsQuote->IsNull() && tblInvoiceIsQuote->AsBoolean();
  bool open = !tblInvoiceOpen->IsNull() && tblInvoiceOpen->AsBoolean();
  if (!isQuote && !open && !tblInvoiceBalance->IsNull() &&
      tblInvoiceBalance->AsCurrency() != Currency()) {
    tblInvoiceOpen->SetAsBoolean(true);
  }
}

void TDataModule1::KeepStoredPayment() {
  // The record was read when its edit began; a payment entered since through the payments list
  // changed the stored payment fields. Those this edit did not touch take the stored values, so
  // saving the invoice (or a line of it) never writes a payment back out.
  // Found by its stored Number through the index (a scan by "Index" would read every invoice),
  // and checked to be the same record.
  TVariant number = tblInvoiceNumber->OldValue();
  if (number.IsNullOrEmpty() || !FindStoredInvoice(*this, number.AsInteger())) return;
  TTarnTable& stored = *tblInvoiceStored;
  if (!(stored.FieldByName("Index")->Value() == tblInvoiceIndex->OldValue())) return;
  bool paidChanged = false;
  for (TField* field : {static_cast<TField*>(tblInvoicePaid), static_cast<TField*>(tblInvoicePayDate),
                        static_cast<TField*>(tblInvoicePayType), static_cast<TField*>(tblInvoicePayInfo),
                        static_cast<TField*>(tblInvoiceOpen)}) {
    TVariant old = field->OldValue();
    TVariant now = stored.FieldByName(field->FieldName())->Value();
    if (now == old || !(field->Value() == old)) continue;
    field->SetValue(now);
    if (field == tblInvoicePaid) paidChanged = true;
  }
  if (paidChanged) {
    Currency totalDue = tblInvoiceTotalDue->IsNull() ? Currency() : tblInvoiceTotalDue->AsCurrency();
    Currency paid = tblInvoicePaid->IsNull() ? Currency() : tblInvoicePaid->AsCurrency();
    tblInvoiceBalance->SetAsCurrency(InvoiceBalance(totalDue, paid));
  }
}

void TDataModule1::tblInvoiceBeforeDelete(TDataSet*) {
  // The lines table follows the current invoice, so it holds exactly this invoice's lines.
  if (tblItems->Active() && !tblItems->IsEmpty()) {
    Refuse(kInvoiceHasItemsMessage, TMsgDlgType::mtWarning);
  }
}

void TDataModule1::tblInvoicePostError(TDataSet*, EDatabaseError& error, TDataAction& action) {
  if (IsKeyViolation(error)) {
    Dialogs().MessageBoxWithCaption(QString::fromLatin1(kInvoiceNumberErrorMessage),
                                    QString::fromLatin1(kInvoiceNumberErrorCaption),
                                    TMsgDlgType::mtCustom, mbOK);
  }
  action = daAbort;
}

}  // namespace ll
