/*
 * Builds the Search dialog: an empty 640×420 window with its name and caption.
 */
#include "forms/search_form.h"

namespace ll {

TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("Search"));
  resize(640, 420);
}

}  // namespace ll
