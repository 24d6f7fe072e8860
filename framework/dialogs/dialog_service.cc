/*
 * Keeps the single process-wide dialog service, made on first use from the registered default
 * factory or else as a console service, and lets callers swap it. The console service writes each
 * message to standard error and answers with the most cautious button offered. ShowException turns
 * a caught exception into an error box through the same service.
 */
#include "framework/dialogs/dialog_service.h"

#include "framework/core/exceptions.h"
#include <cstdio>

namespace ll {
namespace {

// A function-local static is built on first call, so Dialogs() works even from other static
// initialisers.
std::unique_ptr<TDialogService>& Current() {
  static std::unique_ptr<TDialogService> service;
  return service;
}

std::unique_ptr<TDialogService> (*defaultFactory)() = nullptr;

}  // namespace

void SetDefaultDialogServiceFactory(std::unique_ptr<TDialogService> (*factory)()) {
  defaultFactory = factory;
}

int TConsoleDialogService::MessageDlg(const QString& text, TMsgDlgType type,
                                      TMsgDlgButtons buttons) {
  return MessageBoxWithCaption(text, QString(), type, buttons);
}

int TConsoleDialogService::MessageBoxWithCaption(const QString& text, const QString& caption,
                                                 TMsgDlgType, TMsgDlgButtons buttons) {
  QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  if (buttons == 0) buttons = mbOK;
  // No buttons counts as OK; for example, mbYesNo answers mrNo and mbOKCancel answers mrCancel.
  return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
}

std::optional<QString> TConsoleDialogService::InputQuery(const QString&, const QString&,
                                                         const QString&) {
  return std::nullopt;
}

std::optional<QString> TConsoleDialogService::FileDialog(const TFileDialogRequest&) {
  return std::nullopt;
}

TDialogService& Dialogs() {
  std::unique_ptr<TDialogService>& service = Current();
  if (!service) {
    service = defaultFactory ? defaultFactory() : std::make_unique<TConsoleDialogService>();
  }
  return *service;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
  // The previous service is null when Dialogs() was never called; installing null makes the next
  // Dialogs() call build a new one.
  std::unique_ptr<TDialogService> previous = std::move(Current());
  Current() = std::move(service);
  return previous;
}

bool ShowException(std::exception_ptr error) {
  if (!error) return false;
  try {
    // Rethrowing lets the handlers below dispatch on the exception's type, with EAbort matched
    // before std::exception.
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
