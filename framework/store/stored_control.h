// A control bound to one key of the control store, without knowing what kind of control it is:
// a text box, a memo or a drop-down list hands over how to read and set its text.
//
//   Load()      when the window's controls have loaded: reads the key with the default "ERROR";
//               any other result becomes the control's text (a list selects the entry equal to
//               it ignoring case, or nothing when none is), so a missing value leaves the
//               control's design-time text.
//   Changed()   on every change of the text (each keystroke, each new selection): writes it.
//   Destroying()  when the control goes at shutdown: a text box or memo writes its text once
//               more (so a first shutdown stores the design-time texts); a list does not.
// A memo keeps its lines separated by line feeds; the store holds them separated by carriage
// return and line feed.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "framework/store/control_store.h"

namespace ll {

class TStoredControl {
 public:
  enum class Kind { Edit, Memo, List };

  // `text` reads the control's text; `setText` sets it (for a list: selects the entry equal to
  // the text ignoring case, or none).
  TStoredControl(TControlStore& store, QString key, Kind kind, std::function<QString()> text,
                 std::function<void(const QString&)> setText);

  void Load();
  void Changed();
  void Destroying();

  const QString& Key() const { return key_; }

  // The text the store gives when it has no value.
  static constexpr const char* kMissing = "ERROR";

  // The entry of `items` equal to `text` ignoring case, or -1.
  static int MatchingEntry(const QStringList& items, const QString& text);

 private:
  QString StoredForm(const QString& text) const;

  TControlStore& store_;
  QString key_;
  Kind kind_;
  std::function<QString()> text_;
  std::function<void(const QString&)> setText_;
  bool loading_ = false;
};

}  // namespace ll
