// The rules the data module runs when a catalogue entry cannot be stored: the user is told that
// its code is taken, never the engine's own text, and the entry stays in edit for a new code.
#include <QString>

#include "app/data_module.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

constexpr const char* kDuplicateServiceMessage =
    "Duplicate service item code detected. Change is required before this entry can be saved.";
constexpr const char* kDuplicateProductMessage =
    "Duplicate product item code detected. Change is required before this entry can be saved.";

}  // namespace

void TDataModule1::tblServicesPostError(TDataSet*, EDatabaseError&, TDataAction& action) {
  Dialogs().ShowMessage(QString::fromLatin1(kDuplicateServiceMessage));
  action = daAbort;
}

void TDataModule1::tblProductsPostError(TDataSet*, EDatabaseError&, TDataAction& action) {
  Dialogs().ShowMessage(QString::fromLatin1(kDuplicateProductMessage));
  action = daAbort;
}

}  // namespace ll
