// ledgermail from the command line: a message to a real SMTP server, and its failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/delivery/smtp/python_smtp_server.h"
#include "tests/delivery/smtp/scripted_server.h"

namespace ll::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Folder of the helper scripts in the source tree; LL_SOURCE_DIR must be defined when compiling.
const std::string kScripts = std::string(LL_SOURCE_DIR) + "/tests/delivery/smtp/";

// Result of one ledgermail run; status is -1 when the command could not be started or did not exit
// normally.
struct TRun {
  int status = -1;
  std::string out;
  std::string err;
};

class LedgermailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running side by side apart, and remove_all
    // first clears anything an earlier process with the same id left behind; the sink script
    // stores what it receives in "received".
    folder_ = fs::path(::testing::TempDir()) / ("ll_ledgermail_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "received");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs ledgermail with `args` (already quoted for the shell).
  TRun Run(const std::string& args) {
    // popen captures only standard output, so the shell sends standard error to a file that is
    // read back once the program has exited.
    std::string errFile = (folder_ / "stderr.txt").string();
    TRun r;
    r.out = RunAndCapture(std::string(LEDGERMAIL_PROGRAM) + " " + args + " 2>" + errFile,
                          &r.status);
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }

  // Writes the bytes unchanged in binary mode and returns the full path for the command line.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

TEST_F(LedgermailTest, HelpDescribesTheOptions) {
  TRun r = Run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Usage: ledgermail --server HOST"));
  EXPECT_THAT(r.out, HasSubstr("--attach FILE"));
}

// Round trip through the Python sink: UTF-8 body and subject, a body line starting with a dot, a
// semicolon list of recipients with a trailing separator, and a PDF of 5000 non-ASCII bytes that
// must come back equal after base64.
TEST_F(LedgermailTest, SendsAMessageWithAnAttachment) {
  TPythonSmtpServer server(kScripts + "smtp_sink.py", (folder_ / "received").string());
  ASSERT_TRUE(server.Started()) << server.Error();
  std::string body = Write("body.txt", "Dear Zo\xc3\xab,\n.see the invoice\n");
  std::string pdf = Write("INVOICE_77.PDF", "%PDF-1.4\n" + std::string(5000, '\xa7') + "%%EOF\n");
  TRun r = Run("--server 127.0.0.1 --port " + std::to_string(server.Port()) +
               " --from office@ledgerlark.test --from-name 'Corvalen Trading'"
               " --to 'customer@example.test; accounts@example.test;'"
               " --subject 'Invoice 77 for Zo\xc3\xab' --body-file " + body + " --attach " + pdf +
               " --verbose");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, HasSubstr("250 Message accepted for delivery"));
  EXPECT_THAT(r.out, HasSubstr("221 Bye"));

  // inspect_message.py prints one key=value fact per line; each line is split at its first '=',
  // lines without one are skipped, and a key that never came reads as an empty string through
  // operator[].
  std::istringstream facts(RunAndCapture("/usr/bin/python3 " + kScripts + "inspect_message.py " +
                                         (folder_ / "received" / "message1.eml").string() + " " +
                                         pdf));
  std::map<std::string, std::string> f;
  std::string line;
  while (std::getline(facts, line)) {
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) f[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(f["defects"], "0");
  EXPECT_EQ(f["from"], "\"Corvalen Trading\" <office@ledgerlark.test>");
  EXPECT_EQ(f["to"], "<customer@example.test>,<accounts@example.test>");
  EXPECT_EQ(f["subject_raw"], "Invoice 77 for Zo\\xeb");  // sent as ISO-8859-1
  // The body comes back with CR LF line ends, the dotted line with a single dot, and the signature
  // after it.
  EXPECT_EQ(f["text_body"],
            "Dear Zo\\xeb,\\r\\n.see the invoice\\r\\n\\r\\n\\r\\nE-mail by Ledgerlark");
  EXPECT_EQ(f["attachment0_filename"], "INVOICE_77.PDF");
  EXPECT_EQ(f["attachment0_equal"], "1");
}

// Binding to port 0 lets the system pick a free loopback port; closing the socket without listen
// leaves nothing on it, so a connection there is expected to be refused.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Failures exit with 1, a wrong command line with 2; the reason goes to standard error.
TEST_F(LedgermailTest, FailuresAndUsageErrorsGoToStandardError) {
  const std::string refused = "--server 127.0.0.1 --port " + std::to_string(ClosedPort()) +
                              " --from a@x.test --to b@x.test";
  // Status 2 marks a wrong command line (no --subject, a zero --port or --timeout, an unknown
  // option); status 1 marks a run that failed: refused connection, unreadable attachment, or a
  // subject that cannot be converted to ISO-8859-1.
  struct {
    std::string args;
    int status;
    std::string error;
  } cases[] = {
      {refused + " --subject s", 1, "ledgermail: Can not connect to server\n"},
      {"--server 127.0.0.1 --from a@x.test --to b@x.test", 2, "are required"},
      {refused + " --subject s --port 0", 2, "--port needs a number"},
      {refused + " --subject s --timeout 0", 2, "--timeout needs a number"},
      {refused + " --subject s --bogus", 2, "unknown argument --bogus"},
      {refused + " --subject s --attach /nonexistent/file.pdf", 1,
       "cannot read /nonexistent/file.pdf"},
      {refused + " --subject '\xe6\x97\xa5\xe6\x9c\xac'", 1, "ISO-8859-1"},
  };
  // Each case is a separate process; the arguments are printed with any failed expectation to show
  // which case broke.
  for (const auto& c : cases) {
    TRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_THAT(r.err, HasSubstr(c.error)) << c.args;
  }
}

// --timeout bounds the whole connection attempt: a server that never greets fails the run in
// about that time instead of the waits of a long default.
TEST_F(LedgermailTest, TimeoutEndsASilentServerAttempt) {
  // The script keeps the connection open without a greeting, so only --timeout 1 can end the wait.
  TScriptedServer server({Hold()});
  auto start = std::chrono::steady_clock::now();
  TRun r = Run("--server 127.0.0.1 --port " + std::to_string(server.Port()) +
               " --from a@x.test --to b@x.test --subject s --timeout 1");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ledgermail: No reply from server within 1 seconds\n");
  // The bound leaves room for process start-up while still catching a wait several times longer
  // than the one second asked for.
  EXPECT_LT(ms, 5000);
}

TEST_F(LedgermailTest, RefusalsAndUnsafeFieldsFail) {
  {
    // The server accepts the greeting, HELO and MAIL FROM, then refuses the recipient; ledgermail
    // must print that 550 reply as its error text.
    TScriptedServer server({Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n"),
                            Expect("MAIL FROM:"), Send("250 OK\r\n"), Expect("RCPT TO:"),
                            Send("550 No such user\r\n")});
    TRun r = Run("--server 127.0.0.1 --port " + std::to_string(server.Port()) +
                 " --from a@x.test --to nobody@x.test --subject s");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ledgermail: 550 No such user\n");
  }
  {
    TScriptedServer server({Send("220 ready\r\n"), Expect("HELO"), Send("250 hi\r\n")});
    // Inside the C++ literal the shell sees \r\n, which printf turns into a real CR LF, so the
    // subject would carry a second header line.
    TRun r = Run("--server 127.0.0.1 --port " + std::to_string(server.Port()) +
                 " --from a@x.test --to b@x.test --subject \"$(printf 'Hi\\r\\nBcc: c@x.test')\"");
    // The field is checked before the message is started, so the run fails after HELO and no
    // further command reaches the server.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ledgermail: Line break not allowed in \"Subject\"\n");
    EXPECT_EQ(server.Received().size(), 1u);  // HELO only
  }
}

}  // namespace
}  // namespace ll::test
