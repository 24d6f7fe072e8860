/*
 * Checks the preview window over a prepared invoice report: page moves that clamp at the ends,
 * text search, zoom, printing and saving to PDF, saving prepared pages and opening them in a
 * second window, and loading a kept prepared file. SetUp builds a fresh report from 200 test items
 * and prepares it before the window is made, so the window starts with finished pages. The PDFs
 * are checked by running the external tools pdfinfo, pdftotext and qpdf through Shell.
 */
#include "framework/report_ui/report_preview.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "framework/dialogs/scripted_dialog_service.h"
#include "tests/framework/report/report_test_support.h"

namespace ll::report {
namespace {

// Runs the command and returns all it wrote to standard output, read in chunks of up to 255
// characters; if popen fails the result is empty, so the callers' finds fail instead of crashing.
// Standard error is not captured, which is why the qpdf check redirects it itself.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

class PreviewTest : public ::testing::Test {
 protected:
  // argc and argv are static because QApplication keeps references to them for its whole life; the
  // instance check lets several suites in one binary share a single application.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "framework_report_ui_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  // The data set, main data set and the Number variable are set before the template is loaded and
  // PrepareReport runs, so the pages exist when the window is constructed; window_ gets no dialog
  // service.
  void SetUp() override {
    items_ = test::MakeItems(200);
    report_.AddDataSet(items_.get());
    report_.SetMainDataSet("DB_Items");
    report_.SetGlobalVariable("Number", TVariant(1042));
    report_.LoadFromText(test::InvoiceTemplate());
    report_.PrepareReport();
    window_ = std::make_unique<TfrPreviewWindow>(report_, nullptr);
  }
  // Members are destroyed in reverse order: window_ first, then report_, then items_, so the data
  // set outlives the report that was given its raw pointer.
  std::unique_ptr<TfrUserDataset> items_;
  TfrReport report_;
  std::unique_ptr<TfrPreviewWindow> window_;
};

TEST_F(PreviewTest, NavigatesZoomsAndFindsText) {
  int pages = window_->PageCount();
  ASSERT_GE(pages, 4);
  // A page past the end is clamped to the last page: with 6 pages, ShowPage(11) leaves index 5.
  window_->ShowPage(pages + 5);
  EXPECT_EQ(window_->PageIndex(), pages - 1);
  window_->ShowPage(0);
  ASSERT_TRUE(window_->FindText("Item 150"));
  // FindText moves the window to the page holding the text, so that page's text must contain the
  // line.
  EXPECT_NE(report_.Prepared().PageText(static_cast<size_t>(window_->PageIndex())).find("Item 150\n"), std::string::npos);
  EXPECT_FALSE(window_->FindText("no such text"));
  window_->SetZoomText("200%");
  double big = window_->Scale();
  window_->SetZoomText("50%");
  // Scale follows the zoom percentage: 200% over 50% gives 4.
  EXPECT_NEAR(big / window_->Scale(), 4.0, 1e-9);
  window_->resize(600, 900);
  window_->show();
  QApplication::processEvents();
  // The window is shown and events are processed first, so "Whole page" fits the page to the real
  // widget size; the page height times the scale then stays within 900.
  window_->SetZoomText("Whole page");
  EXPECT_GT(window_->Scale(), 0.3);
  EXPECT_LE(report_.Prepared().Pages[0].Height * window_->Scale(), 900);
  // For looking at the previewer: $LL_REPORT_PREVIEW_DIR/preview.png.
  if (const char* dir = std::getenv("LL_REPORT_PREVIEW_DIR")) window_->grab().save(QString(dir) + "/preview.png");
}

TEST_F(PreviewTest, PrintsEveryPageAndSavesAPdf) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  QString printed = dir.filePath("printed.pdf");
  printer.setOutputFileName(printed);
  window_->PrintTo(printer);
  std::string info = Shell("pdfinfo '" + printed.toStdString() + "'");
  EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
  // std::stoi skips the spaces after "Pages:" and reads the count pdfinfo reports.
  EXPECT_EQ(std::stoi(info.substr(info.find("Pages:") + 6)), window_->PageCount()) << info;
  EXPECT_NE(Shell("pdftotext '" + printed.toStdString() + "' -").find("INVOICE 1042"), std::string::npos);

  QString saved = dir.filePath("saved.pdf");
  window_->SaveAsPdf(saved);
  // The shell echoes qpdf's exit status, so "0\n" means qpdf found the file valid.
  EXPECT_EQ(Shell("qpdf --check '" + saved.toStdString() + "' > /dev/null 2>&1; echo $?"), "0\n");
  EXPECT_NE(Shell("pdftotext '" + saved.toStdString() + "' -").find("Total 20100.00"), std::string::npos);
}

TEST_F(PreviewTest, SavesPreparedPagesAndOpensThemInAnotherPreviewer) {
  QTemporaryDir dir;
  TScriptedDialogService dialogs;
  TfrPreviewWindow window(report_, &dialogs);
  QString file = dir.filePath("invoice.lrp");
  // AnswerFile queues the answer the next file dialog returns; the buttons are found by their
  // object names.
  dialogs.AnswerFile(file);
  window.findChild<QPushButton*>("save")->click();
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();

  // A report without data or pages shows the saved pages.
  TfrReport other;
  // A report with nothing prepared gives a window with zero pages until a file is opened.
  TfrPreviewWindow second(other, &dialogs);
  EXPECT_EQ(second.PageCount(), 0);
  dialogs.AnswerFile(file);
  second.findChild<QPushButton*>("open")->click();
  ASSERT_EQ(second.PageCount(), window.PageCount());
  for (int p = 0; p < second.PageCount(); ++p)
    EXPECT_EQ(other.Prepared().PageText(static_cast<size_t>(p)), report_.Prepared().PageText(static_cast<size_t>(p)));
  EXPECT_TRUE(second.FindText("Item 150"));
  // The page spin box's maximum is updated to the newly opened page count.
  EXPECT_EQ(second.findChild<QSpinBox*>("page")->maximum(), second.PageCount());

  // A damaged file: the file-open error, and the pages stay.
  QFile::resize(file, QFileInfo(file).size() - 40);
  dialogs.AnswerFile(file);
  second.findChild<QPushButton*>("open")->click();
  ASSERT_EQ(dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("Cannot open file \"" + file + "\". It is not a valid prepared report (line "))
      << dialogs.MessageTexts()[0].toStdString();
  EXPECT_EQ(second.PageCount(), window.PageCount());
  // Cancelling the dialog does nothing.
  dialogs.AnswerFile(std::nullopt);
  second.findChild<QPushButton*>("open")->click();
  EXPECT_EQ(dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// A kept report with an indexed (palette) picture and an RGB one, shown page by page.
TEST_F(PreviewTest, ShowsAKeptReportWithPalettePictures) {
  // The window's own pages are replaced by the two pages of the kept file; grabbing each page
  // renders it.
  window_->LoadPrepared(LL_SOURCE_DIR "/tests/framework/report/prepared_corpus/invoice.lrp");
  ASSERT_EQ(window_->PageCount(), 2);
  window_->resize(600, 800);
  window_->show();
  for (int p = 0; p < 2; ++p) {
    window_->ShowPage(p);
    QImage shot = window_->grab().toImage();
    EXPECT_FALSE(shot.isNull());
  }
  ASSERT_TRUE(window_->FindText("TAX INVOICE 1042"));
  EXPECT_EQ(window_->PageIndex(), 0);
}

}  // namespace
}  // namespace ll::report
