/*
 * Runs one asynchronous GET to the update server and shows either the received text or a failure
 * message through the dialog service. Start creates the reply and arms a single-shot timer;
 * readyRead feeds ReadSome, finished feeds Done and the timer feeds Fail. reply_ is the shared
 * state: each outcome calls Stop, which clears it, so whichever of cut, completion or timeout
 * comes first shows its message and the others find no reply and return.
 */
#include "app/update/update_check.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "app/database_version.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TUpdateCheck::TUpdateCheck(QObject* parent, int timeoutMs)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  manager_->setProxy(QNetworkProxy::NoProxy);
  timer_.setSingleShot(true);
  timer_.setInterval(timeoutMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Fail(); });
}

TUpdateCheck::~TUpdateCheck() { Shutdown(); }

QUrl TUpdateCheck::RequestUrl() {
  QByteArray server = qgetenv(kUpdateServerVariable);
  QString base = server.isEmpty() ? QString::fromLatin1(kUpdateServer) : QString::fromUtf8(server);
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  QUrl url(base + QStringLiteral("updatecheck.php"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("Version"), QString::fromLatin1(kCurrentDatabaseVersion));
  url.setQuery(query);
  return url;
}

void TUpdateCheck::Start() {
  // After Shutdown no check starts again.
  if (reply_ || shuttingDown_) return;
  body_.clear();
  cut_ = false;
  QNetworkRequest request(RequestUrl());
  // A redirect is followed only to the same scheme, host and port.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::SameOriginRedirectPolicy);
  reply_ = manager_->get(request);
  connect(reply_, &QNetworkReply::readyRead, this, [this] { ReadSome(); });
  connect(reply_, &QNetworkReply::finished, this, [this] { Done(); });
  timer_.start();
  emit RunningChanged(true);
}

void TUpdateCheck::ReadSome() {
  if (!reply_ || cut_) return;
  // Reading one byte beyond what still fits is enough to detect an oversize answer: with 65,530
  // bytes held, at most 7 more are read.
  body_ += reply_->read(kMaxAnswerBytes - body_.size() + 1);
  if (body_.size() > kMaxAnswerBytes) {
    // Enough: the rest is not fetched.
    body_.truncate(kMaxAnswerBytes);
    cut_ = true;
    // Stop clears reply_ before anything is shown, so Running() is already false when
    // RunningChanged(false) is emitted.
    Stop();
    QString text = QString::fromUtf8(body_);
    emit RunningChanged(false);
    Dialogs().MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
    emit Finished(text, true);
  }
}

void TUpdateCheck::Done() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A 3xx left as the final status is a redirect that was not followed; status 0 means no HTTP
  // status arrived.
  bool redirected = status >= 300 && status < 400;
  if (reply->error() != QNetworkReply::NoError || redirected || status == 0) {
    Fail();
    return;
  }
  ReadSome();
  if (!reply_) return;  // cut and shown already
  Stop();
  QString text = QString::fromUtf8(body_);
  emit RunningChanged(false);
  Dialogs().MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
  emit Finished(text, true);
}

void TUpdateCheck::Fail() {
  if (!reply_) return;
  Stop();
  QString text = QString::fromLatin1(kUpdateFailedMessage);
  emit RunningChanged(false);
  Dialogs().MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
  emit Finished(text, false);
}

void TUpdateCheck::Stop() {
  timer_.stop();
  if (QNetworkReply* reply = reply_) {
    reply_ = nullptr;
    // Disconnecting before abort keeps any signal the reply still emits from reaching ReadSome or
    // Done.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

void TUpdateCheck::Shutdown() {
  shuttingDown_ = true;
  bool wasRunning = reply_ != nullptr;
  Stop();
  if (wasRunning) emit RunningChanged(false);
}

}  // namespace ll
