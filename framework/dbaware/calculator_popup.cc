/*
 * Runs a popup four-function calculator whose state lives in entry_ (digits being typed),
 * accumulator_ (the running result), pending_ (the operator waiting) and error_. Buttons and keys
 * both go through Press, except that OK and Enter go through Accept. Press gathers digits into
 * entry_. An operator or "=" calls Apply, which combines the accumulator with the typed number, or
 * with the shown number when nothing was typed, and shows the result. Accept finishes any pending
 * operation, hides the popup and emits the shown text unless division by zero set error_.
 */
#include "framework/dbaware/calculator_popup.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "framework/core/format_settings.h"

namespace ll {

namespace {

QChar Separator() { return QChar::fromLatin1(Formats().DecimalSeparator); }

QString NumberText(double v) {
  QString s = QString::number(v, 'g', 15);
  return s.replace(QLatin1Char('.'), Separator());
}

double TextNumber(QString s) {
  s.replace(Separator(), QLatin1Char('.'));
  bool ok = false;
  double v = s.toDouble(&ok);
  // Text that does not parse, including an empty string, counts as 0.
  return ok ? v : 0;
}

}  // namespace

TCalculatorPopup::TCalculatorPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName(QStringLiteral("Calculator"));
  setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(2);
  display_ = new QLineEdit(this);
  display_->setObjectName(QStringLiteral("txtDisplay"));
  display_->setReadOnly(true);
  display_->setAlignment(Qt::AlignRight);
  display_->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(display_, 0, 0, 1, 4);
  // The empty cells in the last row are skipped, except for row 4, column 1, which becomes the
  // separator key.
  const QString keys[5][4] = {{"C", "/", "*", "-"},
                              {"7", "8", "9", "+"},
                              {"4", "5", "6", "="},
                              {"1", "2", "3", "OK"},
                              {"0", "", "", ""}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) {
      QString key = keys[r][c];
      if (r == 4 && c == 1) key = QString(Separator());
      if (key.isEmpty()) continue;
      auto* b = new QPushButton(key, this);
      // Keys and display never take focus when clicked, so the popup keeps receiving key presses
      // in keyPressEvent.
      b->setFocusPolicy(Qt::NoFocus);
      // Names follow the grid position r * 4 + c; "=" at row 2, column 3 is btnKey11.
      b->setObjectName(QStringLiteral("btnKey") + QString::number(r * 4 + c));
      b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("OK")) + 16);
      connect(b, &QPushButton::clicked, this, [this, key] {
        if (key == QLatin1String("OK")) Accept();
        else Press(key);
      });
      grid->addWidget(b, r + 1, c);
    }
  Show(0);
}

void TCalculatorPopup::Start(const QString& text) {
  accumulator_ = 0;
  pending_ = QChar();
  error_ = false;
  entry_.clear();
  double v = TextNumber(text.trimmed());
  Show(v);
  accumulator_ = v;
}

QString TCalculatorPopup::Display() const { return display_->text(); }

void TCalculatorPopup::Show(double value) { display_->setText(NumberText(value)); }

void TCalculatorPopup::Apply() {
  // With nothing typed, the shown number is the operand; so after "12 =", pressing "*" takes 12
  // from the display.
  double operand = entry_.isEmpty() ? TextNumber(display_->text()) : TextNumber(entry_);
  double r = accumulator_;
  switch (pending_.unicode()) {
    case '+': r = accumulator_ + operand; break;
    case '-': r = accumulator_ - operand; break;
    case '*': r = accumulator_ * operand; break;
    case '/':
      // On division by zero the accumulator keeps its value, and every key except C is ignored
      // until a restart.
      if (operand == 0) {
        error_ = true;
        display_->setText(QStringLiteral("Error"));
        return;
      }
      r = accumulator_ / operand;
      break;
    // With no operator pending, the operand simply becomes the new accumulator.
    default: r = operand; break;
  }
  accumulator_ = r;
  Show(r);
}

void TCalculatorPopup::Press(const QString& key) {
  if (key == QLatin1String("C")) {
    Start(QString());
    return;
  }
  if (error_) return;
  QChar k = key.at(0);
  if (k.isDigit() || k == Separator()) {
    if (k == Separator() && entry_.contains(Separator())) return;
    // A leading separator gets a zero, so "," then "5" shows "0,5"; a second separator in the same
    // entry is ignored.
    if (entry_.isEmpty() && k == Separator()) entry_ = QStringLiteral("0");
    entry_ += k;
    display_->setText(entry_);
    return;
  }
  if (k == QLatin1Char('=')) {
    Apply();
    pending_ = QChar();
    entry_.clear();
    return;
  }
  // An operator: finish the pending one with what was typed.
  if (!entry_.isEmpty() || pending_.isNull()) Apply();
  if (error_) return;
  pending_ = k;
  entry_.clear();
}

void TCalculatorPopup::Accept() {
  // Pending work is finished first, so "3 + 4" then OK hands on "7".
  if (!entry_.isEmpty() || !pending_.isNull()) Press(QStringLiteral("="));
  // The popup hides even after an error, but then emits nothing.
  hide();
  if (!error_) emit accepted(display_->text());
}

void TCalculatorPopup::keyPressEvent(QKeyEvent* event) {
  QString t = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Accept();
  } else if (event->key() == Qt::Key_Escape) {
    hide();
  } else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    // Delete and Backspace clear everything rather than one digit.
    Press(QStringLiteral("C"));
  } else if (t.size() == 1 && (t.at(0).isDigit() || QStringLiteral("+-*/=").contains(t) ||
                               t.at(0) == Separator())) {
    Press(t);
  } else if (t == QLatin1String(",") || t == QLatin1String(".")) {
    Press(QString(Separator()));
  } else {
    // Keys not handled here go to QFrame and are not accepted.
    QFrame::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace ll
