#include "delivery/smtp/base64.h"

#include <gtest/gtest.h>

namespace ll {
namespace {

struct TBase64Case {
  std::string input;
  std::string encoded;
};

// The test vectors of RFC 4648 and the bytes at the ends of the alphabet.
const TBase64Case kCases[] = {
    {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
    {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\x00\x00\x00", 3), "AAAA"},
    {"\xff\xff\xff", "////"},
    {"\xfb\xef\xbe", "++++"},
};

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  for (const TBase64Case& c : kCases) {
    std::string out = "prefix:";
    AppendBase64(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size(), out);
    EXPECT_EQ(out, "prefix:" + c.encoded) << c.input;
  }
}

}  // namespace
}  // namespace ll
