// TfrmDateSelect: the period selection of the reports. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmDateSelect : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDateSelect(QWidget* parent = nullptr);
};

}  // namespace ll
