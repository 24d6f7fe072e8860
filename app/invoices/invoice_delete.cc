/*
 * Checks the current invoice for payments, and deletes its lines and then the invoice with the
 * lines table linked to the invoice table.
 */
#include "app/invoices/invoice_delete.h"

#include "app/data_module.h"
#include "app/navigation/table_setups.h"

namespace ll {

bool HasPayments(TDataModule1& dm) {
  return !dm.tblInvoicePaid->IsNull() && dm.tblInvoicePaid->AsCurrency() != Currency();
}

int DeleteInvoiceWithLines(TDataModule1& dm) {
  TTarnTable* items = dm.tblItems;
  TTarnTable* invoice = dm.tblInvoice;
  invoice->CheckBrowseMode();
  items->CheckBrowseMode();
  // Linking the lines to the invoice limits IsEmpty and First to this invoice's lines.
  if (items->MasterSource() != dm.dsInvoice) UseItemsOfInvoiceSetup(dm);
  int number = dm.tblInvoiceNumber->AsInteger();
  int deleted = 0;
  while (!items->IsEmpty()) {
    items->First();
    items->Delete();
    ++deleted;
    // The recomputation posts the invoice; it must still be the one being deleted.
    if (dm.tblInvoiceNumber->AsInteger() != number) {
      invoice->Locate("Number", TVariant(number), 0);
    }
  }
  invoice->Delete();
  return deleted;
}

}  // namespace ll
