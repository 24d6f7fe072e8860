// The SMTP dialogue against a scripted server on loopback: greetings, refusals, servers that
// stop answering or send replies that cannot be read, and connections that break.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <fstream>
#include <regex>

#include "delivery/smtp/smtp_texts.h"
#include "tests/delivery/smtp/scripted_server.h"
#include "tests/delivery/smtp/smtp_test_support.h"

namespace ll::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Appends the parts in the order given, which lets a prefix of steps such as a first greeting line
// and a pause go in front of a stock dialogue.
std::vector<TScriptStep> Concat(std::vector<std::vector<TScriptStep>> parts) {
  std::vector<TScriptStep> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The dialogue up to the reply to DATA, with `greeting` first.
std::vector<TScriptStep> UpToData(const std::string& greeting = "220 mail.test ready\r\n") {
  // Stops right after the 354 reply, so each test adds its own way of ending the data phase.
  return {Send(greeting),     Expect("HELO "),      Send("250 mail.test\r\n"),
          Expect("MAIL FROM:"), Send("250 OK\r\n"), Expect("RCPT TO:"),
          Send("250 OK\r\n"),   Expect("DATA"),     Send("354 go ahead\r\n")};
}

// One row of the parametrized dialogue test; unlike its neighbours, withAttachment has a default,
// so most rows leave it out.
struct TDialogueCase {
  const char* name;
  std::vector<TScriptStep> script;
  bool accepted;                  // OnSuccessSend raised
  // The value Execute must return. In the table it is false when the dialogue fails before HELO is
  // answered with a 250, and true for failures after that point.
  bool executeResult;
  std::vector<std::string> errors;  // each a regular expression for "status|text"
  std::string exception;            // the text shown through ShowException, if any
  // True when the server must log exactly one "QUIT" line, false when it must log none.
  bool quitSent;
  bool withAttachment = false;      // a 300 KB attachment, so writes outrun a closing server
};

// A CRLF-ended reply of 1506 bytes: it has a proper line end and is still expected to be reported
// as too long.
std::string TooLongLine() { return "220 " + std::string(1500, 'x') + "\r\n"; }

// Error patterns are matched against the whole "status|text" string. The status is 0 in most rows,
// but it is 500 where QUIT gets a non-221 reply. For a break during the data, it may be 0, 32 or
// 104 (EPIPE and ECONNRESET on Linux), depending on whether the mailer sees the close on a read or
// on a write. BusyThenReady sends a 554 line and then a full dialogue, and the row expects the
// message to be accepted with no error.
const TDialogueCase kDialogueCases[] = {
    {"SingleLineGreeting", AcceptOneMessage(), true, true, {}, "", true},
    {"MultiLineGreetingInOnePacket",
     AcceptOneMessage("220-mail.test first line\r\n220 mail.test ready\r\n"), true, true, {}, "",
     true},
    {"MultiLineGreetingInTwoPackets",
     Concat({{Send("220-mail.test first line\r\n"), Pause(250)},
             AcceptOneMessage("220 mail.test ready\r\n")}),
     true, true, {}, "", true},
    {"BusyThenReady", Concat({{Send("554 busy\r\n"), Pause(100)}, AcceptOneMessage()}), true,
     true, {}, "", true},
    {"RepliesEndedByBareLineFeed",
     {Send("220 ready\n"), Expect("HELO"), Send("250 hi\n"), Expect("MAIL"), Send("250 ok\n"),
      Expect("RCPT"), Send("250 ok\n"), Expect("DATA"), Send("354 go\n"), ReadData(),
      Send("250 ok\n"), Expect("QUIT"), Send("221 bye\n")},
     true, true, {}, "", true},
    {"ServiceNotAvailable", {Send("421 mail.test closing down\r\n")}, false, false,
     {"0\\|421 mail.test closing down"}, kNotConnected, false},
    {"HeloRefused", {Send("220 ready\r\n"), Expect("HELO"), Send("501 bad host name\r\n")}, false,
     false, {"0\\|501 bad host name"}, kNotConnected, false},
    {"SenderRefused",
     {Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"), Expect("MAIL FROM:"),
      Send("553 sender not allowed\r\n")},
     false, true, {"0\\|553 sender not allowed"}, "", false},
    {"RecipientRefused",
     {Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"), Expect("MAIL FROM:"),
      Send("250 OK\r\n"), Expect("RCPT TO:"), Send("550 5.1.1 No such user here\r\n")},
     false, true, {"0\\|550 5.1.1 No such user here"}, "", false},
    {"MessageRefusedAtEndOfData",
     Concat({UpToData(), {ReadData(), Send("552 message too big\r\n")}}), false, true,
     {"0\\|552 message too big"}, "", false},
    {"QuitNotAnsweredWith221",
     Concat({UpToData(), {ReadData(), Send("250 queued\r\n"), Expect("QUIT"),
                          Send("500 no thanks\r\n")}}),
     true, true, {"500\\|no thanks"}, "", true},
    // The reply before was "250": a closed connection must not pass for another one.
    {"ClosedAfterMailFrom",
     {Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"), Expect("MAIL FROM:"),
      Send("250 OK\r\n"), Close()},
     false, true, {"0\\|Connection closed by server|104\\|Connection to server lost .*"}, "", false},
    {"ClosedInTheMiddleOfData", Concat({UpToData(), {ReadBytes(20000), Close()}}), false, true,
     {"(0|32|104)\\|Connection (closed by server|to server lost .*)"}, "", false, true},
    {"NoGreeting", {Hold()}, false, false, {"0\\|No reply from server within 2 seconds"},
     kNotConnected, false},
    {"RefusingGreetingThenSilence", {Send("554 no service here\r\n"), Hold()}, false, false,
     {"0\\|No reply from server within 2 seconds"}, kNotConnected, false},
    {"HeloNeverAnswered", {Send("220 ready\r\n"), Expect("HELO"), Hold()}, false, false,
     {"0\\|No reply from server within 2 seconds"}, kNotConnected, false},
    // "2500" is no "250": neither after HELO nor at the end of the data.
    {"FourDigitReplyToHelo", {Send("220 ready\r\n"), Expect("HELO"), Send("2500 hi\r\n")},
     false, false, {"0\\|2500 hi"}, kNotConnected, false},
    {"FourDigitReplyAtEndOfData", Concat({UpToData(), {ReadData(), Send("2500 queued\r\n")}}),
     false, true, {"0\\|2500 queued"}, "", false},
    {"NoReplyToEndOfData", Concat({UpToData(), {ReadData(), Hold()}}), false, true,
     {"0\\|No reply from server within 2 seconds"}, "", false},
    {"GreetingWithoutLineEnd", {Send("220 mail.test ready"), Hold()}, false, false,
     {"0\\|Reply from server not ended by CR LF"}, kNotConnected, false},
    {"GreetingWithoutLineEndThenClosed", {Send("220 mail.test ready"), Close()}, false, false,
     {"0\\|Reply from server not ended by CR LF"}, kNotConnected, false},
    {"GreetingLongerThanTheReadBuffer", {Send(TooLongLine()), Hold()}, false, false,
     {"0\\|Reply from server too long"}, kNotConnected, false},
    {"EndlessUnterminatedReply", {Send(std::string(5000, 'x')), Hold()}, false, false,
     {"0\\|Reply from server too long"}, kNotConnected, false},
};

// Cases print as their names in test listings.
void PrintTo(const TDialogueCase& c, std::ostream* os) { *os << c.name; }

// Parametrized over kDialogueCases; each row runs ReportsTheOutcome once.
class DialogueTest : public ::testing::TestWithParam<TDialogueCase> {};

TEST_P(DialogueTest, ReportsTheOutcome) {
  const TDialogueCase& c = GetParam();
  // Declared before t, so the server outlives the mailer and still logs whatever the mailer sends
  // up to its final close.
  TScriptedServer server(c.script);
  TMailerUnderTest t(server.Port());
  TMailMessage* m = t.AddMessage();
  std::string file =
      ::testing::TempDir() + "/ll_dialogue_" + std::to_string(::getpid()) + ".bin";
  if (c.withAttachment) {
    std::ofstream(file, std::ios::binary) << std::string(300000, 'A');
    m->Attachments.Add(file);
  }

  bool result = t.mailer.Execute();

  EXPECT_EQ(result, c.executeResult);
  EXPECT_EQ(t.Count("success"), c.accepted ? 1 : 0);
  std::vector<std::string> errors = t.Errors();
  // ASSERT rather than EXPECT, so the loop below never indexes past either vector; the full event
  // log is printed when the counts differ.
  ASSERT_EQ(errors.size(), c.errors.size()) << ::testing::PrintToString(t.log);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // regex_match must cover the whole string, which is why the expected patterns escape "|" as
    // "\\|".
    EXPECT_TRUE(std::regex_match(errors[i], std::regex(c.errors[i])))
        << errors[i] << " does not match " << c.errors[i];
  }
  if (c.exception.empty()) {
    EXPECT_THAT(t.Exceptions(), IsEmpty());
  } else {
    EXPECT_THAT(t.Exceptions(), ElementsAre(c.exception));
  }
  // Blocks until the server thread ends: after Hold or the drain that follows the script, that
  // happens once the mailer has closed the connection.
  std::vector<std::string> received = server.Received();
  EXPECT_EQ(std::count(received.begin(), received.end(), "QUIT"), c.quitSent ? 1 : 0);
  EXPECT_FALSE(t.mailer.Connected());
  EXPECT_FALSE(t.mailer.Busy());
  // Problems must be empty only for accepted rows, where every Expect in the script had to match.
  if (c.accepted) EXPECT_THAT(server.Problems(), IsEmpty());
  std::remove(file.c_str());
}

// The case name becomes the test name, so each name must be unique and a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Cases, DialogueTest, ::testing::ValuesIn(kDialogueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Connecting, the greeting and HELO share one time limit: however the server spreads its
// silence over them, the attempt ends within that limit.
TEST(Dialogue, AConnectionAttemptEndsWithinTheTimeLimit) {
  constexpr int kLimitMs = 2000;
  // Each script spends the silence in its own way: silent from the start; a late greeting followed
  // by silence after HELO; a 554 every 700 ms; and 1000 plus 900 ms of waiting before a 220 and
  // then silence after HELO. Every variant must still end within one 2000 ms limit.
  const std::vector<TScriptStep> scripts[] = {
      {Hold()},
      {Pause(1500), Send("220 ready\r\n"), Expect("HELO"), Hold()},
      {Send("554 busy\r\n"), Pause(700), Send("554 still busy\r\n"), Pause(700),
       Send("554 busy again\r\n"), Pause(700), Send("554 and again\r\n"), Hold()},
      {Pause(1000), Send("554 busy\r\n"), Pause(900), Send("220 ready\r\n"), Expect("HELO"),
       Hold()},
  };
  for (const auto& script : scripts) {
    // The pointer difference gives the script's index, so a failure names which of the four
    // scripts it came from.
    SCOPED_TRACE(::testing::PrintToString(&script - scripts));
    TScriptedServer server(script);
    TMailerUnderTest t(server.Port(), kLimitMs);
    t.AddMessage();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.mailer.Execute());
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    // Allows 900 ms beyond the limit for scheduling and for closing the connection.
    EXPECT_LT(ms, kLimitMs + 900);
    EXPECT_EQ(t.Count("success"), 0);
    ASSERT_FALSE(t.Errors().empty());
    EXPECT_EQ(t.Errors()[0], "0|No reply from server within 2 seconds");
  }
}

// A mailer built without the test helper must keep a reply time limit of 60000 ms.
TEST(Dialogue, TheDefaultTimeLimitIsSixtySeconds) {
  TSmtpMailer mailer;
  EXPECT_EQ(mailer.ReplyTimeLimit, 60 * 1000);
}

TEST(Dialogue, PumpsTheMessageLoopWhileWaiting) {
  // With no message added, the dialogue is only HELO and QUIT; the server first stays silent for a
  // full second while the limit is 5000 ms.
  TScriptedServer server({Pause(1000), Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"),
                          Expect("QUIT"), Send("221 bye\r\n")});
  TMailerUnderTest t(server.Port(), 5000);
  EXPECT_TRUE(t.mailer.Execute());
  // A second of silence in slices of 100 ms.
  EXPECT_GE(t.pumps, 5);
  EXPECT_THAT(t.Errors(), IsEmpty());
}

TEST(Dialogue, ConnectionRefused) {
  // A port that was just free and has no listener.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  TMailerUnderTest t(ntohs(a.sin_port));
  t.AddMessage();
  EXPECT_FALSE(t.mailer.Execute());
  EXPECT_THAT(t.Errors(), ElementsAre(std::string("0|") + kCanNotConnect));
  EXPECT_THAT(t.Exceptions(), ElementsAre(kNotConnected));
  // A refused connection raises no "connect" event.
  EXPECT_EQ(t.Count("connect"), 0);
}

// A run started from an event handler while one is in progress is refused, and the run in
// progress goes on undisturbed.
TEST(Dialogue, ExecuteDuringARunIsRefused) {
  TScriptedServer server(AcceptOneMessage());
  TMailerUnderTest t(server.Port());
  t.AddMessage();
  // Starts at -1, so the expected 0 shows that the nested Execute actually ran and returned false.
  int nested = -1;
  // OnBeforeSend fires inside the running Execute, which is exactly when a second run must be
  // refused.
  t.mailer.OnBeforeSend = [&nested](TSmtpMailer& sender) { nested = sender.Execute(); };
  EXPECT_TRUE(t.mailer.Execute());
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(t.Count("success"), 1);
  EXPECT_THAT(server.Problems(), IsEmpty());
}

// A real connection that starts failing its writes once `healthyBytes` have gone out: either
// the server stops taking data (the send buffer stays full) or the connection is reset.
class TFailingWrites : public TSocketConnection {
 public:
  // Wraps a real system socket and passes each call on to it until healthyBytes have been written;
  // the error code is reported only after a write has failed.
  TFailingWrites(std::size_t healthyBytes, int error)
      : inner_(NewSystemSocketConnection()), healthy_(healthyBytes), error_(error) {}
  bool StartConnect(const std::string& host, int port) override {
    return inner_->StartConnect(host, port);
  }
  TWaitResult WaitConnected(int ms) override { return inner_->WaitConnected(ms); }
  TWaitResult WaitReadable(int ms) override { return inner_->WaitReadable(ms); }
  TWaitResult WaitWritable(int ms) override {
    // Once the quota is used up, the wait sleeps for the whole timeout and reports kTimeout, as a
    // send buffer that never drains would.
    if (written_ < healthy_) return inner_->WaitWritable(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return TWaitResult::kTimeout;
  }
  long Read(char* buffer, std::size_t size) override { return inner_->Read(buffer, size); }
  long Write(const char* data, std::size_t size) override {
    // Sets failed_ so that LastError reports the injected error instead of the socket's own.
    if (written_ >= healthy_) {
      failed_ = true;
      return -1;
    }
    // Each write is capped at the remaining quota, so exactly healthyBytes reach the server. With
    // 200 healthy and 150 written, a 1000-byte write passes on only 50.
    long n = inner_->Write(data, std::min(size, healthy_ - written_));
    if (n > 0) written_ += static_cast<std::size_t>(n);
    return n;
  }
  int LastError() const override { return failed_ ? error_ : inner_->LastError(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<TSocketConnection> inner_;
  std::size_t healthy_;
  std::size_t written_ = 0;
  int error_;
  bool failed_ = false;
};

// EAGAIN stands for a server that stops taking data, and ECONNRESET for a reset; each case must
// produce its own report line.
TEST(Dialogue, WritesThatStallOrFailEndTheMessage) {
  struct {
    int error;
    const char* report;
  } cases[] = {{EAGAIN, "0|Server stopped accepting data for 2 seconds"},
               {ECONNRESET, "104|Connection to server lost (Connection reset by peer)"}};
  for (const auto& c : cases) {
    TScriptedServer server(Concat({UpToData(), {Hold()}}));
    TMailerUnderTest t(server.Port());
    int error = c.error;
    // Past the commands, into the message data.
    t.mailer.ConnectionFactory = [error] { return std::make_unique<TFailingWrites>(200, error); };
    t.AddMessage();
    auto start = std::chrono::steady_clock::now();
    // Execute still returns true, as in the table's rows where the failure comes after HELO; the
    // message fails on its own.
    EXPECT_TRUE(t.mailer.Execute());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_THAT(t.Errors(), ElementsAre(c.report));
    EXPECT_EQ(t.Count("success"), 0);
    std::vector<std::string> received = server.Received();
    // After broken data the mailer sends no QUIT.
    EXPECT_EQ(std::count(received.begin(), received.end(), "QUIT"), 0);
  }
}

TEST(Dialogue, MissingAccountOrServerIsReported) {
  // Port 25 is never contacted, because both checks fail before any connection is made.
  TMailerUnderTest t(25);
  t.account->SMTPServer = "";
  t.AddMessage();
  EXPECT_FALSE(t.mailer.Execute());
  EXPECT_THAT(t.Errors(), ElementsAre(std::string("-ERR|") + kNoAccountInformation));
  // The log is cleared so that the second check sees only the errors of the second run.
  t.log.clear();
  // A null account must give the same "-ERR|" report as an account whose server name is empty.
  t.mailer.SetAccountInfo(nullptr);
  EXPECT_FALSE(t.mailer.Execute());
  EXPECT_THAT(t.Errors(), ElementsAre(std::string("-ERR|") + kNoAccountInformation));
}

TEST(Dialogue, RecipientsAreTrimmedInEveryCommand) {
  // Trailing, doubled and padded ";" separators must all reduce to the same one or two addresses.
  struct {
    const char* sendTo;
    int rcptCount;
  } cases[] = {{"a@example.test; b@example.test;", 2},
               {"a@example.test; b@example.test", 2},
               {" a@example.test ;; b@example.test ; ", 2},
               {"a@example.test", 1}};
  for (const auto& c : cases) {
    // Each Expect holds the full bracketed address, so an untrimmed blank or an empty address
    // shows up in Problems as a mismatched start.
    std::vector<TScriptStep> script = {Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"),
                                       Expect("MAIL FROM:<office@ledgerlark.test>"),
                                       Send("250 OK\r\n")};
    for (int i = 0; i < c.rcptCount; ++i) {
      script.push_back(Expect(i == 0 ? "RCPT TO:<a@example.test>" : "RCPT TO:<b@example.test>"));
      script.push_back(Send("250 OK\r\n"));
    }
    std::vector<TScriptStep> rest = {Expect("DATA"), Send("354 go\r\n"), ReadData(),
                                     Send("250 ok\r\n"), Expect("QUIT"), Send("221 bye\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    TScriptedServer server(script);
    TMailerUnderTest t(server.Port());
    t.AddMessage(c.sendTo);
    EXPECT_TRUE(t.mailer.Execute());
    EXPECT_EQ(t.Count("success"), 1) << c.sendTo;
    EXPECT_THAT(server.Problems(), IsEmpty()) << c.sendTo;
    // The TO header reaches received_ as a data line, with the addresses bracketed and joined by
    // commas only.
    std::string toLine = c.rcptCount == 2 ? "TO: <a@example.test>,<b@example.test>"
                                          : "TO: <a@example.test>";
    EXPECT_THAT(server.Received(), Contains(toLine)) << c.sendTo;
  }
}

// A line break in any field that reaches a header line or an SMTP command refuses the message
// before the first command, so the data can add neither headers nor commands.
TEST(Dialogue, LineBreaksInHeaderFieldsRefuseTheMessage) {
  // Each case puts CR, LF or both into one field; the server answers only HELO and scripts nothing
  // further.
  struct {
    const char* field;
    void (*set)(TMailMessage&);
  } cases[] = {
      {"Subject", [](TMailMessage& m) { m.Subject = "Invoice\r\nBcc: everyone@example.test"; }},
      {"FromName", [](TMailMessage& m) { m.FromName = "Office\nX-Spam: no"; }},
      {"FromMail", [](TMailMessage& m) { m.FromMail = "office@x.test>\r\nRCPT TO:<victim@x.test"; }},
      {"SendTo", [](TMailMessage& m) { m.SendTo = "a@x.test\rDATA"; }},
      {"ReplyTo", [](TMailMessage& m) { m.ReplyTo = "r@x.test\n"; }},
      {"In-Reply-To", [](TMailMessage& m) { m.InReplyTo = "<id@x>\r\nX: y"; }},
      {"FileName", [](TMailMessage& m) {
         m.Attachments.Add()->FileName = "a.pdf\"\r\nContent-type: text/html";
       }},
  };
  for (const auto& c : cases) {
    TScriptedServer server({Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n")});
    TMailerUnderTest t(server.Port());
    c.set(*t.AddMessage());
    EXPECT_FALSE(t.mailer.Execute()) << c.field;
    EXPECT_THAT(t.Exceptions(), ElementsAre(std::string(kLineBreakIn) + "\"" + c.field + "\""));
    std::vector<std::string> received = server.Received();
    // A single received line (HELO) shows that neither MAIL FROM, data nor QUIT went out after the
    // refusal.
    EXPECT_EQ(received.size(), 1u) << c.field << ": only HELO may have gone out";
  }
}

TEST(Dialogue, MessageChecksEndTheRun) {
  // The empty-sender case expects kFromNameMustBeSpecified; a SendTo made only of separators
  // counts as empty.
  struct {
    void (*set)(TMailMessage&);
    const char* text;
  } cases[] = {{[](TMailMessage& m) { m.FromMail = ""; }, kFromNameMustBeSpecified},
               {[](TMailMessage& m) { m.SendTo = ""; }, kSendToMustBeSpecified},
               {[](TMailMessage& m) { m.SendTo = " ; ;"; }, kSendToMustBeSpecified}};
  for (const auto& c : cases) {
    TScriptedServer server({Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n")});
    TMailerUnderTest t(server.Port());
    c.set(*t.AddMessage());
    EXPECT_FALSE(t.mailer.Execute());
    EXPECT_THAT(t.Exceptions(), ElementsAre(c.text));
  }
}

TEST(Dialogue, AfterARefusedMessageTheNextFindsNoConnection) {
  // The 550 to RCPT is the script's last step, so after it the server only drains.
  TScriptedServer server({Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"),
                          Expect("MAIL FROM:"), Send("250 OK\r\n"), Expect("RCPT TO:"),
                          Send("550 unknown\r\n")});
  TMailerUnderTest t(server.Port());
  t.AddMessage("nobody@example.test");
  t.AddMessage("customer@example.test");
  // Unlike the one-message RecipientRefused row, the run returns false here, and the second
  // message is reported as not connected.
  EXPECT_FALSE(t.mailer.Execute());
  EXPECT_THAT(t.Errors(), ElementsAre("0|550 unknown"));
  EXPECT_THAT(t.Exceptions(), ElementsAre(kNotConnected));
  EXPECT_EQ(t.Count("success"), 0);
}

TEST(Dialogue, SendsSeveralMessagesOverOneConnection) {
  // One greeting and one HELO, then three full mail transactions, all on the same connection.
  std::vector<TScriptStep> script = {Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n")};
  for (int i = 0; i < 3; ++i) {
    std::vector<TScriptStep> one = {Expect("MAIL FROM:"), Send("250 OK\r\n"), Expect("RCPT TO:"),
                                    Send("250 OK\r\n"),   Expect("DATA"),     Send("354 go\r\n"),
                                    ReadData(),           Send("250 ok\r\n")};
    script.insert(script.end(), one.begin(), one.end());
  }
  script.push_back(Expect("QUIT"));
  script.push_back(Send("221 bye\r\n"));
  TScriptedServer server(script);
  TMailerUnderTest t(server.Port());
  for (int i = 0; i < 3; ++i) t.AddMessage();
  EXPECT_TRUE(t.mailer.Execute());
  EXPECT_EQ(t.Count("success"), 3);
  // connect and disconnect each fire once for the whole run, not once per message.
  EXPECT_EQ(t.Count("connect"), 1);
  EXPECT_EQ(t.Count("disconnect"), 1);
  EXPECT_THAT(server.Problems(), IsEmpty());
}

// Progress rises in steps of at least the account's step and ends at 100 exactly once, for
// the encoding of each attachment and for the sending of the message.
TEST(Dialogue, ProgressEventsRiseByTheStepAndEndAt100) {
  TScriptedServer server(AcceptOneMessage());
  TMailerUnderTest t(server.Port());
  // With a step of 25, the test expects exactly three intermediate events and then 100, both for
  // encoding and for sending.
  t.account->SetProgressStep(25);
  std::string file =
      ::testing::TempDir() + "/ll_progress_" + std::to_string(::getpid()) + ".bin";
  // A 4617-byte attachment (2 * 2280 + 57 bytes of 'p').
  std::ofstream(file, std::ios::binary) << std::string(2 * 2280 + 57, 'p');
  t.AddMessage()->Attachments.Add(file);
  EXPECT_TRUE(t.mailer.Execute());
  for (const char* kind : {"encode ", "send "}) {
    std::vector<int> percents;
    for (const std::string& e : t.log) {
      // Log entries look like "encode N" or "send N"; rfind with position 0 tests only the start
      // of the entry.
      if (e.rfind(kind, 0) == 0) percents.push_back(std::stoi(e.substr(std::string(kind).size())));
    }
    ASSERT_EQ(percents.size(), 4u) << kind << ::testing::PrintToString(t.log);
    for (int i = 0; i < 3; ++i) {
      // The i-th intermediate value must lie in [25(i+1), 25(i+2)), so no step is skipped or
      // doubled.
      EXPECT_GE(percents[i], 25 * (i + 1)) << kind;
      EXPECT_LT(percents[i], 25 * (i + 2)) << kind;
    }
    EXPECT_EQ(percents[3], 100) << kind;
  }
  std::remove(file.c_str());
}

}  // namespace
}  // namespace ll::test
