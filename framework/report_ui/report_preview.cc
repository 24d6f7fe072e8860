/*
 * Shows the prepared pages of a report one at a time in a scroll area holding a TfrPageView, drawn
 * at scale_ with highlight_ marked. UpdateScale works out scale_ from the zoom choice and the
 * viewport, then calls ShowPage, which syncs the 1-based page spin box and hands page, scale and
 * highlight to the view. Whenever the set of pages is replaced, PagesChanged has to run so the
 * spin box range and the "of N" label match. Printing, PDF export and opening or saving prepared
 * files catch exceptions and show them through the dialog service.
 */
#include "framework/report_ui/report_preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "delivery/pdf_export/pdf_export_filter.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/report/prepared_format.h"
#include "framework/report_ui/page_painter.h"

namespace ll::report {

// The widget that shows one page at the window's scale.
class TfrPageView : public QWidget {
 public:
  explicit TfrPageView(QWidget* parent) : QWidget(parent) {}
  // The view keeps a pointer into the prepared pages, so replacing them needs a later SetPage. Its
  // fixed size is the page size times the scale plus one pixel: a width of 794 at scale 0.5 gives
  // 398. A null page leaves the size as it was.
  void SetPage(const TfrPreparedPage* page, double scale, const QString& highlight) {
    page_ = page;
    scale_ = scale;
    highlight_ = highlight;
    if (page_) setFixedSize(static_cast<int>(page_->Width * scale_) + 1, static_cast<int>(page_->Height * scale_) + 1);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (page_) PaintPreparedPage(p, *page_, scale_, highlight_);
  }

 private:
  const TfrPreparedPage* page_ = nullptr;
  double scale_ = 1;
  QString highlight_;
};

TfrPreviewWindow::TfrPreviewWindow(TfrReport& report, TDialogService* dialogs, QWidget* parent)
    : QDialog(parent), report_(report), dialogs_(dialogs) {
  setWindowTitle(QString::fromStdString(report.Title));
  resize(900, 1000);
  auto* bar = new QHBoxLayout;
  zoom_ = new QComboBox(this);
  zoom_->setObjectName("zoom");
  // UpdateScale and resizeEvent tell modes apart by index, so the two fit modes must stay first,
  // at 0 and 1.
  zoom_->addItems({tr("Page width"), tr("Whole page"), "50%", "75%", "100%", "150%", "200%"});
  auto* first = new QPushButton(tr("|<"), this);
  auto* prior = new QPushButton(tr("<"), this);
  pageBox_ = new QSpinBox(this);
  pageBox_->setObjectName("page");
  pageCount_ = new QLabel(this);
  auto* next = new QPushButton(tr(">"), this);
  auto* last = new QPushButton(tr(">|"), this);
  find_ = new QLineEdit(this);
  find_->setObjectName("find");
  find_->setPlaceholderText(tr("Find text"));
  find_->setMinimumWidth(140);
  auto* findButton = new QPushButton(tr("&Find"), this);
  auto* open = new QPushButton(tr("&Open..."), this);
  open->setObjectName("open");
  auto* saveReport = new QPushButton(tr("&Save..."), this);
  saveReport->setObjectName("save");
  auto* print = new QPushButton(tr("&Print"), this);
  auto* save = new QPushButton(tr("Save as P&DF"), this);
  auto* close = new QPushButton(tr("E&xit"), this);
  for (QWidget* w : std::initializer_list<QWidget*>{zoom_, first, prior, pageBox_, pageCount_, next, last, find_,
                                                    findButton, open, saveReport, print, save, close})
    bar->addWidget(w);
  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignHCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new TfrPageView(scroll_);
  scroll_->setWidget(view_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll_);

  // Runs before the connections are made. Raising the minimum to 1 changes the spin box value and
  // emits valueChanged, and that must not reach ShowPage before the scale is set.
  PagesChanged();
  connect(zoom_, &QComboBox::currentTextChanged, this, [this](const QString&) { UpdateScale(); });
  // The spin box counts from 1 and page_ from 0.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { ShowPage(v - 1); });
  connect(first, &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(prior, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
  connect(next, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
  connect(last, &QPushButton::clicked, this, [this] { ShowPage(PageCount() - 1); });
  connect(findButton, &QPushButton::clicked, this, [this] { FindText(find_->text()); });
  connect(find_, &QLineEdit::returnPressed, this, [this] { FindText(find_->text()); });
  connect(print, &QPushButton::clicked, this, [this] { Print(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(open, &QPushButton::clicked, this, [this] { OpenReport(); });
  connect(saveReport, &QPushButton::clicked, this, [this] { SaveReport(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Sets the first scale and shows page 0. The fit modes are worked out again in resizeEvent once
  // the viewport has its real size.
  UpdateScale();
}

int TfrPreviewWindow::PageCount() const { return static_cast<int>(report_.Prepared().Pages.size()); }

void TfrPreviewWindow::ShowPage(int index) {
  // With no pages nothing changes, and the view keeps whatever page it had.
  if (PageCount() == 0) return;
  // Out-of-range requests clamp: "<" on the first page stays on page 0, and ">" on the last stays
  // there.
  page_ = std::clamp(index, 0, PageCount() - 1);
  // setValue emits valueChanged, which calls ShowPage again. This check makes that second call
  // stop here.
  if (pageBox_->value() != page_ + 1) pageBox_->setValue(page_ + 1);
  view_->SetPage(&report_.Prepared().Pages[static_cast<size_t>(page_)], scale_, highlight_);
}

void TfrPreviewWindow::SetZoomText(const QString& text) {
  int i = zoom_->findText(text);
  if (i >= 0) zoom_->setCurrentIndex(i);
  UpdateScale();
}

void TfrPreviewWindow::UpdateScale() {
  const TfrPageSettings& ps = report_.Template().Page;
  double w = PageCount() ? report_.Prepared().Pages[0].Width : ps.Width;
  double h = PageCount() ? report_.Prepared().Pages[0].Height : ps.Height;
  QSize room = scroll_->viewport()->size() - QSize(20, 20);
  QString z = zoom_->currentText();
  if (zoom_->currentIndex() == 0) scale_ = std::max(0.1, room.width() / w);
  else if (zoom_->currentIndex() == 1) scale_ = std::max(0.1, std::min(room.width() / w, room.height() / h));
  else scale_ = z.left(z.size() - 1).toDouble() / 100.0 * 96.0 / 91.0;  // 100%: life size on a 96 dpi screen
  ShowPage(page_);
}

void TfrPreviewWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Only the fit modes depend on the window size. The null check covers resizes that come before
  // zoom_ exists.
  if (zoom_ && zoom_->currentIndex() <= 1) UpdateScale();
}

// highlight_ is replaced even when the text is empty or not found, so the repaint from ShowPage
// clears or changes the marks. Pages are searched starting after the current one and wrapping
// round, so the current page is tried last. Example: with 5 pages and page_ 3, the order is 4, 0,
// 1, 2, 3. Matching ignores case, and page text is read as Latin-1.
bool TfrPreviewWindow::FindText(const QString& text) {
  highlight_ = text;
  if (text.isEmpty() || PageCount() == 0) return false;
  for (int k = 1; k <= PageCount(); ++k) {
    int p = (page_ + k) % PageCount();
    if (k == PageCount()) p = page_;
    if (QString::fromLatin1(report_.Prepared().PageText(static_cast<size_t>(p)).c_str()).contains(text, Qt::CaseInsensitive)) {
      ShowPage(p);
      return true;
    }
  }
  ShowPage(page_);
  return false;
}

// Throws Exception when the printer cannot start. Each page is scaled as large as fits the full
// paper while keeping its proportions.
void TfrPreviewWindow::PrintTo(QPrinter& printer) {
  printer.setDocName(QString::fromStdString(report_.Title));
  QPainter p;
  if (!p.begin(&printer)) throw Exception("The printer cannot be started.");
  for (int i = 0; i < PageCount(); ++i) {
    const TfrPreparedPage& page = report_.Prepared().Pages[static_cast<size_t>(i)];
    // A new sheet goes before every page except the first.
    if (i > 0) printer.newPage();
    QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    double s = std::min(paper.width() / page.Width, paper.height() / page.Height);
    // The page's margins are the template's; the printer's own are not added again.
    QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    p.save();
    // The painter's origin is the corner of the printable area. Moving back by its offset puts
    // page coordinates against the paper's corner, so the template margins place the content.
    p.translate(-printable.left(), -printable.top());
    PaintPreparedPage(p, page, s);
    p.restore();
  }
  p.end();
}

void TfrPreviewWindow::SaveAsPdf(const QString& fileName) {
  ExportToFile(report_.Prepared(), PdfExportFilterClass(), fileName.toStdString());
}

namespace {
const char kPreparedFilter[] = "Prepared reports (*.lrp);;All files (*)";
}

void TfrPreviewWindow::PagesChanged() {
  // The minimum is at least 1 so that the spin box has a valid range when there are no pages. The
  // label then reads "of 0".
  pageBox_->setRange(1, std::max(1, PageCount()));
  pageCount_->setText(tr("of %1").arg(PageCount()));
}

void TfrPreviewWindow::SavePrepared(const QString& fileName) {
  SavePreparedReportFile(fileName.toStdString(), report_.Prepared());
}

void TfrPreviewWindow::LoadPrepared(const QString& fileName) {
  // The file is loaded first. If loading throws, page_, the range and the scale stay as they were.
  LoadPreparedReportFile(fileName.toStdString(), report_.Prepared());
  page_ = 0;
  PagesChanged();
  UpdateScale();
}

void TfrPreviewWindow::SaveReport() {
  // Without a dialog service this does nothing, and neither does OpenReport or Save.
  if (!dialogs_) return;
  TFileDialogRequest request;
  request.mode = TFileDialogRequest::Mode::Save;
  request.title = tr("Save report");
  request.filter = kPreparedFilter;
  request.defaultSuffix = "lrp";
  std::optional<QString> name = dialogs_->FileDialog(request);
  if (!name) return;
  try {
    SavePrepared(*name);
  } catch (const std::exception& e) {
    // Errors are shown to the user, not passed on to the caller.
    dialogs_->MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
  }
}

void TfrPreviewWindow::OpenReport() {
  if (!dialogs_) return;
  TFileDialogRequest request;
  request.mode = TFileDialogRequest::Mode::Open;
  request.title = tr("Open report");
  request.filter = kPreparedFilter;
  std::optional<QString> name = dialogs_->FileDialog(request);
  if (!name) return;
  try {
    LoadPrepared(*name);
  } catch (const std::exception& e) {
    dialogs_->MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
  }
}

void TfrPreviewWindow::Print() {
  QPrinter printer;
  // The printer is chosen with Qt's own dialog, so printing works without the dialog service.
  // Errors are shown only when the service exists.
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    PrintTo(printer);
  } catch (const std::exception& e) {
    if (dialogs_) dialogs_->MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
  }
}

void TfrPreviewWindow::Save() {
  if (!dialogs_) return;
  TFileDialogRequest request;
  request.mode = TFileDialogRequest::Mode::Save;
  request.title = tr("Save as PDF");
  // Shrinks the double space before "(*.pdf)" in the export filter's description to a single one.
  request.filter = QString::fromLatin1(kPdfFilterDescription).replace("  (*.pdf)", " (*.pdf)");
  request.defaultSuffix = "pdf";
  std::optional<QString> name = dialogs_->FileDialog(request);
  if (!name) return;
  try {
    SaveAsPdf(*name);
  } catch (const std::exception& e) {
    dialogs_->MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
  }
}

}  // namespace ll::report
