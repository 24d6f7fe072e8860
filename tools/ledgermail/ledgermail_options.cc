/*
 * Reads the ledgermail arguments from argv[1] on into TLedgermailOptions and holds the usage text.
 * Options that take a value consume the next argument, numbers are range-checked as they come, and
 * any other word, positional ones included, is an error. The four required options are checked
 * only after the loop, so a malformed later argument is reported first.
 */
#include "tools/ledgermail/ledgermail_options.h"

#include <cstdlib>
#include <cstring>

namespace ll {

const char kLedgermailUsage[] =
    "Usage: ledgermail --server HOST [--port N] --from ADDR --to ADDRS --subject TEXT\n"
    "                  [--from-name NAME] [--body-file FILE] [--attach FILE]... [--timeout S]\n"
    "                  [--verbose]\n"
    "\n"
    "Sends one message straight to an SMTP server, as Ledgerlark sends invoices: HELO, MAIL,\n"
    "RCPT, DATA, QUIT without authentication, the body followed by the signature\n"
    "\"E-mail by Ledgerlark\", each attached file in Base64.\n"
    "\n"
    "  --server HOST     SMTP server name or address\n"
    "  --port N          server port (default 25)\n"
    "  --from ADDR       sender address\n"
    "  --from-name NAME  sender display name (default: none, the bare address is used)\n"
    "  --to ADDRS        recipient addresses separated by \";\"\n"
    "  --subject TEXT    subject line\n"
    "  --body-file FILE  message text (\"-\" for standard input; default: empty)\n"
    "  --attach FILE     attach a file; may be given several times\n"
    "  --timeout S       seconds the server may take to accept the connection, to greet and\n"
    "                    to answer HELO, all together, and to answer each later command\n"
    "                    (default 60)\n"
    "  --verbose         print each server reply\n"
    "  --help, -h        show this text\n"
    "  --version         show the version\n"
    "\n"
    "Text is sent as ISO-8859-1; UTF-8 input is converted. A subject too long for one header\n"
    "line is folded. Exit status 0 when the server accepted the message; otherwise the\n"
    "failure is printed on standard error and the status is 1 (2 for a wrong command line).\n";

bool ParseLedgermailOptions(int argc, char** argv, TLedgermailOptions& o, std::string& error) {
  bool hasServer = false, hasFrom = false, hasTo = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advances i past the value so the loop does not read it again as an argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      // Returning at once leaves later arguments unread and skips the required-option check.
      o.help = true;
      return true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--server") {
      // Repeating an option keeps its last value; --attach instead collects every file.
      if (!value(o.server)) return false;
      hasServer = true;
    } else if (arg == "--port") {
      std::string text;
      if (!value(text)) return false;
      char* end = nullptr;
      long port = std::strtol(text.c_str(), &end, 10);
      // strtol leaves end on the first non-digit, so "25x" is refused; an empty value leaves end
      // on the terminator and needs its own test.
      if (text.empty() || *end != '\0' || port < 1 || port > 65535) {
        error = "--port needs a number from 1 to 65535";
        return false;
      }
      o.port = static_cast<int>(port);
    } else if (arg == "--timeout") {
      std::string text;
      if (!value(text)) return false;
      char* end = nullptr;
      long seconds = std::strtol(text.c_str(), &end, 10);
      // The upper bound keeps the later conversion to milliseconds in range: 3600 gives 3600000.
      if (text.empty() || *end != '\0' || seconds < 1 || seconds > 3600) {
        error = "--timeout needs a number of seconds from 1 to 3600";
        return false;
      }
      o.timeoutSeconds = static_cast<int>(seconds);
    } else if (arg == "--from") {
      if (!value(o.from)) return false;
      hasFrom = true;
    } else if (arg == "--from-name") {
      if (!value(o.fromName)) return false;
    } else if (arg == "--to") {
      if (!value(o.to)) return false;
      hasTo = true;
    } else if (arg == "--subject") {
      if (!value(o.subject)) return false;
      // Set even for an empty value, so --subject "" counts as given.
      o.hasSubject = true;
    } else if (arg == "--body-file") {
      if (!value(o.bodyFile)) return false;
    } else if (arg == "--attach") {
      std::string file;
      if (!value(file)) return false;
      o.attachments.push_back(file);
    } else {
      error = "unknown argument " + arg;
      return false;
    }
  }
  // The missing ones are reported together in one fixed message, whichever are absent.
  if (!hasServer || !hasFrom || !hasTo || !o.hasSubject) {
    error = "--server, --from, --to and --subject are required";
    return false;
  }
  return true;
}

}  // namespace ll
