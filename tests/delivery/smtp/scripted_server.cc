#include "tests/delivery/smtp/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace ll::test {
namespace {

// No single wait of the peer lasts longer than this.
constexpr int kPeerWaitMs = 20000;

// Only the first prefix.size() characters are compared, each folded through unsigned char so that
// bytes above 127 never reach tolower as negative values; "helo x" matches "HELO ", while "HEL" is
// too short and fails.
bool StartsWithIgnoringCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The builders fill TScriptStep in aggregate order (kind, text, amount): amount is the byte count
// for ReadBytes and the milliseconds for Pause, and 0 for every other kind.
TScriptStep Send(const std::string& text) { return {TScriptStep::TKind::kSend, text}; }
TScriptStep Expect(const std::string& start) { return {TScriptStep::TKind::kExpect, start}; }
TScriptStep ReadData() { return {TScriptStep::TKind::kReadData, ""}; }
TScriptStep ReadBytes(int count) { return {TScriptStep::TKind::kReadBytes, "", count}; }
TScriptStep Pause(int ms) { return {TScriptStep::TKind::kPause, "", ms}; }
TScriptStep Hold() { return {TScriptStep::TKind::kHold, ""}; }
TScriptStep Close() { return {TScriptStep::TKind::kClose, ""}; }

// Expect("HELO ") needs the space after HELO, and ReadData takes the whole message up to the lone
// "." before the "250 queued" reply is sent.
std::vector<TScriptStep> AcceptOneMessage(const std::string& greeting) {
  return {Send(greeting),     Expect("HELO "),       Send("250 mail.test\r\n"),
          Expect("MAIL FROM:"), Send("250 OK\r\n"),  Expect("RCPT TO:"),
          Send("250 OK\r\n"),   Expect("DATA"),      Send("354 go ahead\r\n"),
          ReadData(),           Send("250 queued\r\n"), Expect("QUIT"),
          Send("221 bye\r\n")};
}

TScriptedServer::TScriptedServer(std::vector<TScriptStep> script) : script_(std::move(script)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back the one that was bound.
  // The results of these socket calls are not checked.
  address.sin_port = 0;
  bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listenFd_, 4);
  socklen_t len = sizeof address;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &len);
  port_ = ntohs(address.sin_port);
  // Started last, because Serve reads listenFd_ and script_, which must already be set.
  thread_ = std::thread([this] { Serve(); });
}

TScriptedServer::~TScriptedServer() {
  // Set before the join so that any WaitReadable in progress gives up within one 50 ms poll slice
  // instead of waiting out kPeerWaitMs.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
}

std::vector<std::string> TScriptedServer::Received() {
  // After the first join the thread is no longer joinable, so later calls return at once with the
  // same, now final, lines.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<std::string> TScriptedServer::Problems() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return problems_;
}

bool TScriptedServer::WaitReadable(int fd, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Polls in 50 ms slices rather than one long poll so that stop_ is seen between slices; a poll
  // error counts as not ready. Returns false on timeout or stop.
  while (!stop_ && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

// Only "\r\n" ends a line, so a bare "\n" stays inside the line. For example, pending_ "QUIT\r\nX"
// yields "QUIT" and leaves "X". On timeout, end of stream or a receive error it returns false and
// keeps any partial line in pending_.
bool TScriptedServer::ReadLine(int fd, std::string& line) {
  for (;;) {
    std::size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(line);
      return true;
    }
    // Waiting first means recv never blocks without a time bound.
    if (!WaitReadable(fd, kPeerWaitMs)) return false;
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void TScriptedServer::Serve() {
  // If no client connects within kPeerWaitMs, the session ends with a "no connection" problem and
  // nothing is accepted.
  if (!WaitReadable(listenFd_, kPeerWaitMs)) {
    std::lock_guard<std::mutex> lock(mutex_);
    problems_.push_back("no connection");
    return;
  }
  int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  auto problem = [this](const std::string& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    problems_.push_back(p);
  };
  bool open = true;
  for (const TScriptStep& step : script_) {
    if (!open || stop_) break;
    std::string line;
    switch (step.kind) {
      case TScriptStep::TKind::kSend:
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process. A partial send is not retried.
        if (send(fd, step.text.data(), step.text.size(), MSG_NOSIGNAL) < 0) open = false;
        break;
      case TScriptStep::TKind::kExpect:
        if (!ReadLine(fd, line)) {
          problem("no line where \"" + step.text + "\" was expected");
          open = false;
        } else if (!StartsWithIgnoringCase(line, step.text)) {
          problem("expected \"" + step.text + "\", got \"" + line + "\"");
        }
        break;
      case TScriptStep::TKind::kReadData:
        // Each data line, headers included, also lands in received_ through ReadLine, which lets
        // tests look for header lines.
        for (;;) {
          if (!ReadLine(fd, line)) {
            problem("data ended without \".\"");
            open = false;
            break;
          }
          if (line == ".") break;
        }
        break;
      case TScriptStep::TKind::kReadBytes: {
        // Reads no further than `want` bytes in total, counting what is already in pending_, and
        // then throws all of it away, so these bytes never appear in received_. ReadBytes(20000)
        // with 1000 bytes pending reads at most 19000 more.
        std::size_t want = static_cast<std::size_t>(step.amount);
        while (pending_.size() < want && WaitReadable(fd, kPeerWaitMs)) {
          char buffer[65536];
          ssize_t n = recv(fd, buffer, std::min(sizeof buffer, want - pending_.size()), 0);
          if (n <= 0) break;
          pending_.append(buffer, static_cast<std::size_t>(n));
        }
        pending_.clear();
        break;
      }
      case TScriptStep::TKind::kPause:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.amount));
        break;
      case TScriptStep::TKind::kHold:
        // Consumes and logs lines until the client closes or stays silent for kPeerWaitMs. Then
        // the session ends without running any later steps.
        while (ReadLine(fd, line)) {
        }
        open = false;
        break;
      case TScriptStep::TKind::kClose:
        // Only stops the script; the socket is closed once, below, at the end of Serve.
        open = false;
        break;
    }
  }
  // Runs only if the script did not break off, so every line the client sends after the last step,
  // such as an unexpected QUIT, still reaches received_.
  if (open) {
    // The script is done: collect whatever else the client sends until it closes.
    std::string line;
    while (ReadLine(fd, line)) {
    }
  }
  close(fd);
}

}  // namespace ll::test
