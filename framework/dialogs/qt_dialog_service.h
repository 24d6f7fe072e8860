// The dialog service the program runs with: real Qt message boxes, input boxes and file dialogs,
// each modal over the active window.
#pragma once

#include "framework/dialogs/dialog_service.h"

namespace ll {

class TQtDialogService : public TDialogService {
 public:
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  int MessageBoxWithCaption(const QString& text, const QString& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons) override;
  std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                    const QString& value) override;
  std::optional<QString> FileDialog(const TFileDialogRequest& request) override;
};

// The caption a box of `type` carries: "Warning", "Error", "Information", "Confirm", or the
// application's title for a plain box.
QString MessageCaption(TMsgDlgType type);

// Makes Qt message boxes what Dialogs() gives when no service is installed (the program's
// application object does this when it is made).
void UseQtDialogsByDefault();

}  // namespace ll
