// TfrmProducts: the product picker of the invoice editor. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmProducts : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProducts(QWidget* parent = nullptr);
};

}  // namespace ll
