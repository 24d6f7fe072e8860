// ledgermail: sends one message through Ledgerlark's SMTP client, from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "delivery/smtp/recipients.h"
#include "delivery/smtp/smtp_mailer.h"
#include "framework/core/command_line.h"
#include "tools/ledgermail/latin1_text.h"
#include "tools/ledgermail/ledgermail_options.h"

namespace {

// Prints a runtime failure with the program prefix and gives the status 1 that the usage text
// names for it.
int Fail(const std::string& text) {
  std::cerr << "ledgermail: " << text << "\n";
  return 1;
}

// The lines of a text file; a final line end does not start another line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A CR just before the LF is dropped, so CR LF files give the same lines as LF files; an empty
    // line between two line ends is kept as an empty string.
    std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version are answered before parsing, so they need none of the required options.
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "ledgermail", ll::kLedgermailUsage))
    return ll::cli::kExitOk;
  ll::TLedgermailOptions o;
  std::string error;
  if (!ll::ParseLedgermailOptions(argc, argv, o, error))
    return ll::cli::UsageError("ledgermail", error);

  std::string body;
  if (!o.bodyFile.empty()) {
    if (o.bodyFile == "-") {
      body.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream in(o.bodyFile, std::ios::binary);
      if (!in) return Fail("cannot read " + o.bodyFile + ": " + std::strerror(errno));
      body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // Each attachment is opened and closed only so that an unreadable one stops the run, with its
  // name, before any connection.
  for (const std::string& file : o.attachments) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot read " + file + ": " + std::strerror(errno));
  }
  // All three are converted before any is tested, and one message covers them; addresses and the
  // server name go out unconverted.
  auto subject = ll::ToLatin1(o.subject);
  auto fromName = ll::ToLatin1(o.fromName);
  auto bodyText = ll::ToLatin1(body);
  if (!subject || !fromName || !bodyText) {
    return Fail("the text holds characters that ISO-8859-1 cannot carry");
  }

  ll::TMailAccountHolder holder;
  ll::TMailAccount* account = holder.Accounts.Add();
  account->AccountName = "Ledgerlark";
  account->SetProgressStep(1);
  account->SMTPServer = o.server;
  account->SMTPPort = o.port;

  ll::TSmtpMailer mailer;
  mailer.SetAccountInfo(&holder);
  // Seconds to milliseconds: the default 60 becomes 60000.
  mailer.ReplyTimeLimit = o.timeoutSeconds * 1000;
  mailer.Signature = {"E-mail by Ledgerlark"};
  // Success is recorded only by OnSuccessSend; the result of Execute is not used.
  bool accepted = false;
  std::vector<std::string> failures;
  mailer.OnSuccessSend = [&](ll::TSmtpMailer&) { accepted = true; };
  // Errors are gathered in order rather than printed as they arrive, so a failed send can show
  // just its first one.
  mailer.OnError = [&](ll::TMailHost&, const std::string&, const std::string& text, bool) {
    failures.push_back(ll::TrimBlanks(text));
  };
  mailer.ShowException = [&](ll::TMailHost&, const std::string& text) {
    failures.push_back(text);
  };
  if (o.verbose) {
    mailer.OnConnect = [](ll::TMailHost&, const std::string& server, int port) {
      std::cout << "connected to " << server << ":" << port << std::endl;
    };
    mailer.OnServerMessage = [](ll::TMailHost&, const std::string& code, const std::string& text) {
      std::cout << code << " " << text << std::endl;
    };
  }

  ll::TMailMessage* m = mailer.Messages.Add();
  m->FromMail = o.from;
  m->FromName = *fromName;
  m->SendTo = o.to;
  m->Subject = *subject;
  // The body goes to the mailer as lines; a trailing line end adds no empty line.
  m->Message = SplitLines(*bodyText);
  for (const std::string& file : o.attachments) m->Attachments.Add(file);

  mailer.Execute();
  if (!accepted) {
    // The first failure is the cause; later ones ("Not Connected") follow from it.
    std::cerr << "ledgermail: " << (failures.empty() ? "the message was not sent" : failures[0])
              << "\n";
    return 1;
  }
  // Once the message is accepted, anything gathered is shown as a warning and the status stays 0.
  for (const std::string& f : failures) std::cerr << "ledgermail: warning: " << f << "\n";
  if (o.verbose) std::cout << "message accepted" << std::endl;
  return 0;
}
