// TfrmView: the invoice view and print window. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmView : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmView(QWidget* parent = nullptr);
};

}  // namespace ll
