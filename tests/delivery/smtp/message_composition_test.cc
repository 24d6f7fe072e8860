// The message text TSmtpMailer builds, checked line by line, and the content types of
// attachments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <unistd.h>

#include "delivery/smtp/mime_types.h"
#include "delivery/smtp/smtp_mailer.h"

namespace ll {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using TLines = std::vector<std::string>;

// Fixture owning a holder with one account on mail.example.test, a mailer linked to it with a
// one-line signature, a type table knowing only pdf, and one message with sender, recipient,
// subject, two body lines and a fixed Date text.
class Composition {
 public:
  Composition()
      : folder_(fs::path(::testing::TempDir()) /
                ("ll_smtp_composition_" + std::to_string(::getpid()))) {
    // Attachment files go into a per-process folder that the destructor removes with everything in
    // it.
    fs::create_directories(folder_);
    account_ = holder_.Accounts.Add();
    account_->SMTPServer = "mail.example.test";
    account_->SetProgressStep(1);
    mailer_.SetAccountInfo(&holder_);
    mailer_.Signature = {"E-mail by Ledgerlark"};
    types_.Add("pdf", "application/pdf");
    message_ = mailer_.Messages.Add();
    message_->FromMail = "office@ledgerlark.test";
    message_->SendTo = "customer@example.test";
    message_->Subject = "Invoice 1042";
    message_->Message = {"Dear customer,", "Regards"};
    message_->DateText = "Wed, 9 Dec 2026 13:05:08 +1100";
  }
  ~Composition() { fs::remove_all(folder_); }

  // An attachment holding bytes 0, 1, 2, ... (modulo 256).
  TMailAttachment* Attach(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
    std::ofstream((folder_ / name).string(), std::ios::binary) << bytes;
    // The content type comes from types_, so only names ending in pdf get application/pdf.
    return message_->Attachments.Add((folder_ / name).string(), types_);
  }

  TLines Build() { return mailer_.BuildMessage(*message_); }
  TMailMessage& Message() { return *message_; }
  TSmtpMailer& Mailer() { return mailer_; }

 private:
  fs::path folder_;
  TMailAccountHolder holder_;
  TMailAccount* account_;
  TSmtpMailer mailer_;
  TMimeTypeTable types_;
  TMailMessage* message_;
};

// The header lines: everything before the first empty line.
TLines Headers(const TLines& lines) {
  // With no empty line every line counts as a header.
  return TLines(lines.begin(), std::find(lines.begin(), lines.end(), std::string()));
}

TLines Body(const TLines& lines) {
  auto blank = std::find(lines.begin(), lines.end(), std::string());
  return blank == lines.end() ? TLines() : TLines(blank + 1, lines.end());
}

std::string HeaderValue(const TLines& lines, const std::string& name) {
  for (const std::string& l : Headers(lines)) {
    // A case-sensitive prefix test on "Name: " within the headers only; "<absent>" makes a missing
    // header show plainly in a failed comparison.
    if (l.rfind(name + ": ", 0) == 0) return l.substr(name.size() + 2);
  }
  return "<absent>";
}

// The encoded lines of the first attachment: from the empty line after its part header to
// the empty line before the closing boundary.
TLines AttachmentLines(const TLines& lines) {
  auto disposition = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Content-Disposition:", 0) == 0;
  });
  // Two lines past Content-Disposition skips that line and the empty one after it; the search
  // stops at the next empty line, so only the first attachment is returned, and the message must
  // have one.
  auto end = std::find(disposition + 2, lines.end(), std::string());
  return TLines(disposition + 2, end);
}

// Bytes 0 to 56 encoded: 57 bytes are 19 groups of three, exactly one 76-character line.
const char kBytes0To56[] = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";

// Each case changes the fixture in arrange and inspects the built lines in check.
struct TCompositionCase {
  const char* name;
  std::function<void(Composition&)> arrange;
  std::function<void(const TLines&)> check;
};

const TCompositionCase kCases[] = {
    {"SinglePartWithoutAttachments", [](Composition&) {},
     [](const TLines& lines) {
       TLines h = Headers(lines);
       // Message-Id plus the eight fixed lines below.
       ASSERT_EQ(h.size(), 9u);
       // The digits follow the HHMM.DDMMYYYY stamp, then eight letters a to y and a host.
       EXPECT_TRUE(std::regex_match(
           h[0], std::regex("Message-Id: <quorvel51\\.[0-9]{4}\\.[0-9]{8}[a-y]{8}@.+>")))
           << h[0];
       EXPECT_THAT(TLines(h.begin() + 1, h.end()),
                   ElementsAre("Date: Wed, 9 Dec 2026 13:05:08 +1100",
                               "From: office@ledgerlark.test",
                               "X-Mailer: Ledgerlark - [TSmtpMailer]", "TO: <customer@example.test>",
                               "Subject: Invoice 1042", "MIME-Version: 1.0",
                               "Content-type: Text/Plain; charset=ISO-8859-1",
                               "Content-Transfer-Encoding: 8bit"));
       // A line holding "\r\n" separates the message from the signature.
       EXPECT_THAT(Body(lines),
                   ElementsAre("Dear customer,", "Regards", "\r\n", "E-mail by Ledgerlark"));
     }},
    {"Attachment57BytesIsOneLine", [](Composition& c) { c.Attach("a.pdf", 57); },
     [](const TLines& lines) { EXPECT_THAT(AttachmentLines(lines), ElementsAre(kBytes0To56)); }},
    {"Attachment58BytesIsTwoLines", [](Composition& c) { c.Attach("a.pdf", 58); },
     [](const TLines& lines) {
       // The 58th byte starts a second line, one byte padded to a four-character group.
       EXPECT_THAT(AttachmentLines(lines), ElementsAre(kBytes0To56, "OQ=="));
     }},
    {"AttachmentOfWholeBlocksAndARest", [](Composition& c) { c.Attach("a.pdf", 2280 * 2 + 59); },
     [](const TLines& lines) {
       TLines encoded = AttachmentLines(lines);
       // 2280 bytes are 40 lines of 57, so two blocks fill 80 lines; the 59 left give one more
       // full line and a last line for 2 bytes: 4619 = 81 × 57 + 2.
       ASSERT_EQ(encoded.size(), 80u + 2u);
       for (std::size_t i = 0; i + 1 < encoded.size(); ++i) ASSERT_EQ(encoded[i].size(), 76u);
       EXPECT_EQ(encoded.back(), "CQo=");  // bytes 4617 and 4618: 0x09 0x0A
     }},
    {"EmptyAttachment", [](Composition& c) { c.Attach("empty.pdf", 0); },
     [](const TLines& lines) { EXPECT_TRUE(AttachmentLines(lines).empty()); }},
    {"RecipientsWithSpaceAndTrailingSemicolon",
     [](Composition& c) { c.Message().SendTo = "a@example.test; b@example.test;"; },
     [](const TLines& lines) { EXPECT_EQ(HeaderValue(lines, "TO"), "<a@example.test>,<b@example.test>"); }},
    {"RecipientsWithSpaceOnly",
     [](Composition& c) { c.Message().SendTo = "a@example.test; b@example.test"; },
     [](const TLines& lines) { EXPECT_EQ(HeaderValue(lines, "TO"), "<a@example.test>,<b@example.test>"); }},
    {"EmptyRecipientPiecesSkipped",
     [](Composition& c) { c.Message().SendTo = " a@example.test ;;b@example.test ; "; },
     [](const TLines& lines) { EXPECT_EQ(HeaderValue(lines, "TO"), "<a@example.test>,<b@example.test>"); }},
    {"DotStuffing",
     [](Composition& c) {
       c.Message().Message = {".hidden", "plain .", ".", "..two"};
       c.Mailer().Signature = {".sig"};
     },
     [](const TLines& lines) {
       // Only lines starting with a dot get a second dot, signature lines included; "plain ." only
       // ends with one and stays.
       EXPECT_THAT(Body(lines),
                   ElementsAre("..hidden", "plain .", "..", "...two", "\r\n", "..sig"));
     }},
    {"LineBreaksInsideBodyLinesMakeSeparateLines",
     [](Composition& c) { c.Message().Message = {"first\r\n.\r\nQUIT", "a\nb\rc", "end\n"}; },
     [](const TLines& lines) {
       // CR LF, LF and CR alone each split a line, the split-off "." is stuffed like any other,
       // and the trailing LF of "end\n" leaves an empty line.
       EXPECT_THAT(Body(lines), ElementsAre("first", "..", "QUIT", "a", "b", "c", "end", "", "\r\n",
                                            "E-mail by Ledgerlark"));
     }},
    {"EmptyFromNameGivesTheBareAddress", [](Composition& c) { c.Message().FromName = ""; },
     [](const TLines& lines) { EXPECT_EQ(HeaderValue(lines, "From"), "office@ledgerlark.test"); }},
    {"FromNameInQuotes", [](Composition& c) { c.Message().FromName = "Corvalen \"North\" Ltd"; },
     [](const TLines& lines) {
       // The name is quoted and its own quotes escaped with backslashes.
       EXPECT_EQ(HeaderValue(lines, "From"),
                 "\"Corvalen \\\"North\\\" Ltd\" <office@ledgerlark.test>");
     }},
    {"FromMailWithoutAtSignTakesTheServer",
     [](Composition& c) {
       c.Message().FromName = "Office";
       c.Message().FromMail = "office";
     },
     [](const TLines& lines) {
       // An address without '@' gets '@' and the account's SMTPServer appended.
       EXPECT_EQ(HeaderValue(lines, "From"), "\"Office\" <office@mail.example.test>");
     }},
    {"OptionalHeadersInTheirPlaces",
     [](Composition& c) {
       c.Message().ReplyTo = "accounts@ledgerlark.test";
       c.Message().InReplyTo = "<q.1@example.test>";
     },
     [](const TLines& lines) {
       TLines h = Headers(lines);
       ASSERT_GE(h.size(), 6u);
       // In-Reply-To comes right after Message-Id, Reply-To after From and before X-Mailer.
       EXPECT_EQ(h[1], "In-Reply-To: <q.1@example.test>");
       EXPECT_EQ(h[2], "Date: Wed, 9 Dec 2026 13:05:08 +1100");
       EXPECT_EQ(h[4], "Reply-To: accounts@ledgerlark.test");
       EXPECT_EQ(h[5], "X-Mailer: Ledgerlark - [TSmtpMailer]");
     }},
    {"MultipartLayout",
     [](Composition& c) {
       c.Attach("INVOICE_1042.PDF", 3);
       // xyz is not in types_, so this part falls back to application/octet-stream.
       c.Attach("notes.xyz", 1);
     },
     [](const TLines& lines) {
       std::string type = HeaderValue(lines, "Content-type");
       std::smatch m;
       ASSERT_TRUE(std::regex_match(
           type, m, std::regex("multipart/mixed; boundary=\"(---ZANTHEX[a-y]{12})\"")))
           << type;
       const std::string b = m[1];
       // Text part first, then one part per attachment in the order added; bytes 0,1,2 give "AAEC"
       // and one zero byte "AA==". Only the last attachment has an empty line before the closing
       // boundary.
       EXPECT_THAT(Body(lines),
                   ElementsAreArray(TLines{
                       "--" + b, "Content-type: Text/Plain; charset=ISO-8859-1",
                       "Content-Transfer-Encoding: 8bit", "", "Dear customer,", "Regards", "\r\n",
                       "E-mail by Ledgerlark", "--" + b,
                       "Content-type: application/pdf; name=\"INVOICE_1042.PDF\"",
                       "Content-Transfer-Encoding: base64",
                       "Content-Disposition: inLine; filename=\"INVOICE_1042.PDF\"", "", "AAEC",
                       "--" + b, "Content-type: application/octet-stream; name=\"notes.xyz\"",
                       "Content-Transfer-Encoding: base64",
                       "Content-Disposition: inLine; filename=\"notes.xyz\"", "", "AA==", "",
                       "--" + b + "--", ""}));
     }},
};

// Cases print as their names in test listings.
void PrintTo(const TCompositionCase& c, std::ostream* os) { *os << c.name; }

class CompositionTest : public ::testing::TestWithParam<TCompositionCase> {};

TEST_P(CompositionTest, BuildsTheMessageLines) {
  // Each case gets a fresh fixture, so one case's changes never reach another.
  Composition c;
  GetParam().arrange(c);
  GetParam().check(c.Build());
}

// Case names become test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CompositionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Composition, BoundariesAndMessageIdsDifferBetweenMessages) {
  Composition c;
  c.Attach("a.pdf", 10);
  // Building the same message twice must still give new boundaries and Message-Ids; first[0] is
  // the Message-Id line.
  TLines first = c.Build();
  TLines second = c.Build();
  EXPECT_NE(HeaderValue(first, "Content-type"), HeaderValue(second, "Content-type"));
  EXPECT_NE(first[0], second[0]);
}

TEST(Composition, UnreadableAttachmentIsAClearError) {
  Composition c;
  // Adding a path alone accepts a missing file; the failure comes from Build, as an exception
  // naming the path.
  c.Message().Attachments.Add("/nonexistent/folder/INVOICE_9.PDF");
  try {
    c.Build();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("/nonexistent/folder/INVOICE_9.PDF"));
  }
}

TEST(MimeTypes, LooksUpTheExtensionIgnoringCase) {
  std::string path = ::testing::TempDir() + "/ll_mime_" + std::to_string(::getpid()) + ".types";
  // A type is followed by extensions separated by tabs or spaces, '#' starts a comment, and a type
  // without extensions adds nothing.
  std::ofstream(path) << "# types\n"
                         "application/pdf\t\t\tpdf\n"
                         "text/plain  txt text # trailing comment\n"
                         "image/x-first dup\n"
                         "image/x-second dup\n"
                         "application/no-extensions\n";
  TMimeTypeTable table = TMimeTypeTable::FromFile(path);
  struct {
    const char* file;
    const char* type;
  } cases[] = {{"INVOICE_7.PDF", "application/pdf"},
               {"/some/folder/readme.Text", "text/plain"},
               {"x.dup", "image/x-first"},
               {"noextension", "application/octet-stream"},
               {"trailingdot.", "application/octet-stream"},
               {"folder.pdf/file", "application/octet-stream"},
               {"comment", "application/octet-stream"}};
  // Matching ignores case, so "readme.Text" finds "text"; a "dup" listed twice keeps the first
  // type, a dot only in a folder name or at the end gives no extension, and "comment", present
  // only after '#', is unknown.
  for (const auto& c : cases) EXPECT_EQ(table.ContentTypeFor(c.file), c.type) << c.file;
  // A file that cannot be read gives an empty table, so every lookup returns
  // application/octet-stream.
  EXPECT_EQ(TMimeTypeTable::FromFile("/nonexistent/mime.types").ContentTypeFor("a.pdf"),
            "application/octet-stream");
  std::remove(path.c_str());
}

TEST(MimeTypes, AddingAnAttachmentSetsItsNamesAndType) {
  TMimeTypeTable table;
  // Registered in upper case yet found for ".pdf", so Add matches without case too.
  table.Add("PDF", "application/pdf");
  TMailMessage m;
  TMailAttachment* a = m.Attachments.Add("/srv/ledgerlark/QUOTE_12.pdf", table);
  // PhysFile keeps the full path; FileName is its last component.
  EXPECT_EQ(a->PhysFile, "/srv/ledgerlark/QUOTE_12.pdf");
  EXPECT_EQ(a->FileName, "QUOTE_12.pdf");
  EXPECT_EQ(a->ContentType(), "application/pdf");
}

}  // namespace
}  // namespace ll
