// The store of the program's options: one text value per key in the section "Settings" of the
// user's settings for organisation "Corvalen", application "Ledgerlark" (on Linux the INI file
// ~/.config/Corvalen/Ledgerlark.conf, group [Settings]).
//
// Every value is kept as text. Flags are written as "1" or "0"; a flag is read as an integer
// from its text, any non-zero integer meaning true, and a missing value or one that is not an
// integer gives the caller's default. Each operation opens the store, acts and closes it again,
// so two stores on the same file never hold stale copies. The file is readable and writable by
// its owner only, since it holds the SMTP password.
#pragma once

#include <QString>

namespace ll {

class TControlStore {
 public:
  // The user's own store.
  TControlStore();
  // A store kept in the INI file `iniFile` (tests).
  explicit TControlStore(QString iniFile);

  QString ReadString(const QString& key, const QString& defaultValue) const;
  void WriteString(const QString& key, const QString& value);
  bool ReadBool(const QString& key, bool defaultValue) const;
  void WriteBool(const QString& key, bool value);
  // The stored text as a number; a missing or unreadable value gives `defaultValue`.
  double ReadFloat(const QString& key, double defaultValue) const;
  bool Contains(const QString& key) const;
  // The file the values are kept in.
  QString FileName() const;

  static constexpr const char* kOrganization = "Corvalen";
  static constexpr const char* kApplication = "Ledgerlark";
  static constexpr const char* kSection = "Settings";

 private:
  QString iniFile_;  // empty: the user's store
};

}  // namespace ll
