// A mailer wired for tests: one account on loopback with 100 ms waiting slices and a short
// reply limit, and every event written to a log.
#pragma once

#include <string>
#include <vector>

#include "delivery/smtp/smtp_mailer.h"

namespace ll::test {

struct TMailerUnderTest {
  TMailerUnderTest(int port, int replyLimitMs = 1500);

  // Queues a message from office@ledgerlark.test to `sendTo` with a short body.
  TMailMessage* AddMessage(const std::string& sendTo = "customer@example.test");

  // Lines of the form "error <status>|<text>", "response ...", "success", "exception <text>",
  // "connect", "disconnect", "send <percent>", "encode <percent>".
  std::vector<std::string> Errors() const;    // the "error" entries, without the prefix
  std::vector<std::string> Exceptions() const;
  int Count(const std::string& entry) const;

  TMailAccountHolder holder;
  TMailAccount* account;
  TSmtpMailer mailer;
  std::vector<std::string> log;
  int pumps = 0;
};

}  // namespace ll::test
