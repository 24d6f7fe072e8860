// The one way the program talks to the user through modal boxes.
//
// Every message box, confirmation, input box and file dialog of the program goes through the
// process-wide `TDialogService`. This header and the service's core need Qt Core only, so the
// data layer can speak to the user without knowing about windows. The program's application
// object (framework/dialogs/exception_catching_application.h, the widget half of this folder)
// makes Qt message boxes the default; without it the default writes messages to standard error
// and gives the cautious answer to every question (command-line tools). Tests install a
// `TScriptedDialogService` that answers from a queue and records every text shown, so windows
// and rules run headless and their exact texts can be checked.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace ll {

// Kind of a message box; decides its icon and default caption.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons a message box can offer, as bits so that sets of them combine with `|`.
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The answer of a box: which button closed it. `mrNone` means no button (closed otherwise).
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

// What a file dialog is asked for.
struct TFileDialogRequest {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  QString title;
  QString directory;    // initial folder; empty for the current one
  QString fileName;     // proposed name
  QString filter;       // Qt filter text, e.g. "Backup files (*.qxb);;All files (*)"
  QString defaultSuffix;  // added to a saved name without one, e.g. "qxb"
};

class TDialogService {
 public:
  virtual ~TDialogService() = default;

  // A box with `text`, its kind, and the buttons offered; returns the button chosen.
  virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // An input box: returns the text entered, or nothing when cancelled.
  virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                            const QString& value) = 0;
  // A file dialog: returns the chosen file, or nothing when cancelled.
  virtual std::optional<QString> FileDialog(const TFileDialogRequest& request) = 0;
  // A box with a caption of its own instead of the one its kind gives. By default the caption
  // is dropped and the box shown as MessageDlg shows it.
  virtual int MessageBoxWithCaption(const QString& text, const QString& caption, TMsgDlgType type,
                                    TMsgDlgButtons buttons) {
    return MessageDlg(text, type, buttons);
  }

  // Conveniences over MessageDlg.
  void ShowMessage(const QString& text) { MessageDlg(text, TMsgDlgType::mtCustom, mbOK); }
  void Information(const QString& text) { MessageDlg(text, TMsgDlgType::mtInformation, mbOK); }
  void Warning(const QString& text) { MessageDlg(text, TMsgDlgType::mtWarning, mbOK); }
  void Error(const QString& text) { MessageDlg(text, TMsgDlgType::mtError, mbOK); }
  // A confirmation with `buttons`; returns the button chosen.
  int Confirm(const QString& text, TMsgDlgButtons buttons) {
    return MessageDlg(text, TMsgDlgType::mtConfirmation, buttons);
  }
  // An input box that returns `defaultValue` when cancelled.
  QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    return InputQuery(caption, prompt, defaultValue).value_or(defaultValue);
  }
};

// The service every caller uses. Never null: when none is installed, the default factory's
// service is made on first use (see SetDefaultDialogServiceFactory), else a console service.
TDialogService& Dialogs();

// Sets what Dialogs() makes when no service is installed. The widget half of this folder sets
// Qt message boxes when the program's application object is made.
void SetDefaultDialogServiceFactory(std::unique_ptr<TDialogService> (*factory)());

// Writes every message to standard error ("caption: text" when a caption is given) and answers
// questions cautiously: Cancel, else No, else OK; input boxes and file dialogs are cancelled.
class TConsoleDialogService : public TDialogService {
 public:
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  int MessageBoxWithCaption(const QString& text, const QString& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons) override;
  std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                    const QString& value) override;
  std::optional<QString> FileDialog(const TFileDialogRequest& request) override;
};

// Installs `service` as the process-wide one and returns the previous (null when none was made).
// Passing null goes back to the Qt default on next use.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// The application's default error box: shows the message of the exception `error` as an error
// box through `Dialogs()`. The silent abort `ll::EAbort` shows nothing. Returns true when a box
// was shown.
bool ShowException(std::exception_ptr error);

}  // namespace ll
