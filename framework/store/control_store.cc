#include "framework/store/control_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The store holds the SMTP password: its file is readable and writable by its owner only. A new
// file is made that way before the first write (the writer keeps the permissions of the file it
// replaces), and an existing one is narrowed after each write.
void KeepPrivate(const QString& fileName, bool beforeWrite) {
  if (fileName.isEmpty()) return;
  const QByteArray path = QFile::encodeName(fileName);
  if (beforeWrite) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  ::chmod(path.constData(), 0600);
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
  KeepPrivate(settings->fileName(), true);
  settings->setValue(key, value);
  settings->sync();
  KeepPrivate(settings->fileName(), false);
}

QString TControlStore::FileName() const { return Open(iniFile_)->fileName(); }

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
