#include "main/automation.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "forms/invoices/catalogue_picker.h"
#include "forms/invoices/invoice_list_page.h"
#include "forms/invoices/invoices_form.h"
#include "forms/main/main_form.h"
#include "forms/payments/payments_page.h"
#include "forms/startup/program.h"
#include "framework/dbaware/db_combo_box.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

constexpr int kInvoicesPage = 2;
constexpr int kPaymentsPage = 3;
constexpr const char* kPayment = "10";

// Ends the run at once: the reason on standard error, exit code 3.
[[noreturn]] void Stop(const QString& why) {
  std::fprintf(stderr, "ledgerlark automation: %s\n", why.toLocal8Bit().constData());
  std::fflush(stderr);
  ::_exit(3);
}

// Answers the input boxes from a queue and, with nothing queued, presses OK on what the box
// proposes. The script expects no message box: one ends the run with its text.
class TAutomationDialogs : public TDialogService {
 public:
  void Queue(const QString& text) { inputs_.push_back(text); }

  int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons) override {
    Stop(QStringLiteral("unexpected message: ") + text);
  }
  std::optional<QString> InputQuery(const QString&, const QString&, const QString& value) override {
    if (inputs_.empty()) return value;
    QString text = inputs_.front();
    inputs_.pop_front();
    return text;
  }
  std::optional<QString> FileDialog(const TFileDialogRequest& request) override {
    Stop(QStringLiteral("unexpected file dialog: ") + request.title);
  }

 private:
  std::deque<QString> inputs_;
};

class TAutomationRun : public QObject {
 public:
  TAutomationRun(TfrmMain& main, TAutomationDialogs& dialogs, const QString& logFile)
      : QObject(&main), main_(main), dialogs_(dialogs) {
    log_ = ::open(logFile.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                  0600);
    if (log_ < 0) Stop(QStringLiteral("cannot open the log ") + logFile);
    list_ = dynamic_cast<TInvoiceListPage*>(main.Page(kInvoicesPage));
    payments_ = dynamic_cast<TPaymentsPage*>(main.Page(kPaymentsPage));
    editor_ = main.findChild<TfrmInvoices*>();
    products_ = main.findChild<TfrmProducts*>();
    services_ = main.findChild<TfrmServices*>();
    if (!list_ || !payments_ || !editor_ || !products_ || !services_) {
      Stop(QStringLiteral("the invoice windows are missing"));
    }
  }
  ~TAutomationRun() override { ::close(log_); }

  void Start() {
    std::fprintf(stderr, "ledgerlark automation: ready\n");
    std::fflush(stderr);
    Next();
  }

 private:
  void Next() {
    QTimer::singleShot(0, this, [this] { Round(); });
  }

  void Round() {
    ++round_;
    // The Invoices page, "Add New"; the number box proposes the next number.
    main_.NavigateTo(kInvoicesPage);
    list_->btnAddInvoiceClick();
    if (!editor_->isVisible()) Stop(QStringLiteral("\"Add New\" showed no editor"));
    const int number = editor_->InvoiceNumber();

    // A customer chosen from the editor's list.
    TDBLookupComboBox* customer = editor_->Customer();
    if (customer->count() == 0) Stop(QStringLiteral("the customer list is empty"));
    int choice = round_ % customer->count();
    customer->setCurrentIndex(choice);
    emit customer->activated(choice);

    TakeFromPicker(*products_, [this] { editor_->btnProductClick(); }, round_, "2.5");
    TakeFromPicker(*products_, [this] { editor_->btnProductClick(); }, round_ + 7, "1");
    TakeFromPicker(*services_, [this] { editor_->btnServiceClick(); }, round_, "3");

    // "Save && Close".
    editor_->btnCloseClick();
    if (editor_->isVisible()) Stop(QStringLiteral("\"Save && Close\" left the editor open"));

    // The payments page, the new invoice's row, the amount, "Enter Payment".
    main_.NavigateTo(kPaymentsPage);
    ChoosePaymentsRow(number);
    payments_->RxCalcEdit1()->setText(QString::fromLatin1(kPayment));
    payments_->btnEnterPayClick();

    std::string line = std::to_string(number) + "\n";
    if (::write(log_, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::fsync(log_) != 0) {
      Stop(QStringLiteral("cannot write the log"));
    }
    Next();
  }

  // Opens the picker as its editor button does; while it is up, chooses grid row `row` (modulo
  // the rows), presses the add button with `quantity` typed, and closes it with "Done".
  void TakeFromPicker(TCataloguePicker& picker, const std::function<void()>& open, int row,
                      const char* quantity) {
    bool served = false;
    QTimer::singleShot(0, &picker, [&] {
      if (!picker.isVisible()) Stop(QStringLiteral("the picker did not open"));
      TDBGrid* grid = picker.grid();
      int rows = grid->model()->rowCount();
      if (rows == 0) Stop(QStringLiteral("the picker lists nothing"));
      grid->setCurrentIndex(grid->model()->index(row % rows, 0));
      dialogs_.Queue(QString::fromLatin1(quantity));
      picker.btnAddClick();
      picker.btnDoneClick();
      served = true;
    });
    open();
    if (!served) Stop(QStringLiteral("the picker closed before a line was added"));
  }

  // Clicks the payments grid's row of invoice `number` (the newest, so searched from the end).
  void ChoosePaymentsRow(int number) {
    TDBGrid* grid = payments_->grid();
    QAbstractItemModel* model = grid->model();
    const QString wanted = QString::number(number);
    for (int row = model->rowCount() - 1; row >= 0; --row) {
      QModelIndex cell = model->index(row, 0);
      if (model->data(cell).toString().trimmed() == wanted) {
        grid->setCurrentIndex(cell);
        return;
      }
    }
    Stop(QStringLiteral("invoice %1 is not in the payments list").arg(number));
  }

  TfrmMain& main_;
  TAutomationDialogs& dialogs_;
  int log_ = -1;
  int round_ = 0;
  TInvoiceListPage* list_ = nullptr;
  TPaymentsPage* payments_ = nullptr;
  TfrmInvoices* editor_ = nullptr;
  TfrmProducts* products_ = nullptr;
  TfrmServices* services_ = nullptr;
};

}  // namespace

void PrepareAutomation(TProgramOptions& options, const QString& logFile) {
  auto dialogs = std::make_unique<TAutomationDialogs>();
  TAutomationDialogs* script = dialogs.get();
  SetDialogService(std::move(dialogs));
  // The run measures the windows, not the splash window's fixed waits.
  options.loadWaitMs = 0;
  options.onRunning = [script, logFile](TfrmMain& main) {
    (new TAutomationRun(main, *script, logFile))->Start();
  };
}

}  // namespace ll
