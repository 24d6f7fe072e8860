// Kill test: a child process enters invoices with lines and payments through the same app calls
// the windows make, and is killed with SIGKILL at random moments. After each kill the database
// opens, the books check finds no error, and every invoice whose save the child had reported
// complete is there with all its lines and its payment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/invoices/invoice_editing.h"
#include "app/invoices/invoice_lists.h"
#include "app/invoices/invoice_numbering.h"
#include "app/invoices/stored_records.h"
#include "app/payments/payment_entry.h"
#include "app/tax_settings.h"
#include "engine/sql/sql_engine.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

constexpr int kLinesPerInvoice = 3;

// The child: invoices numbered from the proposal on, each with three lines, saved, then paid 10.
// After each completed invoice it appends "<number>\n" to `log` and syncs the log, so the parent
// knows which saves completed before the kill.
[[noreturn]] void EnterInvoicesUntilKilled(const std::string& log) {
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  TDataModule1 dm(nullptr, 1);
  if (!dm.LoadData()) _exit(3);
  dm.tblCustomers->Append();
  dm.tblCustomersName->SetAsString("Kill test");
  dm.tblCustomers->Post();
  int customer = dm.tblCustomersIndex->AsInteger();
  for (;;) {
    int number = ProposeInvoiceNumber(dm).toInt();
    StartNewInvoice(dm, number);
    dm.tblInvoiceCustomer->SetAsInteger(customer);
    BeginEditInvoice(dm);
    for (int i = 0; i < kLinesPerInvoice; ++i) {
      AddCatalogueLine(dm, number, TCatalogueEntry{"P1", "Pipe", Currency(10 + i), i % 2 == 0}, 1.5,
                       true);
    }
    SaveInvoice(dm, number);
    ReopenPayments(dm);
    dm.qryPayments->Locate("Number", TVariant(number), 0);
    if (EnterPayment(dm, 10).outcome != TPaymentOutcome::Recorded) _exit(4);
    std::string line = std::to_string(number) + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
    ::fsync(fd);
  }
}

class InvoiceKillTest : public ProgramFolderTest {};

TEST_F(InvoiceKillTest, EveryCompletedInvoiceSurvivesAKillAndTheBooksStayClean) {
  sql::InstallSqlEngine();
  MakeDatabase();
  SetTaxRate(10);
  const std::string log = dir_.filePath("completed.log").toStdString();
  std::mt19937 random(20261213);
  const int kills = 50;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) EnterInvoicesUntilKilled(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 400));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

    std::vector<int> completed;
    std::ifstream in(log);
    for (int n; in >> n;) completed.push_back(n);

    TDataModule1 dm(nullptr, 1);
    if (!dm.LoadData()) {
      TDataModule1 again(nullptr, 1);
      try {
        again.OpenBooks(dir_.path().toStdString());
        FAIL() << "the data load failed, opening the books did not";
      } catch (const std::exception& e) {
        FAIL() << "the database does not open after the kill: " << e.what();
      }
    }
    TBooksCheckResult books = CheckBooks(TDataModule1::kDatabaseName, {TaxRate(), TaxInclusive()});
    for (const TBooksFinding& f : books.findings) {
      if (f.kind == TBooksFinding::Kind::Error) ADD_FAILURE() << f.text;
    }
    for (int number : completed) {
      std::optional<TStoredPayment> stored = StoredPaymentOf(dm, number);
      ASSERT_TRUE(stored) << "invoice " << number << " is missing";
      EXPECT_EQ(StoredLineCount(dm, number), kLinesPerInvoice) << "invoice " << number;
      EXPECT_EQ(stored->paid, Currency(10)) << "invoice " << number;
    }
    if (HasFailure()) break;
  }
  SetTaxRate(0);
}

}  // namespace
}  // namespace ll
