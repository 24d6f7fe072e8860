#include "framework/dialogs/dialog_service.h"

#include "framework/core/exceptions.h"
#include "framework/dialogs/qt_dialog_service.h"

namespace ll {
namespace {

std::unique_ptr<TDialogService>& Current() {
  static std::unique_ptr<TDialogService> service;
  return service;
}

}  // namespace

TDialogService& Dialogs() {
  std::unique_ptr<TDialogService>& service = Current();
  if (!service) service = std::make_unique<TQtDialogService>();
  return *service;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
  std::unique_ptr<TDialogService> previous = std::move(Current());
  Current() = std::move(service);
  return previous;
}

bool ShowException(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return false;  // the silent abort: whoever raised it has already told the user
  } catch (const std::exception& e) {
    QString text = QString::fromLocal8Bit(e.what());
    // A message that ends in a letter or digit gets its closing full stop; one that already
    // ends in punctuation ("...DETECTED!", "...key violation.") is shown as it is.
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    Dialogs().Error(text);
  } catch (...) {
    Dialogs().Error(QStringLiteral("An unexpected error occurred."));
  }
  return true;
}

}  // namespace ll
