// A scripted SMTP peer on loopback for the dialogue tests.
//
// It listens on 127.0.0.1 on a free port and serves one connection on its own thread, step by
// step: send a text, read one command line (its start is checked), read message data up to the
// lone ".", read a number of bytes, pause, hold the line silently, or close. After the script it
// keeps reading until the client closes, so the test sees every line the client sent (a QUIT
// that must not come, say). Every wait is bounded, so a client fault cannot hang the test.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ll::test {

struct TScriptStep {
  enum class TKind { kSend, kExpect, kReadData, kReadBytes, kPause, kHold, kClose };
  TKind kind;
  std::string text;
  int amount = 0;
};

TScriptStep Send(const std::string& text);
TScriptStep Expect(const std::string& commandStart);  // reads one line; case-insensitive start
TScriptStep ReadData();                               // lines up to the lone "."
TScriptStep ReadBytes(int count);
TScriptStep Pause(int ms);
TScriptStep Hold();  // reads and ignores until the client closes
TScriptStep Close();

// The usual dialogue of one accepted message, from HELO to QUIT.
std::vector<TScriptStep> AcceptOneMessage(const std::string& greeting = "220 mail.test ready\r\n");

class TScriptedServer {
 public:
  explicit TScriptedServer(std::vector<TScriptStep> script);
  ~TScriptedServer();

  int Port() const { return port_; }
  // Waits for the session to end (the client closed or the script gave up), then returns
  // every line received, without line ends.
  std::vector<std::string> Received();
  // Steps whose expected command did not come, and timeouts.
  std::vector<std::string> Problems();

 private:
  void Serve();
  bool ReadLine(int fd, std::string& line);
  bool WaitReadable(int fd, int ms);

  std::vector<TScriptStep> script_;
  int listenFd_ = -1;
  int port_ = 0;
  std::string pending_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<std::string> problems_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ll::test
