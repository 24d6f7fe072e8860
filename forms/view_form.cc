/*
 * A plain dialog with the invoice view window's name, caption and size.
 */
#include "forms/view_form.h"

namespace ll {

TfrmView::TfrmView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmView"));
  setWindowTitle(QStringLiteral("View/Print Invoices"));
  resize(640, 420);
}

}  // namespace ll
