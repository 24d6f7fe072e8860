#include "delivery/smtp/smtp_mailer.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "delivery/smtp/mail_date.h"
#include "delivery/smtp/recipients.h"
#include "delivery/smtp/smtp_progress_internal.h"
#include "delivery/smtp/smtp_texts.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

// The most message bytes gathered into one socket write.
constexpr std::size_t kDataWriteSize = 64 * 1024;

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

void RequireSingleLine(const std::string& value, const char* field) {
  if (HasLineBreak(value)) throw Exception(std::string(kLineBreakIn) + "\"" + field + "\"");
}

}  // namespace

TSmtpMailer::TSmtpMailer() {
  std::random_device device;
  auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  random_.seed(static_cast<std::uint32_t>(ticks) ^ device());
}

const TMailAccount* TSmtpMailer::SendingAccount() const {
  if (currentAccount_ != nullptr) return currentAccount_;
  return AccountInfo() == nullptr ? nullptr : AccountInfo()->Accounts.DefaultAccount();
}

int TSmtpMailer::ProgressStep() const {
  const TMailAccount* account = SendingAccount();
  return account == nullptr ? 0 : account->ProgressStep();
}

bool TSmtpMailer::Execute() {
  if (busy_) return false;  // one run at a time; a handler may call in while we pump
  connected_ = false;
  if (BeforeExecute) BeforeExecute(*this);
  TMailAccount* account =
      AccountInfo() == nullptr ? nullptr : AccountInfo()->Accounts.DefaultAccount();
  if (account == nullptr || TrimBlanks(account->SMTPServer).empty()) {
    Report(kErrStatus, kNoAccountInformation, true);
    if (AfterExecute) AfterExecute(*this);
    return false;
  }
  currentAccount_ = account;
  if (OnExecute) OnExecute(*this);

  busy_ = true;
  bool ok = true;
  try {
    Connect(TrimBlanks(account->SMTPServer), account->SMTPPort, account->TimeOut());
    for (int i = 0; i < Messages.Count(); ++i) SendMessage(*Messages[i]);
    Disconnect();
  } catch (const EAbort&) {
    ok = false;  // silent: whoever raised it has told the user already
  } catch (const std::exception& e) {
    ok = false;
    if (ShowException) ShowException(*this, e.what());
  }
  FreeConnection();
  busy_ = false;
  currentAccount_ = nullptr;
  if (AfterExecute) AfterExecute(*this);
  return ok;
}

void TSmtpMailer::Connect(const std::string& server, int port, int timeOut) {
  errorFlag_ = false;
  // Slices of timeOut tenths of a second; a day at most, so the product stays in range.
  const long long sliceMs = std::min<long long>(timeOut <= 0 ? 1 : timeOut, 864000) * 100;
  // Connecting, the greeting and HELO share one time limit: a server that never greets, greets
  // with a refusal and then says nothing, or never answers HELO ends the attempt within it.
  struct AttemptDeadline {
    std::optional<std::chrono::steady_clock::time_point>& deadline;
    ~AttemptDeadline() { deadline.reset(); }
  } attempt{attemptDeadline_};
  attemptDeadline_ =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeLimit);
  if (!OpenConnection(server, port, static_cast<int>(sliceMs))) {
    ConnectionFailure("0", kCanNotConnect);
    return;
  }
  // The greeting: replies other than "220" and "421" (a "554" before the real greeting, say)
  // are passed over until the attempt's time is up.
  ReadReply();
  while (ConnectionOpen() && !aborted_ && replyCode_ != kCodeReady &&
         replyCode_ != kCodeNotAvailable) {
    if (std::chrono::steady_clock::now() >= *attemptDeadline_) {
      ConnectionFailure("0", kNoReplyWithin + std::to_string((ReplyTimeLimit + 999) / 1000) +
                                 " seconds");
      return;
    }
    ReadReply();
  }
  if (!ConnectionOpen() || aborted_) return;
  if (replyCode_ == kCodeNotAvailable) {
    errorFlag_ = true;
    DialogueFailure();
    return;
  }
  SendText("HELO " + HostName() + "\r\n");
  ReadReply();
  Expect(kCodeOk);
  // A new connection starts with a clean slate, whatever HELO got; a failed HELO has closed the
  // connection, so the first message fails its connection check.
  aborted_ = false;
}

bool TSmtpMailer::Expect(const char* code) {
  if (aborted_) {
    errorFlag_ = true;  // reported where it happened
    return false;
  }
  if (!ConnectionOpen()) {
    errorFlag_ = true;
    ConnectionFailure("0", kNotConnected);
    return false;
  }
  errorFlag_ = replyCode_ != code;
  if (errorFlag_) {
    DialogueFailure();
    return false;
  }
  return true;
}

void TSmtpMailer::CheckMessage(const TMailMessage& m, const std::vector<std::string>& recipients) {
  if (!connected_ || !ConnectionOpen()) throw Exception(kNotConnected);
  if (m.FromMail.empty()) throw Exception(kFromNameMustBeSpecified);
  if (recipients.empty()) throw Exception(kSendToMustBeSpecified);
  // Header fields and command arguments are single lines: a line break would let the data add
  // header lines or SMTP commands of its own.
  RequireSingleLine(m.FromMail, "FromMail");
  RequireSingleLine(m.FromName, "FromName");
  RequireSingleLine(m.ReplyTo, "ReplyTo");
  RequireSingleLine(m.SendTo, "SendTo");
  RequireSingleLine(m.Subject, "Subject");
  RequireSingleLine(m.InReplyTo, "In-Reply-To");
  for (int i = 0; i < m.Attachments.Count(); ++i) {
    RequireSingleLine(m.Attachments[i]->FileName, "FileName");
    RequireSingleLine(m.Attachments[i]->ContentType(), "ContentType");
  }
}

bool TSmtpMailer::SendMessage(TMailMessage& message) {
  messageIndex_ = message.Index();
  std::vector<std::string> recipients = SplitRecipients(message.SendTo);
  CheckMessage(message, recipients);

  message.DateText = FormatMailDate(LocalTimeOf(std::time(nullptr)));
  TMessageText text;
  ComposeMessage(message, text);
  if (aborted_) return false;
  const std::vector<const std::string*>& lines = text.lines;

  if (OnBeforeSend) OnBeforeSend(*this);
  SendText("MAIL FROM:<" + message.FromMail + ">\r\n");
  ReadReply();
  if (!Expect(kCodeOk)) return false;
  for (const std::string& r : recipients) {
    SendText("RCPT TO:<" + r + ">\r\n");
    ReadReply();
    if (!Expect(kCodeOk)) return false;
  }
  SendText("DATA\r\n");
  ReadReply();
  if (!Expect(kCodeStartInput)) return false;

  smtp_internal::TProgressThresholds thresholds(ProgressStep());
  sendPercent_ = 0;
  const std::int64_t n = static_cast<std::int64_t>(lines.size());
  // Lines are gathered into writes of up to kDataWriteSize bytes: the bytes on the wire are the
  // same, but a server that reads line by line is woken once per write instead of per line.
  std::string wire;
  wire.reserve(kDataWriteSize + 1024);
  for (std::int64_t i = 0; i < n; ++i) {
    wire += *lines[i];
    wire += "\r\n";
    if (wire.size() >= kDataWriteSize || i + 1 == n) {
      SendText(wire);
      wire.clear();
      if (aborted_) return false;  // the failure is reported; no end of data on a dead line
    }
    sendPercent_ = smtp_internal::RoundPercent(i, n);
    if (thresholds.Reached(sendPercent_) && OnSendProgress) {
      OnSendProgress(*this, sendPercent_, messageIndex_);
    }
    PumpMessages();
    if (aborted_) return false;
    if (!ConnectionOpen()) {  // a handler ended the run meanwhile
      ConnectionFailure("0", kNotConnected);
      return false;
    }
  }
  SendText("\r\n.\r\n");
  ReadReply();
  if (!aborted_ && sendPercent_ < 100) {
    sendPercent_ = 100;
    if (OnSendProgress) OnSendProgress(*this, sendPercent_, messageIndex_);
  }
  if (!Expect(kCodeOk)) return false;
  if (OnSuccessSend) OnSuccessSend(*this);
  if (OnAfterSend) OnAfterSend(*this, message);
  return true;
}

void TSmtpMailer::Disconnect() {
  if (!connected_) return;
  if (aborted_) {
    CloseConnection();
    return;
  }
  if (ConnectionOpen()) {
    SendText("QUIT\r\n");
    ReadReply();
    if (!aborted_ && replyCode_ != kCodeClosing) Report(replyCode_, replyText_, true);
  }
  CloseConnection();
}

}  // namespace ll
