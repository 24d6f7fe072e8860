/*
 * Constructs the empty "Sales Chart" dialog, naming it and giving it a 640 by 420 starting size.
 */
#include "forms/graph_form.h"

namespace ll {

TfrmGraph::TfrmGraph(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGraph"));
  setWindowTitle(QStringLiteral("Sales Chart"));
  resize(640, 420);
}

}  // namespace ll
