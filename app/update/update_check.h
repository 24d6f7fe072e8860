// The update check: asks the maker's web server whether a newer version exists and shows its
// answer to the user as plain text.
//
// The request is GET <server>updatecheck.php?Version=4.0.3, without a proxy. The server address
// is kUpdateServer, or the value of the environment variable LEDGERLARK_UPDATE_SERVER when set
// (tests point it at a server of their own). The check never blocks the user interface: Start
// returns at once, Running() is true (and RunningChanged tells) until the answer or the failure
// has been shown, so the menu item can stay disabled meanwhile. The answer is shown as it came,
// never read as markup, and cut at 64 KiB; the download stops there. After 15 seconds without a
// complete answer, on any network or HTTP error, and on a redirect to another host (which is not
// followed), "Failed to connect to server. Could not check for updates." is shown instead.
// Shutdown() drops a pending reply without showing anything.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace ll {

inline constexpr const char* kUpdateServer = "http://www.corvalen.example/";
inline constexpr const char* kUpdateServerVariable = "LEDGERLARK_UPDATE_SERVER";
inline constexpr const char* kUpdateFailedMessage =
    "Failed to connect to server. Could not check for updates.";

class TUpdateCheck : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimeoutMs = 15000;
  static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

  explicit TUpdateCheck(QObject* parent = nullptr, int timeoutMs = kTimeoutMs);
  ~TUpdateCheck() override;

  // The address the check asks.
  static QUrl RequestUrl();

  // Sends the request unless one is pending; the outcome is shown through the dialog service.
  void Start();
  bool Running() const { return reply_ != nullptr; }
  // Shutdown has begun: a pending reply is dropped and nothing more is shown.
  void Shutdown();

 signals:
  void RunningChanged(bool running);
  // The text shown (the answer, or the failure message) after it was shown.
  void Finished(const QString& shown, bool succeeded);

 private:
  void ReadSome();
  void Done();
  void Fail();
  void Stop();

  QNetworkAccessManager* manager_ = nullptr;
  QPointer<QNetworkReply> reply_;
  QTimer timer_;
  QByteArray body_;
  bool cut_ = false;
  bool shuttingDown_ = false;
};

}  // namespace ll
