// A message with a 1 MB PDF-like attachment sent to a real SMTP server (aiosmtpd on loopback)
// and read back with Python's email package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "tests/delivery/smtp/python_smtp_server.h"
#include "tests/delivery/smtp/smtp_test_support.h"

namespace ll::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// LL_SOURCE_DIR must be defined at build time; both Python helper scripts are looked up from
// there.
const std::string kScripts = std::string(LL_SOURCE_DIR) + "/tests/delivery/smtp/";

class RealServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name give each test its own folder, so reruns and parallel processes
    // never share received files.
    folder_ = fs::path(::testing::TempDir()) /
              ("ll_smtp_real_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers from an earlier run, so the message numbering the tests read starts afresh.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "received");
    server_ = std::make_unique<TPythonSmtpServer>(kScripts + "smtp_sink.py",
                                                  (folder_ / "received").string());
    // ASSERT in SetUp skips the test body when the server did not come up, and shows the server's
    // error text.
    ASSERT_TRUE(server_->Started()) << server_->Error();
  }
  void TearDown() override {
    // The server is stopped before its output folder is deleted.
    server_.reset();
    fs::remove_all(folder_);
  }

  // A file that looks like a PDF and holds every byte value, line ends and lone dots.
  std::string MakePdfLikeFile(const std::string& name, std::size_t size) {
    // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
    std::mt19937 random(1042);
    std::string bytes = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    // CRLF lines holding "." and ".." check that the data is dot-escaped on the wire and restored
    // on receipt.
    bytes += "1 0 obj\r\n.\r\n<< /Type /Catalog >>\r\n..\nendobj\n";
    while (bytes.size() + 6 < size) bytes += static_cast<char>(random() & 0xff);
    bytes += "%%EOF\n";
    std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Runs inspect_message.py on the stored message, passing the original files for comparison, and
  // turns each "key=value" output line into a map entry. The split is at the first "=", lines
  // without "=" are skipped, and a repeated key keeps the last value.
  std::map<std::string, std::string> Inspect(const std::string& eml,
                                             const std::vector<std::string>& files) {
    std::string command = "/usr/bin/python3 " + kScripts + "inspect_message.py " + eml;
    for (const std::string& f : files) command += " " + f;
    int status = 0;
    std::istringstream out(RunAndCapture(command, &status));
    // A non-zero exit only adds a failure; the facts parsed so far are still returned.
    EXPECT_EQ(status, 0) << command;
    std::map<std::string, std::string> facts;
    std::string line;
    while (std::getline(out, line)) {
      std::size_t eq = line.find('=');
      if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
  }

  std::string Received(const std::string& name) {
    // A missing file reads back as an empty string.
    std::ifstream in(folder_ / "received" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
  std::unique_ptr<TPythonSmtpServer> server_;
};

TEST_F(RealServerTest, DeliversAMessageWithA1MBAttachment) {
  std::string pdf = MakePdfLikeFile("INVOICE_1042.PDF", 1024 * 1024);
  TMailerUnderTest t(server_->Port(), 60000);
  // The account timeout is raised for the 1 MB transfer.
  t.account->SetTimeOut(60);
  TMailMessage* m = t.AddMessage("customer@example.test; accounts@example.test;");
  // The line that starts with "." must arrive unchanged, not cut off as the end of the data.
  m->Message = {"Dear customer,", "", ".please find attached", "Regards"};
  TMailAttachment* a = m->Attachments.Add(pdf);
  const std::string contentType = a->ContentType();

  EXPECT_TRUE(t.mailer.Execute());
  ASSERT_EQ(t.Count("success"), 1) << ::testing::PrintToString(t.Errors());
  EXPECT_THAT(t.Errors(), IsEmpty());

  // The envelope file holds the sender, then each recipient, one per line.
  EXPECT_EQ(Received("message1.envelope"),
            "office@ledgerlark.test\ncustomer@example.test\naccounts@example.test\n");
  auto facts = Inspect((folder_ / "received" / "message1.eml").string(), {pdf});
  EXPECT_EQ(facts["defects"], "0");
  EXPECT_EQ(facts["from"], "office@ledgerlark.test");
  EXPECT_EQ(facts["to"], "<customer@example.test>,<accounts@example.test>");
  EXPECT_EQ(facts["subject"], "Invoice 1042");
  EXPECT_EQ(facts["x-mailer"], "Ledgerlark - [TSmtpMailer]");
  EXPECT_EQ(facts["mime-version"], "1.0");
  EXPECT_TRUE(std::regex_match(facts["message-id"],
                               std::regex("<quorvel51\\.[0-9]{4}\\.[0-9]{8}[a-y]{8}@.+>")))
      << facts["message-id"];
  EXPECT_TRUE(std::regex_match(
      facts["date"],
      std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat), [1-9][0-9]? "
                 "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                 "[0-9]{2}:[0-9]{2}:[0-9]{2} (GMT|[+-][0-9]{4})")))
      << facts["date"];
  EXPECT_FALSE(facts["date_parsed"].empty());
  EXPECT_EQ(facts["content_type"], "multipart/mixed");
  EXPECT_TRUE(std::regex_match(facts["boundary"], std::regex("---ZANTHEX[a-y]{12}")));
  EXPECT_EQ(facts["parts"], "2");
  EXPECT_EQ(facts["text_type"], "text/plain");
  EXPECT_EQ(facts["text_charset"], "iso-8859-1");
  EXPECT_EQ(facts["text_encoding"], "8bit");
  // The body, two empty lines, the signature; the leading dot arrives as written.
  EXPECT_EQ(facts["text_body"],
            "Dear customer,\\r\\n\\r\\n.please find attached\\r\\nRegards\\r\\n\\r\\n\\r\\n"
            "E-mail by Ledgerlark");
  EXPECT_EQ(facts["attachment0_filename"], "INVOICE_1042.PDF");
  EXPECT_EQ(facts["attachment0_type"], contentType);
  EXPECT_EQ(facts["attachment0_disposition"], "inline");
  EXPECT_EQ(facts["attachment0_size"], std::to_string(1024 * 1024));
  // The decoded attachment is compared with the original file passed to Inspect.
  EXPECT_EQ(facts["attachment0_equal"], "1");
}

TEST_F(RealServerTest, DeliversAPlainMessageWithFromName) {
  TMailerUnderTest t(server_->Port(), 60000);
  TMailMessage* m = t.AddMessage();
  m->FromName = "Corvalen Trading";
  // A line that is only "." must stay in the body and not end the data early.
  m->Message = {"Line one", ".", "Line three"};
  EXPECT_TRUE(t.mailer.Execute());
  ASSERT_EQ(t.Count("success"), 1) << ::testing::PrintToString(t.Errors());
  auto facts = Inspect((folder_ / "received" / "message1.eml").string(), {});
  EXPECT_EQ(facts["defects"], "0");
  EXPECT_EQ(facts["from"], "\"Corvalen Trading\" <office@ledgerlark.test>");
  EXPECT_EQ(facts["content_type"], "text/plain");
  EXPECT_EQ(facts["boundary"], "");
  EXPECT_EQ(facts["parts"], "1");
  EXPECT_EQ(facts["text_body"],
            "Line one\\r\\n.\\r\\nLine three\\r\\n\\r\\n\\r\\nE-mail by Ledgerlark\\r\\n\\r\\n");
}

// A subject far longer than a header line may be goes out folded, and reads back whole.
TEST_F(RealServerTest, FoldsASubjectTooLongForOneHeaderLine) {
  std::string words;
  // Builds a subject of at least 5000 characters from words with blanks between them.
  for (int i = 0; words.size() < 5000; ++i) words += (i ? " " : "") + std::string("word") + std::to_string(i);
  const std::string subjects[] = {
      words,
      std::string(5000, 'x'),                              // no blank to fold at
      "Invoice " + std::string(3000, 'y') + " and " + std::string(2000, 'z') + " total",
  };
  // The server keeps running across the loop, so its files are numbered on through message1,
  // message2 and message3.
  int n = 0;
  for (const std::string& subject : subjects) {
    SCOPED_TRACE(subject.substr(0, 40));
    TMailerUnderTest t(server_->Port(), 60000);
    TMailMessage* m = t.AddMessage();
    m->Subject = subject;
    EXPECT_TRUE(t.mailer.Execute());
    ASSERT_EQ(t.Count("success"), 1) << ::testing::PrintToString(t.Errors());
    auto facts = Inspect((folder_ / "received" / ("message" + std::to_string(++n) + ".eml")).string(), {});
    EXPECT_EQ(facts["defects"], "0");
    EXPECT_EQ(facts["subject_decoded"], subject);
    // 998 characters is the RFC 5322 limit on a header line's length.
    EXPECT_LE(std::stoi(facts["longest_header_line"]), 998);
  }
}

// Many recipients and a long sender name: the address headers are folded, never past a header
// line's limit, and read back as sent.
TEST_F(RealServerTest, FoldsAddressHeadersTooLongForOneLine) {
  std::string sendTo, expected;
  // The 60 addresses go in joined by "; ", and Inspect must report them joined by "," alone.
  for (int i = 0; i < 60; ++i) {
    std::string address = "customer.number" + std::to_string(i) + "@accounts.ledgerlark.test";
    sendTo += (i ? "; " : "") + address;
    expected += (i ? "," : "") + address;
  }
  std::string name;
  // A sender name of at least 1500 characters made of blank-separated words.
  for (int i = 0; name.size() < 1500; ++i) name += (i ? " " : "") + std::string("Trading") + std::to_string(i);
  TMailerUnderTest t(server_->Port(), 60000);
  TMailMessage* m = t.AddMessage();
  m->SendTo = sendTo;
  m->FromName = name;
  EXPECT_TRUE(t.mailer.Execute());
  ASSERT_EQ(t.Count("success"), 1) << ::testing::PrintToString(t.Errors());
  auto facts = Inspect((folder_ / "received" / "message1.eml").string(), {});
  EXPECT_EQ(facts["defects"], "0");
  EXPECT_EQ(facts["to_addresses"], expected);
  EXPECT_EQ(facts["from_name"], name);
  EXPECT_LE(std::stoi(facts["longest_header_line"]), 998);
}

}  // namespace
}  // namespace ll::test
