// A first run: no database file beside the program. Connecting would make an empty container
// that holds no tables (and stays behind); instead the user chooses between a new, empty set of
// books and the demonstration books, or stops.
#include <QString>

#include "app/data_module.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

constexpr const char* kFirstRunQuestion =
    "No books were found in %1.\n\n"
    "Yes: start a new, empty set of books.\n"
    "No: start with the demonstration books, to try the program out.\n"
    "Cancel: stop without making anything.";

}  // namespace

bool TDataModule1::OfferNewBooks(const std::string& file) {
  if (!newBooksMaker_) return false;
  int answer = Dialogs().Confirm(QString::fromLatin1(kFirstRunQuestion)
                                     .arg(QString::fromStdString(appDir_)),
                                 mbYesNoCancel);
  if (answer != mrYes && answer != mrNo) return false;
  newBooksMaker_(file, answer == mrNo);
  return true;
}

}  // namespace ll
