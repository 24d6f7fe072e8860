// TfrmSearch: the invoice search window. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmSearch : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSearch(QWidget* parent = nullptr);
};

}  // namespace ll
