/*
 * Application object that installs Qt dialogs as the default dialog service and hands any
 * exception escaping event delivery to ShowException.
 */
#include "framework/dialogs/exception_catching_application.h"

#include "framework/dialogs/dialog_service.h"
#include "framework/dialogs/qt_dialog_service.h"

namespace ll {

TExceptionCatchingApplication::TExceptionCatchingApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
  UseQtDialogsByDefault();
}

bool TExceptionCatchingApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    // False reports the event as not handled.
    return false;
  }
}

}  // namespace ll
