/*
 * Shows one record field in a line edit and turns the user's typing into an edit of that record
 * through a TDBFieldBinding. The binding calls back into Load to show the field, OnStore to write
 * the text into it and OnStateChange to refresh read-only. Key presses are filtered so the first
 * key that changes the text starts the record's edit, leaving the edit commits pending text and
 * Esc cancels. The date and calculator edits add a drop-down opened by a trailing button or
 * Alt+Down. Their popups take the focus with PopupFocusReason, so focusOutEvent writes nothing
 * while one is open.
 */
#include "framework/dbaware/db_edit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "framework/core/date_time.h"
#include "framework/dbaware/calculator_popup.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

namespace {

// Keys that change the text of a line edit.
bool ChangesText(QKeyEvent* e) {
  // Standard editing shortcuts change the text even though they carry modifiers.
  if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
      e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
      e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord))
    return true;
  if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return true;
  // Any other chord with Ctrl, Alt or Meta is a shortcut, not typing; Ctrl+C, for example, changes
  // nothing.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  QString t = e->text();
  // Keys whose text is not printable, such as Tab or Enter, leave the text alone.
  return !t.isEmpty() && t.at(0).isPrint();
}

}  // namespace

// --- TDBEdit ---

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("DBEdit"));
  binding_.OnLoad = [this] { Load(); };
  // SetText may raise for a text the field cannot take; the binding's Store reports it.
  binding_.OnStore = [this] { binding_.Field()->SetText(text().toStdString()); };
  binding_.OnStateChange = [this] { UpdateReadOnly(); };
  // textEdited fires only for user changes, never for setText, so this sees the paths that bypass
  // keyPressEvent.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Text changed by a route other than a key (the context menu's paste or delete).
    if (!binding_.Editing()) {
      // The record cannot be edited, so the user's change is discarded by showing the field again.
      if (!binding_.BeginChange()) {
        Load();
        return;
      }
      // Starting the edit can reload the field into the edit, so the user's text is set once more.
      loading_ = true;
      setText(t);
      loading_ = false;
    }
    // Marks the text pending, so leaving the edit or posting writes it through OnStore.
    binding_.Changed();
  });
  // With no data source yet, CanModify is false and the edit starts read-only.
  UpdateReadOnly();
}

// Cleared so no reload or state callback reaches this widget while it is being torn down.
TDBEdit::~TDBEdit() { binding_.OnLoad = nullptr; binding_.OnStateChange = nullptr; }

void TDBEdit::SetReadOnlyField(bool v) {
  binding_.SetReadOnly(v);
  UpdateReadOnly();
}

void TDBEdit::UpdateReadOnly() { setReadOnly(!binding_.CanModify()); }

void TDBEdit::Load() {
  if (loading_) return;
  loading_ = true;
  TField* f = binding_.Field();
  QString shown;
  if (f) {
    try {
      // A float field with a DisplayFormat, for example, shows formatted when unfocused and raw
      // while being typed into.
      shown = QString::fromStdString(hasFocus() ? f->Text() : f->DisplayText());
    } catch (...) {
      // A value that cannot be shown leaves the edit empty; the record is not touched.
    }
    // Setting the length resets the cursor and selection, so only when it changes.
    int length = IsRecordStringType(f->DataType()) && f->Size() > 0 ? f->Size() : 32767;
    if (length != maxLength()) setMaxLength(length);
  }
  // Comparing first keeps an unchanged text from resetting the cursor.
  if (shown != text()) setText(shown);
  loading_ = false;
  UpdateReadOnly();
}

bool TDBEdit::ReplaceText(const QString& t) {
  // Already editing: only the text is replaced; otherwise the record's edit must start first.
  if (!binding_.Editing() && !binding_.BeginChange()) return false;
  loading_ = true;
  setText(t);
  loading_ = false;
  binding_.Changed();
  return true;
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // With nothing pending, Esc goes to the base class and from there to the parents.
    if (binding_.Editing() || binding_.Modified()) {
      // Cancel also reloads the field, so the selection covers the restored text.
      binding_.Cancel();
      selectAll();
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (ChangesText(event)) {
    TField* f = binding_.Field();
    QString t = event->text();
    // Only unmodified printable ASCII characters are checked against the field; typing x into an
    // integer field beeps and is dropped.
    bool plainChar = !t.isEmpty() && t.at(0).isPrint() &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!f || !binding_.CanModify() ||
        (plainChar && t.at(0).unicode() < 128 && !f->IsValidChar(static_cast<char>(t.at(0).unicode())))) {
      QApplication::beep();
      event->accept();
      return;
    }
    // The first change starts the record's edit; a refusal beeps and the key is lost.
    if (!binding_.Editing() && !binding_.BeginChange()) {
      QApplication::beep();
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A pending text survives coming back, after a refused commit or a popup; otherwise the edit
  // text replaces the display text.
  if (!binding_.Modified()) {
    Load();
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
      selectAll();
  }
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup of our own (calendar, calculator) takes the focus for a while; nothing to write yet.
  if (event->reason() == Qt::PopupFocusReason) return;
  // The refocus is queued so it runs after the focus change under way has finished.
  if (binding_.Modified() && !binding_.Commit()) {
    // Refused: back into the edit with the text selected, as the message asked.
    QTimer::singleShot(0, this, [this] {
      setFocus(Qt::OtherFocusReason);
      selectAll();
    });
    return;
  }
  // Swaps the edit text back for the display text.
  Load();
}

// --- TDBDateEdit ---

TDBDateEdit::TDBDateEdit(QWidget* parent)
    : TDBEdit(parent), popup_(new QWidget(this, Qt::Popup)), calendar_(new QCalendarWidget(popup_)) {
  setObjectName(QStringLiteral("DBDateEdit"));
  button_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  button_->setObjectName(QStringLiteral("btnCalendar"));
  button_->setToolTip(QStringLiteral("Calendar"));
  connect(button_, &QAction::triggered, this, &TDBDateEdit::ShowCalendar);
  auto* layout = new QVBoxLayout(popup_);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(calendar_);
  calendar_->setObjectName(QStringLiteral("calDropDown"));
  calendar_->setGridVisible(true);
  // Both activation (Enter, double-click) and a single click pick the date.
  connect(calendar_, &QCalendarWidget::activated, this, &TDBDateEdit::DatePicked);
  connect(calendar_, &QCalendarWidget::clicked, this, &TDBDateEdit::DatePicked);
}

void TDBDateEdit::ShowCalendar() {
  // isReadOnly follows the binding through UpdateReadOnly.
  if (isReadOnly()) return;
  QDate shown = QDate::currentDate();
  if (TField* f = Field(); f && !f->IsNull()) {
    try {
      int y, m, d;
      // A field that cannot be read as a date raises here.
      DecodeDate(f->AsDateTime(), y, m, d);
      shown = QDate(y, m, d);
    } catch (...) {
      // A value that cannot be read as a date shows today; the record is not touched.
    }
  }
  calendar_->setSelectedDate(shown);
  popup_->adjustSize();
  // Places the popup under the edit's bottom-left corner, in screen coordinates.
  popup_->move(mapToGlobal(QPoint(0, height())));
  popup_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

void TDBDateEdit::DatePicked(const QDate& date) {
  popup_->hide();
  setFocus(Qt::PopupFocusReason);
  TField* f = Field();
  // No field or an invalid date changes nothing.
  if (!f || !date.isValid()) return;
  if (!Binding().Editing() && !Binding().BeginChange()) return;
  try {
    // Writes the field itself, not the edit's text, so the Modified flag of the binding is not
    // set; a failure is reported.
    f->SetAsDateTime(EncodeDate(date.year(), date.month(), date.day()));
  } catch (...) {
    ShowException(std::current_exception());
  }
}

void TDBDateEdit::keyPressEvent(QKeyEvent* event) {
  // Only Alt+Down with no other modifier opens the drop-down.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
    ShowCalendar();
    event->accept();
    return;
  }
  TDBEdit::keyPressEvent(event);
}

// --- TDBCalcEdit ---

TDBCalcEdit::TDBCalcEdit(QWidget* parent)
    : TDBEdit(parent), calculator_(new TCalculatorPopup(this)) {
  setObjectName(QStringLiteral("DBCalcEdit"));
  button_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  button_->setObjectName(QStringLiteral("btnCalculator"));
  button_->setToolTip(QStringLiteral("Calculator"));
  connect(button_, &QAction::triggered, this, &TDBCalcEdit::ShowCalculator);
  // The result counts as the user's own change and is written when the edit is left.
  connect(calculator_, &TCalculatorPopup::accepted, this, [this](const QString& result) {
    setFocus(Qt::PopupFocusReason);
    // When the record cannot be edited, ReplaceText returns false and the result is dropped.
    ReplaceText(result);
  });
}

void TDBCalcEdit::ShowCalculator() {
  if (isReadOnly()) return;
  // The calculator starts from the edit's current text.
  calculator_->Start(text());
  calculator_->adjustSize();
  calculator_->move(mapToGlobal(QPoint(0, height())));
  calculator_->show();
  calculator_->setFocus(Qt::PopupFocusReason);
}

void TDBCalcEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
    ShowCalculator();
    event->accept();
    return;
  }
  TDBEdit::keyPressEvent(event);
}

}  // namespace ll
