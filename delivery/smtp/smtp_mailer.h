// The SMTP submission client.
//
// `TSmtpMailer` sends every queued message straight to the SMTP server of the default account,
// over one connection per run: HELO, then MAIL, RCPT and DATA per message, then QUIT (there is
// no authentication). Each message is built as Internet message text (MIME 1.0, one plain text
// part, or a multipart body with the attached files in Base64) before its first command goes
// out, and written line by line. Progress, server replies and failures arrive through events.
//
// Outcomes: a message accepted by the server raises OnSuccessSend and OnAfterSend. A refused
// command, a failed connection or a server that stops answering raises OnError once (status
// "0", text = reply code, a space and reply text, or a clear text of its own) and closes the
// connection without QUIT; the next message then fails the "Not Connected" check. A message
// that fails its checks (no sender, no recipient, a line break in a header field) ends the run
// with an exception shown through ShowException, and Execute returns false.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "delivery/smtp/mail_host.h"

namespace ll {

class TSmtpMailer : public TMailHost {
 public:
  using TSmtpNotifyEvent = std::function<void(TSmtpMailer& sender)>;
  using TAfterSendEvent = std::function<void(TSmtpMailer& sender, TMailMessage& message)>;
  using TProgressEvent =
      std::function<void(TSmtpMailer& sender, std::uint16_t percent, int itemIndex)>;
  using TEncodeStartEvent = std::function<void(TSmtpMailer& sender, const std::string& fileName,
                                               std::int64_t bytesCount)>;

  TSmtpMailer();

  std::string ClassName() const override { return "TSmtpMailer"; }

  // Lines added after every message body, after two empty lines.
  std::vector<std::string> Signature;
  // The application's title, named in the X-Mailer header.
  std::string ApplicationTitle = "Ledgerlark";

  TSmtpNotifyEvent OnBeforeSend;
  TAfterSendEvent OnAfterSend;
  TSmtpNotifyEvent OnSuccessSend;
  TProgressEvent OnSendProgress;
  TEncodeStartEvent OnEncodeStart;
  TProgressEvent OnEncodeProgress;
  TSmtpNotifyEvent OnEncodeend;

  // Sends every message of Messages over one connection. True when a default account with a
  // server was found and the run ended without an exception; whether each message was accepted
  // is told by the events only. A call made while a run is in progress returns false at once.
  bool Execute() override;

  // Connects, reads the greeting (skipping replies other than "220" and "421") and says HELO.
  void Connect(const std::string& server, int port, int timeOut);
  // Sends one message; true when the server accepted it. Throws ll::Exception when the message
  // fails its checks.
  bool SendMessage(TMailMessage& message);
  // The message as lines of text, without line ends, dot-stuffed, attachments encoded.
  std::vector<std::string> BuildMessage(TMailMessage& message);
  // Reads and encodes the attachment's file into its EncodedLines. Throws ll::Exception when
  // the file cannot be read.
  void EncodeAttachment(TMailAttachment& attachment);
  // Ends the dialogue: QUIT unless the run was aborted, then closes the connection.
  void Disconnect();

  // True when the last reply tested was not the one expected.
  bool LastReplyUnexpected() const { return errorFlag_; }

 private:
  // A message as lines: the lines it made itself are kept in `own`, the encoded attachment lines
  // are referred to where they are, so a large attachment is not copied again.
  struct TMessageText {
    std::deque<std::string> own;
    std::vector<const std::string*> lines;
  };
  void ComposeMessage(TMailMessage& message, TMessageText& text);
  bool Expect(const char* code);
  int ProgressStep() const;
  std::string RandomLetters(int count);
  const TMailAccount* SendingAccount() const;
  void CheckMessage(const TMailMessage& message, const std::vector<std::string>& recipients);

  int messageIndex_ = -1;
  std::uint16_t sendPercent_ = 0;
  std::uint16_t encodePercent_ = 0;
  bool errorFlag_ = false;
  std::mt19937 random_;
};

}  // namespace ll
