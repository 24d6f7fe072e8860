/*
 * Creates the invoice editor dialog with only its name, caption and size.
 */
#include "forms/invoices_form.h"

namespace ll {

TfrmInvoices::TfrmInvoices(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmInvoices"));
  setWindowTitle(QStringLiteral("Invoice"));
  resize(640, 420);
}

}  // namespace ll
