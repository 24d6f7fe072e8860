/*
 * Builds the Products dialog: object name, caption and a 640×420 size.
 */
#include "forms/products_form.h"

namespace ll {

TfrmProducts::TfrmProducts(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProducts"));
  setWindowTitle(QStringLiteral("Products"));
  resize(640, 420);
}

}  // namespace ll
