// The command line of ledgermail.
#pragma once

#include <string>
#include <vector>

namespace ll {

struct TLedgermailOptions {
  std::string server;
  int port = 25;
  std::string from;
  std::string fromName;
  std::string to;
  std::string subject;
  bool hasSubject = false;
  std::string bodyFile;  // "-" reads standard input
  std::vector<std::string> attachments;
  bool verbose = false;
  int timeoutSeconds = 60;  // connecting and each reply of the server
  bool help = false;
};

extern const char kLedgermailUsage[];

// Parses argv; on a mistake returns false with `error` set.
bool ParseLedgermailOptions(int argc, char** argv, TLedgermailOptions& options,
                            std::string& error);

}  // namespace ll
