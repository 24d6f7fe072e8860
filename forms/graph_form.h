// TfrmGraph: the sales chart window. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmGraph : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmGraph(QWidget* parent = nullptr);
};

}  // namespace ll
