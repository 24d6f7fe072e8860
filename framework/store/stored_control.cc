/*
 * Binds one control's text to one store key through two callbacks, so text boxes, memos and lists
 * share the same logic. Load sets the text under the loading_ guard, Changed writes each change
 * unless that guard is up, and Destroying writes once more except for lists. Memo line breaks are
 * stored as CR LF and shown as LF.
 */
#include "framework/store/stored_control.h"

#include <utility>

namespace ll {

TStoredControl::TStoredControl(TControlStore& store, QString key, Kind kind,
                               std::function<QString()> text,
                               std::function<void(const QString&)> setText)
    : store_(store), key_(std::move(key)), kind_(kind), text_(std::move(text)),
      setText_(std::move(setText)) {}

QString TStoredControl::StoredForm(const QString& text) const {
  if (kind_ != Kind::Memo) return text;
  QString stored = text;
  // Collapsing first keeps existing CR LF pairs from doubling: "a\r\nb\nc" becomes "a\nb\nc", then
  // "a\r\nb\r\nc".
  stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

void TStoredControl::Load() {
  const QString missing = QString::fromLatin1(kMissing);
  QString stored = store_.ReadString(key_, missing);
  if (stored == missing) return;
  if (kind_ == Kind::Memo) stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Setting the text fires the control's change notice; what was just read is not written back.
  loading_ = true;
  setText_(stored);
  loading_ = false;
}

void TStoredControl::Changed() {
  if (loading_) return;
  store_.WriteString(key_, StoredForm(text_()));
}

void TStoredControl::Destroying() {
  if (kind_ == Kind::List) return;
  store_.WriteString(key_, StoredForm(text_()));
}

int TStoredControl::MatchingEntry(const QStringList& items, const QString& text) {
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

}  // namespace ll
