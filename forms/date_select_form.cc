/*
 * Constructs the empty "Select Dates" dialog, naming it and giving it a 640 by 420 starting size.
 */
#include "forms/date_select_form.h"

namespace ll {

TfrmDateSelect::TfrmDateSelect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDateSelect"));
  setWindowTitle(QStringLiteral("Select Dates"));
  resize(640, 420);
}

}  // namespace ll
