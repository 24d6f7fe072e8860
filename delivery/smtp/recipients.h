// The recipient list of a message: addresses separated by ";" in one text.
#pragma once

#include <string>
#include <vector>

namespace ll {

// The addresses of `sendTo` in order, each trimmed of surrounding blanks; empty pieces (two
// ";" in a row, a ";" at the end) are skipped. The same list feeds the RCPT commands and the
// TO header line, so both always name the same mailboxes.
std::vector<std::string> SplitRecipients(const std::string& sendTo);

// Surrounding blanks (spaces, tabs and other control characters) removed.
std::string TrimBlanks(const std::string& s);

}  // namespace ll
