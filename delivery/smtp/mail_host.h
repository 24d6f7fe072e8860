// The base of the mail components and of the mail transports.
//
// `TMailHost` owns the outgoing message list, refers to an account holder, and holds the one
// connection of a run with the reply state: the last reply code and text and the connected,
// busy and aborted flags. It reads replies, writes text, and reports failures through its
// events. Everything runs on the caller's thread; while it waits for the server it waits in
// slices of the account's `TimeOut` x 100 ms and calls the message pump between slices, so the
// application's window stays alive (and its event handlers may run in the middle of a run).
//
// No wait is endless: a reply that has not arrived completely within `ReplyTimeLimit` (and a
// server that accepts no data for as long) fails the run with a clear text.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "delivery/smtp/mail_account.h"
#include "delivery/smtp/mail_message.h"
#include "delivery/smtp/smtp_reply.h"
#include "delivery/smtp/socket_connection.h"

namespace ll {

class TMailsComponent {
 public:
  virtual ~TMailsComponent() = default;
  virtual std::string ClassName() const = 0;
  std::string Name;
};

// How long one reply (or one stalled write) may take in all, unless changed: the sixty seconds
// the program gives a server. Connecting, the greeting and the reply to HELO share one such
// limit, so a server that never greets, greets with a refusal and then says nothing, or never
// answers HELO ends the attempt within it.
inline constexpr int kDefaultReplyTimeLimitMs = 60 * 1000;

class TMailHost : public TMailsComponent {
 public:
  using TNotifyEvent = std::function<void(TMailHost& sender)>;
  using TConnectEvent = std::function<void(TMailHost& sender, const std::string& server, int port)>;
  using TServerMessageEvent =
      std::function<void(TMailHost& sender, const std::string& status, const std::string& msg)>;
  using TErrorEvent = std::function<void(TMailHost& sender, const std::string& status,
                                         const std::string& msgText, bool isError)>;
  using TExceptionDisplay = std::function<void(TMailHost& sender, const std::string& text)>;
  using TConnectionFactory = std::function<std::unique_ptr<TSocketConnection>()>;

  TMailHost();
  ~TMailHost() override;
  TMailHost(const TMailHost&) = delete;
  TMailHost& operator=(const TMailHost&) = delete;

  TMailMessages Messages;

  // The account list, not owned; cleared when the holder is destroyed.
  TMailAccountHolder* AccountInfo() const { return accountInfo_; }
  void SetAccountInfo(TMailAccountHolder* holder);

  TNotifyEvent BeforeExecute;
  TNotifyEvent OnExecute;
  TNotifyEvent AfterExecute;
  TConnectEvent OnConnect;
  TConnectEvent OnDisconnect;
  TServerMessageEvent OnServerMessage;  // every reply read: code and text
  TErrorEvent OnError;                  // failures (see Report)
  TErrorEvent OnServerResponse;         // everything reported, failures or not
  // The application's standard exception display: shows the text of an exception that ended a
  // run (a failed message check, an unreadable attachment). The silent EAbort is not shown.
  TExceptionDisplay ShowException;

  // Called between waits and after each line sent; the application passes one that processes
  // its pending window events. Empty by default.
  std::function<void()> MessagePump;
  // Makes the connection of each run; the system's sockets by default.
  TConnectionFactory ConnectionFactory;
  // The longest time one reply may take to arrive completely, in milliseconds.
  int ReplyTimeLimit = kDefaultReplyTimeLimitMs;

  // Sends every queued message; see the transport.
  virtual bool Execute() = 0;

  // Reads one reply into ReplyCode/ReplyText and raises OnServerMessage. Does nothing when the
  // connection is not open. A reply that does not arrive within ReplyTimeLimit, is too long,
  // is not ended by CR LF within one waiting slice, or a connection that closes or breaks,
  // fails the run (connection closed, aborted set, OnError raised with a clear text).
  void ReadReply();
  // Writes the bytes of `text` when the connection is open; a broken connection or a server that
  // accepts nothing for ReplyTimeLimit fails the run as above.
  void SendText(const std::string& text);

  // Raises OnError when `isError` is true or `status` is "-ERR", then OnServerResponse.
  void Report(const std::string& status, const std::string& text, bool isError);

  const std::string& ReplyCode() const { return replyCode_; }
  const std::string& ReplyText() const { return replyText_; }
  bool Connected() const { return connected_; }
  bool Busy() const { return busy_; }
  bool Aborted() const { return aborted_; }
  // The account of the current run (nullptr outside one).
  TMailAccount* CurrentAccount() const { return currentAccount_; }
  // The local host name announced to servers.
  const std::string& HostName() const { return hostName_; }

 protected:
  // Opens the connection to server:port, waiting in slices of `sliceMs`. On success the
  // connected flag is set and OnConnect raised; on failure returns false (nothing reported).
  bool OpenConnection(const std::string& server, int port, int sliceMs);
  // Closes the connection; when it was connected, clears the flag and raises OnDisconnect.
  void CloseConnection();
  // A failure of the dialogue: aborted set, connection closed without QUIT, then reported with
  // status "0" and the last reply code, a space and the reply text.
  void DialogueFailure();
  // A failure this client detected itself: the reply is cleared to `text`, then as above with
  // `status` and `text`.
  void ConnectionFailure(const std::string& status, const std::string& text);
  // ReplyTimeLimit from now, or the attempt's deadline when that comes first.
  std::chrono::steady_clock::time_point Deadline() const;
  void PumpMessages();
  bool ConnectionOpen() const { return connection_ != nullptr && connection_->IsOpen(); }
  void FreeConnection();
  int SliceMs() const;

  // While set, no wait goes past it: the whole connection attempt keeps to one ReplyTimeLimit.
  std::optional<std::chrono::steady_clock::time_point> attemptDeadline_;
  TMailAccount* currentAccount_ = nullptr;
  std::string replyCode_;
  std::string replyText_;
  bool connected_ = false;
  bool busy_ = false;
  bool aborted_ = false;

 private:
  void SocketFailure(int error);
  std::string SecondsText(int ms) const;

  TMailAccountHolder* accountInfo_ = nullptr;
  std::unique_ptr<TSocketConnection> connection_;
  TSmtpReplyBuffer replies_;
  std::string hostName_;
  std::string server_;
  int port_ = 0;
  int sliceMs_ = 6000;
};

}  // namespace ll
