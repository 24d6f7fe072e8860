/*
 * Checks the reply reader against a table of cases. Each case's chunks are appended one by one, as
 * separate reads would deliver them. After each chunk every complete reply is drained and recorded
 * as "code|text". The recorded list, the status of the last Take and whether the buffer stops
 * inside an unfinished line are then compared with the case. The cases cover multi-line replies,
 * replies split across reads, line-end forms, parsing of the code and the two size limits.
 */
#include "delivery/smtp/smtp_reply.h"

#include <gtest/gtest.h>

#include <vector>

namespace ll {
namespace {

struct TReplyCase {
  const char* name;
  std::vector<std::string> chunks;        // as the reads deliver them
  std::vector<std::string> replies;       // "code|text" of each complete reply, in order
  TSmtpReplyBuffer::TStatus last;         // the status after the last complete reply
  // Set only where the last chunk leaves bytes with no line end, as in NoLineEndYet and
  // LineLongerThanTheBuffer.
  bool endsInsideLine = false;
};

using S = TSmtpReplyBuffer::TStatus;

// Builds ReplyOverItsSizeLimit: 200 continuation lines of 4 + 96 + 2 = 102 bytes make 20400 bytes,
// and none of them is a last line.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const TReplyCase kCases[] = {
    {"OneLine", {"250 OK\r\n"}, {"250|OK"}, S::kNeedMore},
    {"MultiLineJudgedByItsLastLine", {"220-mail.test first\r\n220 mail.test ready\r\n"},
     {"220|mail.test ready"}, S::kNeedMore},
    {"SplitAcrossReads", {"220-a\r", "\n220 ", "b\r\n"}, {"220|b"}, S::kNeedMore},
    {"TwoRepliesInOneRead", {"554 busy\r\n220 ready\r\n"}, {"554|busy", "220|ready"},
     S::kNeedMore},
    {"BareLineFeed", {"250 ok\n"}, {"250|ok"}, S::kNeedMore},
    {"ShortLine", {"21\r\n"}, {"21|"}, S::kNeedMore},
    {"CodeInUpperCase", {"abc def\r\n"}, {"ABC|def"}, S::kNeedMore},
    {"CodeWithoutText", {"250\r\n"}, {"250|"}, S::kNeedMore},
    // A code is three characters exactly: "2500" must never pass for "250".
    {"CodeLongerThanThree", {"2500 ok\r\n"}, {"2500|ok"}, S::kNeedMore},
    {"CodeRunningIntoText", {"250OK\r\n"}, {"250OK|"}, S::kNeedMore},
    {"CodeFollowedByTab", {"250\tok\r\n"}, {"250|ok"}, S::kNeedMore},
    {"TextCutAt64Characters", {"250 " + std::string(100, 'y') + "\r\n"},
     {"250|" + std::string(63, 'y')}, S::kNeedMore},
    {"NoLineEndYet", {"220 ready"}, {}, S::kNeedMore, true},
    {"ContinuationWithoutLastLine", {"250-a\r\n250-b\r\n"}, {}, S::kNeedMore},
    {"LineLongerThanTheBuffer", {std::string(1025, 'x')}, {}, S::kTooLong, true},
    {"EndedLineLongerThanTheBuffer", {"250 " + std::string(1030, 'x') + "\r\n"}, {}, S::kTooLong},
    {"ReplyOverItsSizeLimit", {Repeat("250-" + std::string(96, 'z') + "\r\n", 200)}, {},
     S::kTooLong},
};

// Cases print as their names in test listings.
void PrintTo(const TReplyCase& c, std::ostream* os) { *os << c.name; }

class ReplyTest : public ::testing::TestWithParam<TReplyCase> {};

TEST_P(ReplyTest, AssemblesReplies) {
  const TReplyCase& c = GetParam();
  TSmtpReplyBuffer buffer;
  std::vector<std::string> got;
  S status = S::kNeedMore;
  for (const std::string& chunk : c.chunks) {
    buffer.Append(chunk.data(), chunk.size());
    // Every Take reuses one reply object. The loop leaves status at the first result that is not
    // kComplete, and that result is what `last` is compared with.
    TSmtpReply reply;
    while ((status = buffer.Take(reply)) == S::kComplete) got.push_back(reply.code + "|" + reply.text);
  }
  EXPECT_EQ(got, c.replies);
  EXPECT_EQ(status, c.last);
  EXPECT_EQ(buffer.EndsInsideLine(), c.endsInsideLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
