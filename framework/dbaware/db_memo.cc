/*
 * Binds a plain-text editor to one record field through a field binding, which calls Load when the
 * value should be shown, OnStore when the text must be written back, and OnStateChange when
 * editability may change. Keys and drops that would change text first ask the binding to begin a
 * change and are refused with a beep when it cannot. Leaving the widget commits, and a failed
 * commit pulls focus back.
 */
#include "framework/dbaware/db_memo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace ll {

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("DBMemo"));
  setTabChangesFocus(true);
  binding_.OnLoad = [this] { Load(); };
  binding_.OnStore = [this] { binding_.Field()->SetAsString(toPlainText().toStdString()); };
  binding_.OnStateChange = [this] { setReadOnly(!binding_.CanModify()); };
  // Text set by Load itself must not mark the record modified, hence the loading_ guard.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!loading_) binding_.Changed();
  });
  setReadOnly(true);
}

TDBMemo::~TDBMemo() { binding_.OnLoad = nullptr; binding_.OnStateChange = nullptr; }

void TDBMemo::Load() {
  loading_ = true;
  QString t;
  if (TField* f = binding_.Field()) {
    try {
      t = QString::fromStdString(f->AsString());
    } catch (...) {
      // A value that cannot be read shows empty; the record is not touched.
    }
  }
  // Skipping an unchanged text keeps the cursor position and undo history.
  if (t != toPlainText()) setPlainText(t);
  loading_ = false;
  setReadOnly(!binding_.CanModify());
}

void TDBMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && (binding_.Editing() || binding_.Modified())) {
    binding_.Cancel();
    event->accept();
    return;
  }
  bool changes = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
                 event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                 event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                 (!event->text().isEmpty() && event->text().at(0).isPrint() &&
                  !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
  if (changes && !binding_.Editing() && !binding_.BeginChange()) {
    QApplication::beep();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source) {
  if (!binding_.Editing() && !binding_.BeginChange()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Refocusing is queued so it runs after the focus change under way has finished.
  if (binding_.Modified() && !binding_.Commit())
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

}  // namespace ll
