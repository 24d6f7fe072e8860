// Mail accounts: the server settings a transport sends through.
//
// `TMailAccountHolder` owns a collection of `TMailAccount`; a transport refers to one holder
// (not owned) and sends through its default account. The SMTP client reads only `Default`,
// `SMTPServer`, `SMTPPort`, `TimeOut` and `ProgressStep`; the rest is kept for the application.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ll {

class TMailAccounts;
class TMailHost;

class TMailAccount {
 public:
  explicit TMailAccount(TMailAccounts* collection) : collection_(collection) {}

  std::string AccountName;
  bool Include = true;
  std::string Fullname;
  std::string Organization;
  std::string Username;  // kept, never sent: there is no authentication
  std::string Password;
  std::string FromMail;  // the message's own sender fields are used instead
  std::string ReplyMail;
  std::string SMTPServer;
  int SMTPPort = 25;
  std::string Pop3Server;
  int Pop3Port = 110;
  bool HeaderOnly = false;
  bool DeleteOffServer = false;

  // The account used for sending. Setting it true clears it on every other account.
  bool Default() const { return default_; }
  void SetDefault(bool value);

  // The waiting unit in tenths of a second [60]; values of 0 or below are stored as 1.
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int value) { timeOut_ = value <= 0 ? 1 : value; }

  // Percentage step between progress events [0 until set: an event after every line]; values
  // outside 1 to 100 are stored as 1.
  int ProgressStep() const { return progressStep_; }
  void SetProgressStep(int value) { progressStep_ = value < 1 || value > 100 ? 1 : value; }

  // Position in the collection, -1 when outside one.
  int Index() const;

 private:
  friend class TMailAccounts;
  TMailAccounts* collection_;
  bool default_ = false;
  int timeOut_ = 60;
  int progressStep_ = 0;
};

class TMailAccounts {
 public:
  TMailAccounts() = default;
  TMailAccounts(const TMailAccounts&) = delete;
  TMailAccounts& operator=(const TMailAccounts&) = delete;

  // A new account at the end; the first account of a list is the default one.
  TMailAccount* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TMailAccount* operator[](int index) const { return items_.at(index).get(); }
  void Delete(int index);
  void Clear() { items_.clear(); }
  int IndexOf(const TMailAccount* account) const;

  // The first account marked default, or nullptr.
  TMailAccount* DefaultAccount() const;

 private:
  std::vector<std::unique_ptr<TMailAccount>> items_;
};

class TMailAccountHolder {
 public:
  TMailAccountHolder() = default;
  TMailAccountHolder(const TMailAccountHolder&) = delete;
  TMailAccountHolder& operator=(const TMailAccountHolder&) = delete;
  // Transports that refer to this holder lose the reference.
  ~TMailAccountHolder();

  std::string Name;
  TMailAccounts Accounts;

 private:
  friend class TMailHost;
  std::vector<TMailHost*> users_;
};

}  // namespace ll
