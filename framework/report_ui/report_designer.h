// The template designer: the page with its bands, objects drawn, selected (one or several),
// moved and resized with the mouse and the arrow keys on a grid (TfrDesignCanvas has the keys),
// a property panel for the selected object or band, the report datasets' fields offered by name
// through the expression editor, cut, copy and paste of objects through the clipboard, undo and
// redo, preview and save. It edits the report's template; saving writes it to the template
// file. File and message dialogs go through the dialog service.
//
// The property panel shows one object at a time: with several selected it shows how many and
// how to change them together (move, resize, delete, copy) instead of fields.
//
// Copied objects go to the clipboard as template text (kClipboardFormat, and as plain text), so
// they paste into another designer window, and into a text editor as readable lines.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "framework/report/report.h"
#include "framework/report/template_editor.h"

class QAction;
class QCheckBox;
class QLabel;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QStackedWidget;

namespace ll {
class TDialogService;
}

namespace ll::report {

class TfrDesignCanvas;

class TfrDesignerWindow : public QDialog {
  Q_OBJECT
 public:
  // The report (with its datasets and variables) must outlive the window. `fileName` is where
  // Save writes; `dialogs` may be null (then nothing is asked and errors are not shown).
  TfrDesignerWindow(TfrReport& report, const std::string& fileName, TDialogService* dialogs,
                    QWidget* parent = nullptr);
  static constexpr const char* kClipboardFormat = "application/x-ledgerlark-report-objects";
  ~TfrDesignerWindow() override;

  TfrTemplateEditor& Editor() { return editor_; }
  TfrDesignCanvas* Canvas() const { return canvas_; }
  // Writes the template to the file; false (after telling the user) on failure.
  bool Save();
  // Prepares the report from the template being edited; false (after telling the user) when
  // preparing fails. Then OnPreview (by default the previewer, modal) shows the pages.
  bool Preview();
  std::function<void(TfrReport&)> OnPreview;
  // Puts text into the selected memo at the end of its text (the expression editor's result).
  void InsertText(const QString& text);
  // Zoom in percent of life size.
  void SetZoom(int percent);
  // Refreshes canvas, properties and actions after a change.
  void Refresh();
  // The Edit menu: the selected objects to the clipboard (Cut also removes them, as one undo
  // step); Paste adds the clipboard's objects to the current band, offset from where they
  // were copied, and selects them (one step). Paste of text that is no template says so.
  void Copy();
  void Cut();
  void Paste();

  // Escape or closing: asks to save changes first; Cancel keeps the window open.
  void reject() override;

 private:
  QWidget* BuildProperties();
  void ShowProperties();
  void ApplyObject(const std::string& key);
  void ApplyBand(const std::string& key);
  void AddObject(TfrObjectKind kind);
  void InsertField();
  bool ConfirmClose();

  TfrReport& report_;
  std::string fileName_;
  std::string folder_;
  TDialogService* dialogs_;
  TfrTemplateEditor editor_;
  TfrDesignCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction *cut_ = nullptr, *copy_ = nullptr, *paste_ = nullptr, *delete_ = nullptr;
  QLabel* selectionHint_ = nullptr;
  QLabel* status_ = nullptr;
  QComboBox* zoom_ = nullptr;
  QComboBox* bandType_ = nullptr;
  bool filling_ = false;
  // Property panel.
  QStackedWidget* pages_ = nullptr;
  QLineEdit* name_ = nullptr;
  QSpinBox *x_ = nullptr, *y_ = nullptr, *w_ = nullptr, *h_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QDoubleSpinBox* fontSize_ = nullptr;
  QCheckBox *bold_ = nullptr, *italic_ = nullptr, *frame_ = nullptr, *stretch_ = nullptr, *wrap_ = nullptr;
  QComboBox* align_ = nullptr;
  QLineEdit* format_ = nullptr;
  QSpinBox* bandHeight_ = nullptr;
  QComboBox* bandDataSet_ = nullptr;
  QLineEdit* bandCondition_ = nullptr;
};

}  // namespace ll::report
