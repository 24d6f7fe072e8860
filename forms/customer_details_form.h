// TfrmCustomerDetails: the customer details window (opened modally from the customer page). Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmCustomerDetails : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCustomerDetails(QWidget* parent = nullptr);
};

}  // namespace ll
