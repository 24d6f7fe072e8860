/*
 * Keeps one running copy per instance name with a lock file in the temporary folder and a local
 * socket of the same name. ClaimSingleInstance is called once at start: the winner listens and
 * answers each incoming "activate" message through BringForward, which raises the modal, pop-up or
 * main window and emits BroughtForward; a loser sends that message to the winner and drops its
 * lock object.
 */
#include "framework/widgets/app_manager.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>

#include <unistd.h>

namespace ll {

Q_LOGGING_CATEGORY(lcInstance, "ledgerlark.instance")

namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kConnectAttempts = 50;  // the running copy may still be setting up its socket
constexpr int kConnectWaitMs = 100;

}  // namespace

TAppManager::TAppManager(QObject* parent) : QObject(parent) {}

TAppManager::~TAppManager() {
  if (server_) server_->close();
}

QString TAppManager::DefaultInstanceName(const QString& appDir) {
  QByteArray folder = QDir::cleanPath(QDir(appDir).absolutePath()).toUtf8();
  // Only the first 16 hex digits of the SHA-1 of the cleaned absolute path are kept; with the user
  // id this gives one name per user and folder, however the path was spelled.
  QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("Ledgerlark-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

bool TAppManager::ClaimSingleInstance(const QString& instanceName) {
  lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(instanceName + QStringLiteral(".lock")));
  lock_->setStaleLockTime(0);  // a lock is stale only when its owner no longer runs
  // A zero timeout makes the call answer at once instead of waiting for the other copy.
  if (lock_->tryLock(0)) {
    QLocalServer::removeServer(instanceName);  // a socket left by a copy that died
    server_ = new QLocalServer(this);
    // Only the same user may connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen is only logged: this process still counts as the running copy, though later
    // starts cannot reach it.
    if (!server_->listen(instanceName)) {
      qCWarning(lcInstance) << "cannot serve" << instanceName << server_->errorString();
    } else {
      qCInfo(lcInstance) << "serving" << instanceName;
    }
    connect(server_, &QLocalServer::newConnection, this, &TAppManager::OnNewConnection);
    return true;
  }
  // Another copy runs: ask it to come forward.
  QLocalSocket socket;
  // Up to 50 tries, each waiting 100 ms to connect and then sleeping 100 ms, so a copy that never
  // answers costs about ten seconds.
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    socket.connectToServer(instanceName);
    if (socket.waitForConnected(kConnectWaitMs)) break;
    QThread::msleep(kConnectWaitMs);
  }
  if (socket.state() == QLocalSocket::ConnectedState) {
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    qCInfo(lcInstance) << "another copy runs; asked it to come forward";
  } else {
    qCInfo(lcInstance) << "another copy runs but does not answer";
  }
  lock_.reset();
  return false;
}

void TAppManager::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->readAll().contains("activate")) BringForward();
    });
  }
}

void TAppManager::BringForward() {
  QWidget* target = QApplication::activeModalWidget();
  if (!target) target = QApplication::activePopupWidget();
  if (!target) target = mainWindow_;
  if (mainWindow_ && mainWindow_->isMinimized()) mainWindow_->showNormal();
  if (target) {
    if (target->isMinimized()) target->showNormal();
    target->raise();
    target->activateWindow();
  }
  qCInfo(lcInstance) << "brought forward by another start";
  emit BroughtForward();
}

}  // namespace ll
