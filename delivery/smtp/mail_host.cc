/*
 * Implements the connection side of a mail run: opening a socket connection, reading server
 * replies into ReplyCode/ReplyText and writing text, all on the caller's thread. Every wait is cut
 * into slices of sliceMs_ that end no later than a deadline from Deadline(), and the message pump
 * runs between slices. Handlers may therefore close the connection mid-wait, so the loops recheck
 * ConnectionOpen() after pumping. Failures go through ConnectionFailure, SocketFailure or
 * DialogueFailure, which set aborted_, close the connection and only then Report, so handlers
 * already see it closed. OpenConnection must come first; until the connection is open, ReadReply
 * and SendText return at once.
 */
#include "delivery/smtp/mail_host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "delivery/smtp/smtp_texts.h"
#include "delivery/smtp/system_host_name.h"

namespace ll {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, clamped to 0 once it has passed, so callers can test for
// 0 as "time is up" and pass the value straight to a wait.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

TMailHost::TMailHost()
    : ConnectionFactory(NewSystemSocketConnection), hostName_(SystemHostName()) {}

// Unregisters from the holder so its user list never keeps a pointer to a destroyed host.
TMailHost::~TMailHost() { SetAccountInfo(nullptr); }

void TMailHost::SetAccountInfo(TMailAccountHolder* holder) {
  if (accountInfo_ != nullptr) {
    auto& users = accountInfo_->users_;
    // Removing before adding means setting the same holder twice still leaves a single entry in
    // users_.
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
  }
  accountInfo_ = holder;
  if (holder != nullptr) holder->users_.push_back(this);
  if (holder == nullptr) currentAccount_ = nullptr;
}

void TMailHost::Report(const std::string& status, const std::string& text, bool isError) {
  std::string upper = status;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The status is compared upper-cased, so a lower-case form of kErrStatus also raises OnError.
  if ((isError || upper == kErrStatus) && OnError) OnError(*this, status, text, isError);
  if (OnServerResponse) OnServerResponse(*this, status, text, isError);
}

void TMailHost::PumpMessages() {
  if (MessagePump) MessagePump();
}

int TMailHost::SliceMs() const { return sliceMs_; }

std::chrono::steady_clock::time_point TMailHost::Deadline() const {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ReplyTimeLimit);
  // The earlier of the two wins: with a 60000 ms limit and 10 s of the attempt left, the wait ends
  // at the attempt's deadline.
  return attemptDeadline_ && *attemptDeadline_ < deadline ? *attemptDeadline_ : deadline;
}

std::string TMailHost::SecondsText(int ms) const {
  // Rounds up to whole seconds: 1500 ms gives "2 seconds" and 60000 gives "60 seconds".
  return std::to_string((ms + 999) / 1000) + " seconds";
}

bool TMailHost::OpenConnection(const std::string& server, int port, int sliceMs) {
  // Clamped to at least 1 ms, so a zero or negative slice from the caller never becomes the wait
  // length.
  sliceMs_ = std::max(1, sliceMs);
  if (!connection_) connection_ = ConnectionFactory ? ConnectionFactory() : nullptr;
  if (!connection_) return false;
  // Bytes left over from an earlier connection must not be taken as this server's replies.
  replies_.Clear();
  server_ = server;
  port_ = port;
  if (!connection_->StartConnect(server, port)) return false;
  Clock::time_point deadline = Deadline();
  for (;;) {
    TWaitResult r = connection_->WaitConnected(std::min(sliceMs_, MsUntil(deadline)));
    if (r == TWaitResult::kReady) break;
    if (r == TWaitResult::kError || MsUntil(deadline) == 0) {
      connection_->Close();
      return false;
    }
    PumpMessages();
  }
  connected_ = true;
  if (OnConnect) OnConnect(*this, server, port);
  return true;
}

void TMailHost::CloseConnection() {
  if (connection_) connection_->Close();
  replies_.Clear();
  // OnDisconnect only pairs with an earlier OnConnect; closing a failed or already closed
  // connection raises nothing.
  if (connected_) {
    connected_ = false;
    if (OnDisconnect) OnDisconnect(*this, server_, port_);
  }
}

void TMailHost::FreeConnection() {
  CloseConnection();
  connection_.reset();
}

void TMailHost::DialogueFailure() {
  aborted_ = true;
  CloseConnection();
  Report("0", replyCode_ + " " + replyText_, true);
}

void TMailHost::ConnectionFailure(const std::string& status, const std::string& text) {
  // ReplyCode is emptied and ReplyText holds the client's own text, so the last reply no longer
  // looks like one from the server.
  replyCode_.clear();
  replyText_ = text;
  aborted_ = true;
  CloseConnection();
  Report(status, text, true);
}

void TMailHost::SocketFailure(int error) {
  // errno 0 has no useful strerror text; the reported status is the error number as text.
  const char* reason = error == 0 ? "unknown error" : std::strerror(error);
  ConnectionFailure(std::to_string(error), std::string(kConnectionLost) + " (" + reason + ")");
}

void TMailHost::ReadReply() {
  if (!ConnectionOpen()) return;
  Clock::time_point deadline = Deadline();
  char buffer[kMaxReplyLine];
  for (;;) {
    TSmtpReply reply;
    // A complete reply already in the buffer is taken before any wait, so several replies that
    // arrived in one read are handed out one per call.
    switch (replies_.Take(reply)) {
      case TSmtpReplyBuffer::TStatus::kComplete:
        replyCode_ = reply.code;
        replyText_ = reply.text;
        if (OnServerMessage) OnServerMessage(*this, replyCode_, replyText_);
        PumpMessages();
        return;
      case TSmtpReplyBuffer::TStatus::kTooLong:
        ConnectionFailure("0", kReplyTooLong);
        return;
      case TSmtpReplyBuffer::TStatus::kNeedMore:
        break;
    }
    int left = MsUntil(deadline);
    if (left == 0) {
      ConnectionFailure("0", kNoReplyWithin + SecondsText(ReplyTimeLimit));
      return;
    }
    TWaitResult r = connection_->WaitReadable(std::min(sliceMs_, left));
    if (r == TWaitResult::kError) {
      SocketFailure(connection_->LastError());
      return;
    }
    if (r == TWaitResult::kTimeout) {
      // Half a line followed by a whole slice of silence is all the server is going to send.
      if (replies_.EndsInsideLine()) {
        ConnectionFailure("0", kReplyNotEnded);
        return;
      }
      PumpMessages();
      if (!ConnectionOpen()) return;  // a handler ended the run meanwhile
      continue;
    }
    long n = connection_->Read(buffer, sizeof buffer);
    if (n > 0) {
      replies_.Append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      ConnectionFailure("0", replies_.EndsInsideLine() ? kReplyNotEnded : kClosedByServer);
      return;
    } else if (connection_->LastError() != EAGAIN) {
      SocketFailure(connection_->LastError());
      return;
    }
  }
}

void TMailHost::SendText(const std::string& text) {
  if (!ConnectionOpen()) return;
  std::size_t done = 0;
  bool waiting = false;
  Clock::time_point deadline;
  while (done < text.size()) {
    long n = connection_->Write(text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      waiting = false;
      continue;
    }
    // A write that takes 0 bytes is reported as EPIPE, since it cannot make progress.
    if (n == 0 || connection_->LastError() != EAGAIN) {
      SocketFailure(n == 0 ? EPIPE : connection_->LastError());
      return;
    }
    // The server is not taking data; wait for room, but not for ever.
    if (!waiting) {
      waiting = true;
      // The deadline starts at the first stalled write and is dropped after any progress, so
      // ReplyTimeLimit bounds each stall rather than the whole text.
      deadline = Clock::now() + std::chrono::milliseconds(ReplyTimeLimit);
    }
    int left = MsUntil(deadline);
    if (left == 0) {
      ConnectionFailure("0", kServerNotReading + SecondsText(ReplyTimeLimit));
      return;
    }
    TWaitResult r = connection_->WaitWritable(std::min(sliceMs_, left));
    if (r == TWaitResult::kError) {
      SocketFailure(connection_->LastError());
      return;
    }
    if (r == TWaitResult::kTimeout) {
      PumpMessages();
      if (!ConnectionOpen()) return;
    }
  }
}

}  // namespace ll
