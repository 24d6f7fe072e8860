// TfrmBatch: the batch printing window. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmBatch : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBatch(QWidget* parent = nullptr);
};

}  // namespace ll
