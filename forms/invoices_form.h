// TfrmInvoices: the invoice editor. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmInvoices : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmInvoices(QWidget* parent = nullptr);
};

}  // namespace ll
