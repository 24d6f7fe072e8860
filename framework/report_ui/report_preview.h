// The previewer of prepared reports: page navigation, zoom (page width, whole page and fixed
// percentages), find text, print to the current printer through QPrinter, save as PDF through
// the PDF export filter, and open and save prepared reports (*.lrp, see prepared_format.h).
// File and message dialogs go through the dialog service.
#pragma once

#include <QDialog>
#include <QString>

#include "framework/report/report.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QPrinter;

namespace ll {
class TDialogService;
}

namespace ll::report {

class TfrPageView;

class TfrPreviewWindow : public QDialog {
  Q_OBJECT
 public:
  // The report must outlive the window; `dialogs` may be null (then saving asks nothing).
  TfrPreviewWindow(TfrReport& report, TDialogService* dialogs, QWidget* parent = nullptr);

  int PageIndex() const { return page_; }
  int PageCount() const;
  void ShowPage(int index);
  // Zoom modes: "Page width", "Whole page" or a percentage.
  void SetZoomText(const QString& text);
  double Scale() const { return scale_; }
  // Moves to the next page (from the current one, wrapping) holding the text; false when none.
  bool FindText(const QString& text);
  // Prints every page, one copy, to the printer.
  void PrintTo(QPrinter& printer);
  // Exports the pages through the PDF filter; raises on failure.
  void SaveAsPdf(const QString& fileName);
  // Writes the pages to a prepared-report file; raises on failure, leaving an existing file.
  void SavePrepared(const QString& fileName);
  // Replaces the pages by those of a prepared-report file and shows the first; raises the
  // file-open error for a missing or damaged file, keeping the pages shown.
  void LoadPrepared(const QString& fileName);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateScale();
  void Print();
  void Save();
  void SaveReport();
  void OpenReport();
  void PagesChanged();

  TfrReport& report_;
  TDialogService* dialogs_;
  TfrPageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QComboBox* zoom_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* pageCount_ = nullptr;
  QLineEdit* find_ = nullptr;
  int page_ = 0;
  double scale_ = 1;
  QString highlight_;
};

}  // namespace ll::report
