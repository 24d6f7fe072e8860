// smtp_bench: how fast TSmtpMailer encodes and sends a large attachment.
//
// Starts a real SMTP server on loopback (aiosmtpd, dropping what it receives), writes a
// 10 MB file, and reports MB/s (of attachment bytes) for the Base64 encoding alone and for a
// whole send: connect, encode, dialogue, data, QUIT. Target: at least 20 MB/s for the send.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "delivery/smtp/smtp_mailer.h"
#include "framework/core/command_line.h"
#include "tests/delivery/smtp/python_smtp_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The best time of `runs` whole sends (connect, encode, dialogue, data, QUIT) of `file`.
bool SendBest(const std::string& file, bool bulkData, int runs, double& best,
              std::string& failure) {
  ll::test::TPythonSmtpServer server(
      std::string(LL_SOURCE_DIR) + "/tests/delivery/smtp/smtp_sink.py", "", bulkData);
  if (!server.Started()) {
    failure = server.Error();
    return false;
  }
  ll::TMailAccountHolder holder;
  ll::TMailAccount* account = holder.Accounts.Add();
  account->SMTPServer = "127.0.0.1";
  account->SMTPPort = server.Port();
  account->SetProgressStep(1);
  ll::TSmtpMailer mailer;
  mailer.SetAccountInfo(&holder);
  mailer.Signature = {"E-mail by Ledgerlark"};
  int pumps = 0;
  mailer.MessagePump = [&pumps] { ++pumps; };
  bool accepted = false;
  mailer.OnSuccessSend = [&](ll::TSmtpMailer&) { accepted = true; };
  mailer.OnError = [&](ll::TMailHost&, const std::string&, const std::string& t, bool) {
    failure = t;
  };
  mailer.ShowException = [&](ll::TMailHost&, const std::string& t) { failure = t; };
  best = 1e9;
  for (int run = 0; run < runs; ++run) {
    mailer.Messages.Clear();
    ll::TMailMessage* m = mailer.Messages.Add();
    m->FromMail = "office@ledgerlark.test";
    m->SendTo = "customer@example.test";
    m->Subject = "Benchmark";
    m->Message = {"A large attachment follows."};
    m->Attachments.Add(file);
    accepted = false;
    auto start = Clock::now();
    mailer.Execute();
    double s = Seconds(start);
    if (!accepted) {
      failure = "the server did not accept the message: " + failure;
      return false;
    }
    best = std::min(best, s);
  }
  return true;
}

}  // namespace

const char kUsage[] =
    "Usage: smtp_bench [MB]\n"
    "Starts an SMTP server on loopback, writes an attachment of MB megabytes (default 10) and\n"
    "measures the Base64 encoding alone and whole sends (best of five), against the stock\n"
    "server and against one that reads the data in bulk. Needs python3 with aiosmtpd.\n"
    "\n"
    "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "smtp_bench", kUsage)) return ll::cli::kExitOk;
  if (argc > 2) return ll::cli::UsageError("smtp_bench", "too many arguments");
  std::size_t megabytes = 10;
  if (argc == 2) {
    char* end = nullptr;
    megabytes = std::strtoul(argv[1], &end, 10);
    if (argv[1][0] == '-' || *end != 0 || megabytes < 1 || megabytes > 4096)
      return ll::cli::UsageError("smtp_bench", std::string("unknown argument ") + argv[1]);
  }
  const std::size_t size = megabytes * 1024 * 1024;
  const int runs = 5;

  std::string file = "/tmp/ll_smtp_bench_" + std::to_string(getpid()) + ".pdf";
  {
    std::mt19937_64 random(7);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      std::uint64_t v = random();
      std::memcpy(&bytes[i], &v, 8);
    }
    std::ofstream(file, std::ios::binary) << bytes;
  }

  const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
  std::printf("attachment: %zu MB, best of %d runs\n", megabytes, runs);
  double bestEncode = 1e9;
  for (int run = 0; run < runs; ++run) {
    ll::TSmtpMailer mailer;
    ll::TMailAttachment attachment;
    attachment.PhysFile = file;
    auto start = Clock::now();
    mailer.EncodeAttachment(attachment);
    bestEncode = std::min(bestEncode, Seconds(start));
  }
  std::printf("encode:                            %6.3f s  %6.1f MB/s\n", bestEncode,
              mb / bestEncode);

  // The same send to stock aiosmtpd, which reads the data line by line, and to aiosmtpd with a
  // bulk data reader, whose own cost stays well below the client's.
  int status = 0;
  for (bool bulk : {false, true}) {
    double best = 0;
    std::string failure;
    if (!SendBest(file, bulk, runs, best, failure)) {
      status = ll::cli::Failure("smtp_bench", failure);
      continue;
    }
    std::printf("whole send, %-22s  %6.3f s  %6.1f MB/s", bulk ? "aiosmtpd bulk data:" : "stock aiosmtpd:",
                best, mb / best);
    if (bulk) std::printf("  (target >= 20 MB/s: %s)", mb / best >= 20.0 ? "met" : "NOT met");
    std::printf("\n");
  }
  std::remove(file.c_str());
  return status;
}
