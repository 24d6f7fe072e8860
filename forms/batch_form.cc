/*
 * Gives the batch print window its object name, caption and starting size, with no controls.
 */
#include "forms/batch_form.h"

namespace ll {

TfrmBatch::TfrmBatch(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBatch"));
  setWindowTitle(QStringLiteral("Batch Print Invoices"));
  resize(640, 420);
}

}  // namespace ll
