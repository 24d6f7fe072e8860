#include "framework/store/control_store.h"

#include <QSettings>

#include <memory>
#include <utility>

namespace ll {
namespace {

std::unique_ptr<QSettings> Open(const QString& iniFile) {
  auto settings = iniFile.isEmpty()
                      ? std::make_unique<QSettings>(TControlStore::kOrganization,
                                                    TControlStore::kApplication)
                      : std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
  settings->beginGroup(TControlStore::kSection);
  return settings;
}

}  // namespace

TControlStore::TControlStore() = default;
TControlStore::TControlStore(QString iniFile) : iniFile_(std::move(iniFile)) {}

QString TControlStore::ReadString(const QString& key, const QString& defaultValue) const {
  auto settings = Open(iniFile_);
  if (!settings->contains(key)) return defaultValue;
  return settings->value(key).toString();
}

void TControlStore::WriteString(const QString& key, const QString& value) {
  auto settings = Open(iniFile_);
  settings->setValue(key, value);
  settings->sync();
}

bool TControlStore::ReadBool(const QString& key, bool defaultValue) const {
  bool ok = false;
  int value = ReadString(key, QString()).trimmed().toInt(&ok);
  return ok ? value != 0 : defaultValue;
}

void TControlStore::WriteBool(const QString& key, bool value) {
  WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TControlStore::ReadFloat(const QString& key, double defaultValue) const {
  bool ok = false;
  double value = ReadString(key, QString()).trimmed().toDouble(&ok);
  return ok ? value : defaultValue;
}

bool TControlStore::Contains(const QString& key) const { return Open(iniFile_)->contains(key); }

}  // namespace ll
