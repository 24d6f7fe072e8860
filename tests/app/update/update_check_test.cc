// The update check against a real HTTP server on the loopback interface, started by the test:
// plain answers, a huge one, one that never comes, a connection closed early, markup, errors and
// redirects.
#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/update/update_check.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

// Answers every request in one way.
class LoopbackServer : public QObject {
 public:
  // Answer and Status both send statusLine, the headers and the body. Silent never replies.
  // CloseAtOnce aborts the connection. CloseMidBody promises 5000 bytes, sends five and then
  // closes.
  enum class Mode { Answer, Silent, CloseAtOnce, CloseMidBody, Status };

  // Listens on a free loopback port. Each accepted socket is parented to the server object, so it
  // is deleted with it, and gets its own read handler.
  LoopbackServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
      }
    });
  }
  // The base the check is pointed at. The request line checked later shows that the check asks for
  // /updatecheck.php under it, with the version as a query.
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }
  quint16 Port() const { return server_.serverPort(); }

  Mode mode = Mode::Answer;
  QByteArray body;
  QByteArray statusLine = "HTTP/1.1 200 OK";
  QByteArray extraHeaders;
  // When set, the next request is sent there with a redirect, and the one after is answered.
  QByteArray redirectOnceTo;
  // Counts complete request headers across all connections, including ones that were only
  // redirected.
  int requests = 0;
  QByteArray lastRequestLine;

 private:
  // Data can arrive in pieces, so it is buffered per socket until the blank line that ends the
  // headers; a request body is never read. A pending redirect takes precedence over the mode and
  // is used once.
  void Read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    ++requests;
    lastRequestLine = buffer.left(buffer.indexOf("\r\n"));
    buffer.clear();
    if (!redirectOnceTo.isEmpty()) {
      // Content-Length 0 and Connection: close make the 302 a complete reply, so the client can
      // act on it at once.
      socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirectOnceTo +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
      redirectOnceTo.clear();
      return;
    }
    switch (mode) {
      case Mode::Silent:
        return;
      case Mode::CloseAtOnce:
        socket->abort();
        return;
      case Mode::CloseMidBody:
        // Five bytes of the promised 5000 are sent, so the reply ends short and the check must
        // treat it as a failure.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nNew v");
        socket->flush();
        socket->disconnectFromHost();
        return;
      case Mode::Answer:
      case Mode::Status:
        // extraHeaders sit directly before the Connection header, so each one must end with its
        // own CR LF.
        socket->write(statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n" + extraHeaders +
                      "Connection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        return;
    }
  }
  QTcpServer server_;
  // Keyed by socket, so partial requests on different connections never mix.
  QHash<QTcpSocket*, QByteArray> buffers_;
};

class UpdateCheckTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    // Points every check in the test at this server through the environment. TearDown removes the
    // variable so the address test sees none.
    qputenv(kUpdateServerVariable, server_.Address().toUtf8());
  }
  void TearDown() override {
    qunsetenv(kUpdateServerVariable);
    ProgramFolderTest::TearDown();
  }
  // Runs one check to its end; returns what was shown.
  QString Run(int timeoutMs = 5000) {
    // The timeout is handed to the check. The failure tests pass 300 ms so a silent server fails
    // quickly, well inside the loop's 20-second guard.
    TUpdateCheck check(nullptr, timeoutMs);
    QSignalSpy running(&check, &TUpdateCheck::RunningChanged);
    QEventLoop loop;
    QObject::connect(&check, &TUpdateCheck::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a hung check fails, never hangs
    check.Start();
    EXPECT_TRUE(check.Running());  // Start returned before the answer
    loop.exec();
    EXPECT_FALSE(check.Running());
    EXPECT_EQ(running.count(), 2);  // the menu item is disabled, then enabled again
    // Success and failure alike must show exactly one message box per check.
    EXPECT_EQ(script_->MessageTexts().size(), 1);
    return script_->MessageTexts().value(0);
  }
  LoopbackServer server_;
};

TEST_F(UpdateCheckTest, ThePlainAnswerIsShownAsItCame) {
  // The text must come through unchanged, CR LF included. The request line proves that the version
  // is sent as a query parameter.
  server_.body = "You have the newest version.\r\nThanks.";
  EXPECT_EQ(Run(), "You have the newest version.\r\nThanks.");
  EXPECT_EQ(server_.lastRequestLine, "GET /updatecheck.php?Version=4.0.3 HTTP/1.1");
}

TEST_F(UpdateCheckTest, MarkupIsShownAsTextNotRead) {
  server_.body = "<html><body><b>Version 5</b> <a href=\"x\">get it</a></body></html>";
  EXPECT_EQ(Run(), QString::fromUtf8(server_.body));
  // The box is of the custom type, and its text equals the raw markup.
  EXPECT_EQ(script_->Shown()[0].type, TMsgDlgType::mtCustom);
}

TEST_F(UpdateCheckTest, AnEmptyAnswerShowsAnEmptyBox) {
  EXPECT_EQ(Run(), "");
}

TEST_F(UpdateCheckTest, TenMegabytesAreCutAt64KiB) {
  // Ten MiB of the letters a to z repeated. Only the first 65536 bytes may be shown, and since
  // they are plain ASCII, reading them as Latin-1 gives the same text.
  server_.body.resize(10 * 1024 * 1024);
  for (int i = 0; i < server_.body.size(); ++i) server_.body[i] = static_cast<char>('a' + i % 26);
  QString shown = Run();
  EXPECT_EQ(shown.size(), 64 * 1024);
  EXPECT_EQ(shown, QString::fromLatin1(server_.body.left(64 * 1024)));
}

// name becomes the suffix of each test's name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct FailureCase {
  const char* name;
  LoopbackServer::Mode mode;
  const char* statusLine;
};

class UpdateFailureTest : public UpdateCheckTest,
                          public ::testing::WithParamInterface<FailureCase> {};

// Silent, early closes and error statuses must all end in the same failure text; the body "Not
// here" is never shown.
TEST_P(UpdateFailureTest, ShowsTheFailureText) {
  server_.mode = GetParam().mode;
  server_.statusLine = GetParam().statusLine;
  server_.body = "Not here";
  EXPECT_EQ(Run(300), "Failed to connect to server. Could not check for updates.");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, UpdateFailureTest,
    ::testing::Values(FailureCase{"NeverAnswers", LoopbackServer::Mode::Silent, ""},
                      FailureCase{"ClosesAtOnce", LoopbackServer::Mode::CloseAtOnce, ""},
                      FailureCase{"ClosesMidBody", LoopbackServer::Mode::CloseMidBody, ""},
                      FailureCase{"NotFound", LoopbackServer::Mode::Status, "HTTP/1.1 404 Not Found"},
                      FailureCase{"ServerError", LoopbackServer::Mode::Status,
                                  "HTTP/1.1 500 Internal Server Error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, NoServerAtAllShowsTheFailureText) {
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  qputenv(kUpdateServerVariable, QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
  EXPECT_EQ(Run(), "Failed to connect to server. Could not check for updates.");
}

TEST_F(UpdateCheckTest, ARedirectToAnotherHostIsNotFollowedOneOnTheSameServerIs) {
  // Although "localhost" on another port is the same machine, the check does not follow the
  // redirect, and the other server gets no request. A relative Location on the same server is
  // followed.
  LoopbackServer other;
  other.body = "Elsewhere";
  server_.redirectOnceTo = "http://localhost:" + QByteArray::number(other.Port()) + "/updatecheck.php";
  EXPECT_EQ(Run(), "Failed to connect to server. Could not check for updates.");
  EXPECT_EQ(other.requests, 0);

  // Clears the first run's message so Run's one-message check counts only the second run.
  script_->ClearLog();
  LoopbackServer same;
  qputenv(kUpdateServerVariable, same.Address().toUtf8());
  same.body = "Moved answer";
  same.redirectOnceTo = "/moved.txt";
  EXPECT_EQ(Run(), "Moved answer");
  EXPECT_EQ(same.lastRequestLine, "GET /moved.txt HTTP/1.1");
}

TEST_F(UpdateCheckTest, ShutdownDropsAPendingReplyWithoutAMessage) {
  // The 100 ms wait lets the request go out. The later 400 ms outlasts the 200 ms timeout, so a
  // timeout message would have appeared if shutdown had not dropped the reply.
  server_.mode = LoopbackServer::Mode::Silent;
  TUpdateCheck check(nullptr, 200);
  check.Start();
  QEventLoop loop;
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  check.Shutdown();
  EXPECT_FALSE(check.Running());
  QTimer::singleShot(400, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(script_->Shown().empty());
  check.Start();  // nothing more is asked once shutdown has begun
  EXPECT_FALSE(check.Running());
}

TEST(UpdateCheckAddress, IsTheProgramsServerUnlessTheVariableIsSet) {
  qunsetenv(kUpdateServerVariable);
  // With no variable set, the address is the built-in one, and the default timeout is 15 seconds.
  EXPECT_EQ(TUpdateCheck::RequestUrl().toString(),
            "http://www.corvalen.example/updatecheck.php?Version=4.0.3");
  EXPECT_EQ(TUpdateCheck::kTimeoutMs, 15000);
}

}  // namespace
}  // namespace ll
