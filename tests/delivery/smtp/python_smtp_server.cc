/*
 * Starts a Python SMTP script as a child process, reads the port it prints on standard output, and
 * waits until that port accepts connections; on a failure error_ is set and port_ is not assigned,
 * and the destructor stops the child. RunAndCapture runs a shell command and returns its standard
 * output and exit status.
 */
#include "tests/delivery/smtp/python_smtp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace ll::test {
namespace {

// One budget covers both reading the port and waiting for connections.
constexpr int kStartLimitMs = 30000;

bool PortAccepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

TPythonSmtpServer::TPythonSmtpServer(const std::string& scriptPath,
                                     const std::string& outputFolder, bool bulkData) {
  std::vector<std::string> args = {"python3", scriptPath};
  if (bulkData) args.push_back("--bulk-data");
  if (!outputFolder.empty()) args.push_back(outputFolder);
  std::vector<char*> argv;
  // argv points into the strings of args, which live until execv.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  // O_CLOEXEC keeps the pipe out of other programs; the dup2 copy on standard output lacks that
  // flag, so Python keeps it.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The server must not outlive a test that crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test process died before prctl took effect, the parent has changed and the child
    // gives up.
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    execv("/usr/bin/python3", argv.data());
    _exit(127);
  }
  // Closing the write end here lets read return 0 once the child closes or exits, instead of
  // waiting for the deadline.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    error_ = "fork failed";
    return;
  }
  // The server prints its port once it listens.
  std::string line;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[64];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // Nothing read or no digits gives 0 and a failed start; pid_ stays set, so the destructor still
  // stops the child.
  int port = std::atoi(line.c_str());
  if (port <= 0) {
    error_ = "the SMTP server did not start (is python3-aiosmtpd installed?)";
    return;
  }
  while (!PortAccepts(port) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!PortAccepts(port)) {
    error_ = "the SMTP server does not accept connections";
    return;
  }
  port_ = port;
}

TPythonSmtpServer::~TPythonSmtpServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Up to 100 checks 50 ms apart, about 5 seconds, before SIGKILL and a blocking wait.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string RunAndCapture(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int rc = pclose(pipe);
  // A child ended by a signal gives -1, as a failed popen does.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

}  // namespace ll::test
