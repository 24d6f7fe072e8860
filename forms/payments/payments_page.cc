/*
 * Builds the payments page over the data module's payments source. The source feeds the data-aware
 * date, type and details editors, two bold labels that follow the current row, a read-only grid
 * and a move-only navigator; the amount box is a plain text field with no binding. Enter Payment
 * parses that amount, passes it to EnterPayment and answers the outcome with a message or a sound.
 * PrepareForNavigation reopens the list. The two field links update the labels through callbacks
 * that the destructor clears.
 */
#include "forms/payments/payments_page.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "framework/db/data_source.h"
#include "app/invoices/invoice_lists.h"
#include "app/payments/payment_entry.h"
#include "forms/invoices/window_actions.h"
#include "framework/core/format_settings.h"
#include "framework/dbaware/db_combo_box.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/widgets/sound_player.h"

namespace ll {
namespace {

// Builds a grid column through GridColumn and sets its colour; when no colour is passed, a
// default-constructed QColor is stored.
TDBGridColumn Column(const char* field, const char* title, int width, QColor colour = {}) {
  TDBGridColumn c = GridColumn(field, QString::fromLatin1(title), width);
  c.color = colour;
  return c;
}

}  // namespace

TPaymentsPage::TPaymentsPage(TDataModule1& dm, TSoundPlayer& sounds, QWidget* parent)
    : TMainPage(parent), dm_(dm), sounds_(sounds) {
  setObjectName(QStringLiteral("tsPaymentsList"));
  // Every bound widget and both field links take this pointer once, here, so a later change of
  // dm_.dsPayments is not followed by this page.
  TDataSource* ds = dm_.dsPayments;

  auto* band = new QGroupBox(this);
  band->setObjectName(QStringLiteral("PaymentBand"));
  payDate_ = new TDBDateEdit(band);
  payDate_->setObjectName(QStringLiteral("DBDateEdit3"));
  payDate_->SetDataSource(ds);
  payDate_->SetDataField("PayDate");
  // Not bound to a field: only btnEnterPayClick reads this text, and it starts at "0" and is set
  // back to "0" after each attempt.
  amount_ = new QLineEdit(QStringLiteral("0"), band);
  amount_->setObjectName(QStringLiteral("RxCalcEdit1"));
  amount_->setAlignment(Qt::AlignRight);
  payType_ = new TDBComboBox(band);
  payType_->setObjectName(QStringLiteral("DBComboBox3"));
  QStringList types;
  // The combo's choices are kPaymentTypes in their order; fromLatin1 maps each byte to one
  // character.
  for (const char* t : kPaymentTypes) types << QString::fromLatin1(t);
  payType_->SetItems(types);
  payType_->SetDataSource(ds);
  payType_->SetDataField("PayType");
  payInfo_ = new TDBEdit(band);
  payInfo_->setObjectName(QStringLiteral("DBEdit9"));
  payInfo_->SetDataSource(ds);
  payInfo_->SetDataField("PayInfo");
  // Bold read-only texts of the current row's customer name and job number.
  auto boldText = [&](const char* field, const char* name, std::unique_ptr<TFieldDataLink>& link) {
    auto* label = new QLabel(band);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    // The page owns each link through the unique_ptr passed in, while the callbacks below capture
    // only raw pointers to the link and the label.
    link = std::make_unique<TFieldDataLink>();
    link->SetFieldName(field);
    TFieldDataLink* l = link.get();
    // When the link has no field the label is emptied. Because the same callback serves data and
    // active changes, closing or reopening the source also refreshes the text.
    auto show = [label, l] {
      QString text;
      try {
        if (TField* f = l->Field()) text = QString::fromStdString(f->DisplayText());
      } catch (...) {
        // A value that cannot be shown leaves the label empty; nothing is written.
      }
      label->setText(text);
    };
    link->OnDataChange = show;
    link->OnActiveChange = show;
    link->SetDataSource(ds);
    return label;
  };
  customer_ = boldText("CustomerName", "DBText1", customerLink_);
  job_ = boldText("JobNumber", "DBText2", jobLink_);
  btnEnterPay_ = new QPushButton(QStringLiteral("Enter &Payment"), band);
  btnEnterPay_->setObjectName(QStringLiteral("btnEnterPay"));
  btnDone_ = new QPushButton(QStringLiteral("Save && C&lose"), band);
  btnDone_->setObjectName(QStringLiteral("btnDone"));
  btnDone_->setVisible(false);

  auto* g = new QGridLayout(band);
  auto label = [&](const char* text, QWidget* buddy, int row, int column) {
    auto* l = new QLabel(QString::fromLatin1(text), band);
    l->setBuddy(buddy);
    g->addWidget(l, row, column);
  };
  label("Payment Date", payDate_, 0, 0);
  g->addWidget(payDate_, 0, 1);
  label("Paid Amount", amount_, 0, 2);
  g->addWidget(amount_, 0, 3);
  label("Payment Type", payType_, 1, 0);
  g->addWidget(payType_, 1, 1);
  label("Payment Details", payInfo_, 1, 2);
  g->addWidget(payInfo_, 1, 3);
  label("Customer", customer_, 2, 0);
  g->addWidget(customer_, 2, 1);
  label("Job Number", job_, 2, 2);
  g->addWidget(job_, 2, 3);
  g->addWidget(btnEnterPay_, 0, 4);
  g->addWidget(btnDone_, 1, 4);
  // Only the editor columns 1 and 3 stretch; the caption columns and the button column 4 keep
  // their natural width.
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  grid_ = new TDBGrid(this);
  grid_->setObjectName(QStringLiteral("ExRxDBGrid5"));
  grid_->SetDataSource(ds);
  TDBGridColumn number = Column("Number", "Number", 80);
  number.alignment = Qt::AlignCenter;
  grid_->SetColumns({number, Column("InvoiceDate", "Invoice Date", 90),
                     Column("DueDate", "Due Date", 90), Column("PayDate", "Last Paid on", 90),
                     Column("TotalDue", "Total", 90, QColor(0xff, 0xd0, 0xd0)),
                     Column("Paid", "Paid", 90, QColor(0xd0, 0xff, 0xd0)),
                     Column("Balance", "Balance", 90, QColor(0xff, 0xff, 0xc0))});
  // With no editing and no record keys, the grid only moves the current row; values are entered
  // through the band above.
  grid_->SetReadOnly(true);
  grid_->SetRecordKeys(false);
  grid_->setAlternatingRowColors(true);

  navigator_ = new TDBNavigator(this);
  navigator_->setObjectName(QStringLiteral("DBNavigator5"));
  navigator_->SetDataSource(ds);
  navigator_->SetVisibleButtons(kMoveButtons);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(band);
  layout->addWidget(grid_, 1);
  layout->addWidget(navigator_, 0, Qt::AlignLeft);

  connect(btnEnterPay_, &QPushButton::clicked, this, [this] { btnEnterPayClick(); });
  connect(btnDone_, &QPushButton::clicked, this, [this] { btnDoneClick(); });
}

TPaymentsPage::~TPaymentsPage() {
  // The constructor always makes both links, so neither pointer is null here. Emptying the
  // callbacks keeps any later notice to a link from reaching a show lambda.
  for (TFieldDataLink* link : {customerLink_.get(), jobLink_.get()}) {
    link->OnDataChange = nullptr;
    link->OnActiveChange = nullptr;
  }
}

// Delegates to ReopenPayments, which closes and reopens the list each time the navigation bar
// shows the page.
void TPaymentsPage::PrepareForNavigation() { ReopenPayments(dm_); }

void TPaymentsPage::btnEnterPayClick() {
  // The button stays disabled for the whole handler, including while a message dialog runs its own
  // loop. It is re-enabled at the end on every branch.
  btnEnterPay_->setEnabled(false);
  double amount = 0;
  QString text = amount_->text().trimmed();
  // Text is trimmed first. "" counts as 0 and is still entered; " 12.50 " gives 12.50; "abc" shows
  // the error and nothing is entered.
  if (!text.isEmpty() && !TryStrToFloat(text.toStdString(), amount)) {
    Dialogs().Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  } else {
    TPaymentResult result;
    // The outcome is examined only when RunAction returns true; otherwise no message or sound
    // comes from this switch.
    if (RunAction([&] { result = EnterPayment(dm_, amount); })) {
      switch (result.outcome) {
        case TPaymentOutcome::NoInvoice:
          Dialogs().ShowMessage(QString::fromLatin1(kNoUnpaidInvoicesMessage));
          break;
        case TPaymentOutcome::Refused:
          sounds_.Play(TSound::ErrorBeep);
          Dialogs().Error(QString::fromLatin1(kOverpaymentMessage));
          break;
        case TPaymentOutcome::Recorded:
          sounds_.Play(TSound::MsgBell);
          break;
      }
    }
  }
  // Reset on every path, error, refusal or success, so the next entry starts from 0.
  amount_->setText(QStringLiteral("0"));
  btnEnterPay_->setEnabled(true);
}

void TPaymentsPage::btnDoneClick() {
  // When OnShowToday is unset, the click does nothing.
  if (OnShowToday) OnShowToday();
}

}  // namespace ll
