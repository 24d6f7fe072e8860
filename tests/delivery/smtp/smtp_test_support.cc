#include "tests/delivery/smtp/smtp_test_support.h"

#include <algorithm>

namespace ll::test {

TMailerUnderTest::TMailerUnderTest(int port, int replyLimitMs) {
  account = holder.Accounts.Add();
  account->AccountName = "Ledgerlark";
  account->SetProgressStep(1);
  account->SMTPServer = "127.0.0.1";
  account->SMTPPort = port;
  account->SetTimeOut(1);
  mailer.SetAccountInfo(&holder);
  mailer.Signature = {"E-mail by Ledgerlark"};
  mailer.ReplyTimeLimit = replyLimitMs;
  mailer.MessagePump = [this] { ++pumps; };
  // The trailing bool is ignored; only status and text reach the log, joined by "|".
  mailer.OnError = [this](TMailHost&, const std::string& status, const std::string& text, bool) {
    log.push_back("error " + status + "|" + text);
  };
  mailer.OnSuccessSend = [this](TSmtpMailer&) { log.push_back("success"); };
  mailer.ShowException = [this](TMailHost&, const std::string& text) {
    log.push_back("exception " + text);
  };
  mailer.OnConnect = [this](TMailHost&, const std::string&, int) { log.push_back("connect"); };
  mailer.OnDisconnect = [this](TMailHost&, const std::string&, int) {
    log.push_back("disconnect");
  };
  mailer.OnSendProgress = [this](TSmtpMailer&, std::uint16_t percent, int) {
    log.push_back("send " + std::to_string(percent));
  };
  mailer.OnEncodeProgress = [this](TSmtpMailer&, std::uint16_t percent, int) {
    log.push_back("encode " + std::to_string(percent));
  };
}

TMailMessage* TMailerUnderTest::AddMessage(const std::string& sendTo) {
  TMailMessage* m = mailer.Messages.Add();
  m->FromMail = "office@ledgerlark.test";
  m->SendTo = sendTo;
  m->Subject = "Invoice 1042";
  m->Message = {"Please find the invoice attached."};
  return m;
}

namespace {

std::vector<std::string> WithPrefix(const std::vector<std::string>& log, const std::string& p) {
  std::vector<std::string> out;
  for (const std::string& entry : log) {
    // rfind at position 0 tests for a prefix only. For the entry "error 550|busy" and the prefix
    // "error ", the value kept is "550|busy".
    if (entry.rfind(p, 0) == 0) out.push_back(entry.substr(p.size()));
  }
  return out;
}

}  // namespace

std::vector<std::string> TMailerUnderTest::Errors() const { return WithPrefix(log, "error "); }

std::vector<std::string> TMailerUnderTest::Exceptions() const {
  return WithPrefix(log, "exception ");
}

int TMailerUnderTest::Count(const std::string& entry) const {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

}  // namespace ll::test
