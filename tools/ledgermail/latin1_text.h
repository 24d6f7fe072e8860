// Text for a message declared ISO-8859-1: command-line and file text arrives as UTF-8.
#pragma once

#include <optional>
#include <string>

namespace ll {

// `text` in ISO-8859-1. Valid UTF-8 is converted; nothing is returned when it holds a character
// outside ISO-8859-1. Text that is not valid UTF-8 is taken to be ISO-8859-1 already.
std::optional<std::string> ToLatin1(const std::string& text);

}  // namespace ll
