/*
 * Checks the account list of TMailAccountHolder: which account is the default, how timeout and
 * progress step are stored, and that a TSmtpMailer loses its link when the holder is destroyed.
 */
#include "delivery/smtp/mail_account.h"

#include <gtest/gtest.h>

#include "delivery/smtp/smtp_mailer.h"

namespace ll {
namespace {

// The first account added becomes the default, marking another clears the first, and clearing the
// only default leaves none.
TEST(MailAccounts, OnlyOneAccountIsTheDefault) {
  TMailAccountHolder holder;
  TMailAccount* first = holder.Accounts.Add();
  TMailAccount* second = holder.Accounts.Add();
  EXPECT_TRUE(first->Default());
  EXPECT_FALSE(second->Default());
  second->SetDefault(true);
  EXPECT_FALSE(first->Default());
  EXPECT_EQ(holder.Accounts.DefaultAccount(), second);
  second->SetDefault(false);
  EXPECT_EQ(holder.Accounts.DefaultAccount(), nullptr);
}

TEST(MailAccounts, StoresTimeOutAndProgressStepInRange) {
  // Defaults are timeout 60, step 0, port 25; a timeout below 1 becomes 1 with no cap up to 101,
  // while a step outside 1 to 100 becomes 1.
  struct {
    int given;
    int timeOut;
    int step;
  } cases[] = {{-5, 1, 1}, {0, 1, 1}, {1, 1, 1}, {60, 60, 60}, {100, 100, 100}, {101, 101, 1}};
  TMailAccountHolder holder;
  TMailAccount* a = holder.Accounts.Add();
  EXPECT_EQ(a->TimeOut(), 60);
  EXPECT_EQ(a->ProgressStep(), 0);
  EXPECT_EQ(a->SMTPPort, 25);
  for (const auto& c : cases) {
    a->SetTimeOut(c.given);
    a->SetProgressStep(c.given);
    EXPECT_EQ(a->TimeOut(), c.timeOut) << c.given;
    EXPECT_EQ(a->ProgressStep(), c.step) << c.given;
  }
}

// Once the holder is gone the mailer has no account and Execute fails.
TEST(MailAccounts, DestroyingTheHolderClearsTheTransportsReference) {
  TSmtpMailer mailer;
  {
    TMailAccountHolder holder;
    mailer.SetAccountInfo(&holder);
    EXPECT_EQ(mailer.AccountInfo(), &holder);
  }
  EXPECT_EQ(mailer.AccountInfo(), nullptr);
  EXPECT_FALSE(mailer.Execute());
}

}  // namespace
}  // namespace ll
