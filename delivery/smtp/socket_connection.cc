/*
 * Implements the connection interface over non-blocking system sockets. StartConnect resolves the
 * host into a list of addresses and starts a connect on the first one that takes a socket, and
 * WaitConnected polls that attempt, moving along the same list when an address refuses. Once
 * connected, Read and Write retry interrupted calls and report a would-block as EAGAIN, while the
 * Wait calls poll the one descriptor. The descriptor and the resolved list live together until
 * Close or destruction frees both.
 */
#include "delivery/smtp/socket_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ll {
namespace {

class TSystemSocketConnection : public TSocketConnection {
 public:
  ~TSystemSocketConnection() override {
    Close();
    FreeAddresses();
  }

  bool StartConnect(const std::string& host, int port) override {
    Close();
    FreeAddresses();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    std::string service = std::to_string(port);
    // The check runs before any lookup, so an empty host or a port outside 1 to 65535 fails with
    // EINVAL and leaves no list to free.
    if (host.empty() || port <= 0 || port > 65535) {
      error_ = EINVAL;
      return false;
    }
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses_);
    if (rc != 0) {
      // Resolver codes other than EAI_SYSTEM are not errno values, so they are reported as
      // EHOSTUNREACH to keep LastError errno-style.
      error_ = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
      addresses_ = nullptr;
      return false;
    }
    next_ = addresses_;
    return StartNextAddress();
  }

  TWaitResult WaitConnected(int ms) override {
    if (fd_ < 0) return TWaitResult::kError;
    if (connected_) return TWaitResult::kReady;
    TWaitResult r = Poll(POLLOUT, ms);
    if (r != TWaitResult::kReady) return r;
    int soError = 0;
    socklen_t len = sizeof soError;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError == 0) {
      connected_ = true;
      return TWaitResult::kReady;
    }
    error_ = soError;
    // This address refused; the host may have another (an IPv6 and an IPv4 one, say).
    CloseSocket();
    if (!StartNextAddress()) return TWaitResult::kError;
    // The next address may still be connecting, so kTimeout here tells the caller to wait again on
    // the new attempt.
    return connected_ ? TWaitResult::kReady : TWaitResult::kTimeout;
  }

  TWaitResult WaitReadable(int ms) override { return Poll(POLLIN, ms); }
  TWaitResult WaitWritable(int ms) override { return Poll(POLLOUT, ms); }

  long Read(char* buffer, std::size_t size) override {
    if (fd_ < 0) {
      error_ = ENOTCONN;
      return -1;
    }
    for (;;) {
      ssize_t n = recv(fd_, buffer, size, 0);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      // EWOULDBLOCK is folded into EAGAIN, so callers need to test only one code.
      error_ = errno == EWOULDBLOCK ? EAGAIN : errno;
      return -1;
    }
  }

  long Write(const char* data, std::size_t size) override {
    if (fd_ < 0) {
      error_ = ENOTCONN;
      return -1;
    }
    for (;;) {
      ssize_t n = send(fd_, data, size, MSG_NOSIGNAL);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      error_ = errno == EWOULDBLOCK ? EAGAIN : errno;
      return -1;
    }
  }

  int LastError() const override { return error_; }
  bool IsOpen() const override { return fd_ >= 0; }

  void Close() override {
    CloseSocket();
    FreeAddresses();
  }

 private:
  // Starts a non-blocking connect to the next resolved address that accepts one.
  bool StartNextAddress() {
    while (next_ != nullptr) {
      addrinfo* a = next_;
      next_ = next_->ai_next;
      int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        error_ = errno;
        continue;
      }
      if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        fd_ = fd;
        connected_ = true;
        return true;
      }
      // An interrupted non-blocking connect carries on in the background, so EINTR is handled like
      // EINPROGRESS.
      if (errno == EINPROGRESS || errno == EINTR) {
        fd_ = fd;
        connected_ = false;
        return true;
      }
      error_ = errno;
      ::close(fd);
    }
    return false;
  }

  TWaitResult Poll(short events, int ms) {
    if (fd_ < 0) {
      error_ = ENOTCONN;
      return TWaitResult::kError;
    }
    pollfd p{fd_, events, 0};
    // A negative wait is clamped to 0, a single check, so no call waits without limit.
    int rc = poll(&p, 1, ms < 0 ? 0 : ms);
    if (rc < 0) {
      // An interrupted poll counts as a timeout, so the caller's loop just waits again.
      if (errno == EINTR) return TWaitResult::kTimeout;
      error_ = errno;
      return TWaitResult::kError;
    }
    if (rc == 0) return TWaitResult::kTimeout;
    if ((p.revents & POLLNVAL) != 0) {
      error_ = EBADF;
      return TWaitResult::kError;
    }
    // A hang-up or error is reported as ready: the following read or write returns it.
    return TWaitResult::kReady;
  }

  void CloseSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
  }

  void FreeAddresses() {
    if (addresses_ != nullptr) freeaddrinfo(addresses_);
    addresses_ = nullptr;
    next_ = nullptr;
  }

  int fd_ = -1;
  bool connected_ = false;
  int error_ = 0;
  // addresses_ owns the resolved list; next_ points into it at the address to try after the
  // current one.
  addrinfo* addresses_ = nullptr;
  addrinfo* next_ = nullptr;
};

}  // namespace

std::unique_ptr<TSocketConnection> NewSystemSocketConnection() {
  return std::make_unique<TSystemSocketConnection>();
}

}  // namespace ll
