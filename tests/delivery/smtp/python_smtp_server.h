// Starts the loopback SMTP server smtp_sink.py (Debian's aiosmtpd under /usr/bin/python3) for a
// test or a benchmark, and stops it again.
#pragma once

#include <sys/types.h>

#include <string>

namespace ll::test {

class TPythonSmtpServer {
 public:
  // Starts the server on a free port and waits (bounded) until it accepts connections.
  // Messages are stored in `outputFolder`, or dropped when it is empty. `bulkData` makes the
  // server read message data in large reads instead of line by line (see smtp_sink.py).
  TPythonSmtpServer(const std::string& scriptPath, const std::string& outputFolder,
                    bool bulkData = false);
  // Stops the server (SIGTERM, then SIGKILL when it lingers) and reaps it.
  ~TPythonSmtpServer();
  TPythonSmtpServer(const TPythonSmtpServer&) = delete;
  TPythonSmtpServer& operator=(const TPythonSmtpServer&) = delete;

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

// Runs a program and returns its standard output; `status` gets its exit status.
std::string RunAndCapture(const std::string& command, int* status = nullptr);

}  // namespace ll::test
