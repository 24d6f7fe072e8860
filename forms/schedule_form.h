// TfrmSchedule: the job schedule window. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmSchedule : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSchedule(QWidget* parent = nullptr);
};

}  // namespace ll
