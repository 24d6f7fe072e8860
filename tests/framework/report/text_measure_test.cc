#include "framework/report/text_measure.h"

#include <gtest/gtest.h>

namespace ll::report {
namespace {

struct WrapCase {
  const char* text;
  double width;  // points
  std::vector<std::string> lines;
};

// Helvetica 10 pt: "Supply" is 30.57 points wide, a blank 2.78, "and" 16.68: "Supply and" 50.03.
const WrapCase kWraps[] = {
    {"", 100, {""}},
    {"   ", 100, {""}},
    {"Supply and", 100, {"Supply and"}},
    {"Supply and  ", 100, {"Supply and"}},
    {"  Supply", 100, {"  Supply"}},
    {"Supply and", 50.05, {"Supply and"}},
    {"Supply and", 50.0, {"Supply", "and"}},
    {"Supply and install", 60, {"Supply and", "install"}},
    {"Supply", 20, {"Sup", "ply"}},  // a word wider than the line breaks between characters
    {"and Supply", 20, {"and", "Sup", "ply"}},
    {"a  b  c", 10, {"a", "b", "c"}},  // the blanks a line ends with are dropped, however many
};

TEST(WrapText, BreaksAtBlanksOnlyWhenTheTextIsWiderThanTheLine) {
  TfrFont font;
  for (const WrapCase& c : kWraps) EXPECT_EQ(WrapText(font, c.text, c.width), c.lines) << c.text << " " << c.width;
}

}  // namespace
}  // namespace ll::report
