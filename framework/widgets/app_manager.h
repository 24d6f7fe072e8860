// The application manager's single-instance guard: at most one running copy of the program per
// installation folder and user.
//
// The first copy holds a lock file and serves a local socket named after the instance name.
// A later copy finds the lock held, connects to that socket and asks the running copy to come
// forward; it then must end at once (exit code 0) without touching the database. A lock left by
// a copy that died is taken over. The running copy, when asked, brings its active modal or
// pop-up window, else its main window, to the top, restoring it when minimised.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

namespace ll {

class TAppManager : public QObject {
  Q_OBJECT
 public:
  explicit TAppManager(QObject* parent = nullptr);
  ~TAppManager() override;

  // The default name for a program living in `appDir`: one name per user and folder.
  static QString DefaultInstanceName(const QString& appDir);

  // Claims the single instance under `instanceName`. Returns true when this process is now the
  // running copy; false when another copy runs, which has then been asked to come forward.
  bool ClaimSingleInstance(const QString& instanceName);

  // The window brought forward when another copy starts.
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }

  // Brings the program's windows forward, as when another copy starts.
  void BringForward();

 signals:
  // Emitted after another copy asked this one to come forward.
  void BroughtForward();

 private:
  void OnNewConnection();

  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  QPointer<QWidget> mainWindow_;
};

}  // namespace ll
