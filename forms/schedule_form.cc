/*
 * Builds the Job Schedule dialog as an empty 640×420 window with its caption.
 */
#include "forms/schedule_form.h"

namespace ll {

TfrmSchedule::TfrmSchedule(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSchedule"));
  setWindowTitle(QStringLiteral("Job Schedule"));
  resize(640, 420);
}

}  // namespace ll
