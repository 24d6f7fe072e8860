// TfrmServices: the service picker of the invoice editor. Created once at start-up and kept until the program ends; for now
// an empty window with its caption.
#pragma once

#include <QDialog>

namespace ll {

class TfrmServices : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmServices(QWidget* parent = nullptr);
};

}  // namespace ll
