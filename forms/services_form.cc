/*
 * Builds the Services dialog as an empty 640×420 window with its caption.
 */
#include "forms/services_form.h"

namespace ll {

TfrmServices::TfrmServices(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmServices"));
  setWindowTitle(QStringLiteral("Services"));
  resize(640, 420);
}

}  // namespace ll
