/*
 * Converts a line list to and from one block of text. Text() appends CR LF after every line.
 * SetText() replaces all lines, then notifies the owner exactly once.
 */
#include "framework/db/strings.h"

namespace ll {

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  lines_.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(i));
      break;
    }
    lines_.emplace_back(text.substr(i, end - i));
    i = end + 1;
    // A CR directly followed by LF counts as one break, so "a\r\nb\nc" gives a, b, c; "a\r\rb"
    // gives a, "", b. A final terminator adds no empty line ("a\n" gives just "a").
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  Changed();
}

}  // namespace ll
