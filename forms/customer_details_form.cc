/*
 * Gives the customer details window its object name, caption and starting size; it has no
 * controls.
 */
#include "forms/customer_details_form.h"

namespace ll {

TfrmCustomerDetails::TfrmCustomerDetails(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCustomerDetails"));
  setWindowTitle(QStringLiteral("Customer Details"));
  resize(640, 420);
}

}  // namespace ll
