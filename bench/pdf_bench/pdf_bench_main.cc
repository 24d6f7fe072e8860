// pdf_bench [--pages N] [--dir FOLDER]: writes the same document (N pages, default 1,000, of 60
// lines of text and a few rules each) with our PDF writer and with Qt's QPdfWriter, each in its
// own child process, and reports pages per second, output MB/s and peak memory side by side.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/core/command_line.h"
#include "delivery/pdf/pdf_report.h"
#include "delivery/pdf/pdf_report_label.h"
#include "delivery/pdf/pdf_report_shape.h"

namespace {

// Layout in points: 60 lines of 12 from a top of 40 reach 760, inside both writers' 842-point page
// height.
constexpr int kLinesPerPage = 60;
constexpr int kLineHeight = 12;
constexpr int kTop = 40;
constexpr int kLeft = 40;

struct Result {
  double seconds = 0;
  double cpuSeconds = 0;
  long long bytes = 0;
  long peakKb = 0;
};

std::string LineText(int page, int line) {
  char text[160];
  std::snprintf(text, sizeof text,
                "%04d-%02d  Labour and materials (site %d), %d x 42.50 = %d.%02d  ref \\%d",
                page + 1, line + 1, page % 37, line % 9 + 1, (line % 9 + 1) * 42 + line % 9 / 2,
                (line * 50) % 100, page * 60 + line);
  return text;
}

// Peak resident set of the calling process, in KiB on Linux; InChild makes that process a single
// writer's child.
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// User plus system CPU time of this process, in seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each page is built as a panel of text boxes and rules and passed to Print; EndDoc then writes
// the document. Timing covers building, writing and closing the file.
Result RunOurs(int pages, const std::string& path) {
  using namespace ll::pdf;
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  TPdfReport report;
  report.SetTitle("Benchmark");
  report.BeginDoc();
  for (int p = 0; p < pages; ++p) {
    TPdfReportPage page;
    TPdfReportPanel& panel = page.AddPanel();
    panel.SetBounds(0, 0, page.Width(), page.Height());
    for (int line = 0; line < kLinesPerPage; ++line) {
      auto& text = panel.Add<TPdfReportText>();
      text.SetBounds(kLeft, kTop + line * kLineHeight, 516, kLineHeight);
      text.SetFontSize(10);
      text.Lines = {LineText(p, line)};
    }
    for (int rule = 0; rule < 4; ++rule) {
      auto& r = panel.Add<TPdfReportRect>();
      // A zero-height rectangle draws a horizontal rule; the four fall at y = 36, 216, 396 and
      // 576.
      r.SetBounds(kLeft, kTop - 4 + rule * 15 * kLineHeight, 516, 0);
      r.SetLineWidth(0.5f);
    }
    report.Print(page);
  }
  TPdfFileStream out(path);
  report.EndDoc(out);
  out.Close();
  Result result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.bytes = static_cast<long long>(std::filesystem::file_size(path));
  result.peakKb = PeakKb();
  result.cpuSeconds = CpuSeconds() - cpuStart;
  return result;
}

// The offscreen platform needs no display, and overwrite 0 leaves a value the user already set.
// The application is created before the clocks start, so its start-up is not timed.
Result RunQt(int pages, const std::string& path, int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  {
    QPdfWriter writer(QString::fromStdString(path));
    // At 72 dots per inch with no margins, one unit is one point, matching RunOurs's coordinates.
    writer.setPageSize(QPageSize(QSizeF(596, 842), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    writer.setTitle("Benchmark");
    QPainter painter(&writer);
    QFont font("Helvetica");
    font.setPointSizeF(10);
    painter.setFont(font);
    QPen pen(Qt::black);
    pen.setWidthF(0.5);
    for (int p = 0; p < pages; ++p) {
      if (p > 0) writer.newPage();
      for (int line = 0; line < kLinesPerPage; ++line) {
        // drawText puts the baseline at the given point, so 8.5 is added to set the text inside
        // the 12-point line box that RunOurs places from the line's top.
        painter.drawText(QPointF(kLeft, kTop + line * kLineHeight + 8.5),
                         QString::fromLatin1(LineText(p, line).c_str()));
      }
      painter.setPen(pen);
      for (int rule = 0; rule < 4; ++rule) {
        const double y = kTop - 4 + rule * 15 * kLineHeight;
        painter.drawLine(QPointF(kLeft, y), QPointF(kLeft + 515, y));
      }
    }
    // Ends painting; the closing brace then destroys the writer before file_size reads the output.
    painter.end();
  }
  Result result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.bytes = static_cast<long long>(std::filesystem::file_size(path));
  result.peakKb = PeakKb();
  result.cpuSeconds = CpuSeconds() - cpuStart;
  return result;
}

// Runs one writer in a child process so each peak-memory figure is its own.
template <typename F>
bool InChild(F run, Result& result) {
  // The child writes the Result struct's raw bytes through a pipe to the parent, which works
  // because both sides share one binary and Result holds only numbers. An exception in the child
  // exits with 1.
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r{};
    try {
      r = run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pdf_bench: %s\n", e.what());
      _exit(1);
    }
    const ssize_t written = write(fds[1], &r, sizeof r);
    _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  // One read of the whole struct; anything shorter, or a non-zero child exit, counts as failure.
  const ssize_t got = read(fds[0], &result, sizeof result);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got == static_cast<ssize_t>(sizeof result) && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Sizes are decimal MB, and peak KiB is divided by 1024 for the memory column.
void Print(const char* name, int pages, const Result& r) {
  std::printf("%-22s %8.3f s (%6.3f s CPU) %9.1f pages/s %7.2f MB %8.2f MB/s %7.1f MB peak\n",
              name, r.seconds, r.cpuSeconds, pages / r.seconds, r.bytes / 1e6,
              r.bytes / 1e6 / r.seconds, r.peakKb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 1000;
  std::string dir = std::filesystem::temp_directory_path().string();
  static const char kUsage[] =
      "Usage: pdf_bench [--pages N] [--dir FOLDER]\n"
      "Writes an N-page document (default 1000) of 60 text lines and 4 rules per page\n"
      "with the Ledgerlark PDF writer and with QPdfWriter, and compares them. The files go\n"
      "to FOLDER (default the temporary folder; created when missing) and are removed.\n"
      "\n"
      "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "pdf_bench", kUsage)) return ll::cli::kExitOk;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      // strtol must consume the whole argument, so "10x" and "" are refused, as is any count
      // outside 1 to 1000000.
      if (*end != 0 || n < 1 || n > 1000000)
        return ll::cli::UsageError("pdf_bench", "--pages needs a number from 1 to 1000000");
      pages = static_cast<int>(n);
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else {
      return ll::cli::UsageError("pdf_bench", std::string("unknown argument ") + argv[i]);
    }
  }
  {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories succeeds when the folder already exists; is_directory also refuses an
    // existing non-folder path.
    if (ec || !std::filesystem::is_directory(dir, ec))
      return ll::cli::Failure("pdf_bench", "cannot use the folder \"" + dir + "\"" +
                                               (ec ? ": " + ec.message() : std::string()));
  }
  const std::string ours = dir + "/pdf_bench_ledgerlark.pdf";
  const std::string qt = dir + "/pdf_bench_qpdfwriter.pdf";
  Result a, b;
  // Our writer runs first and Qt's second, each in its own child; the first failure returns before
  // any figures print.
  if (!InChild([&] { return RunOurs(pages, ours); }, a)) {
    return ll::cli::Failure("pdf_bench", "our writer failed");
  }
  if (!InChild([&] { return RunQt(pages, qt, argc, argv); }, b)) {
    return ll::cli::Failure("pdf_bench", "QPdfWriter failed");
  }
  std::printf("%d pages, %d lines of text and 4 rules each\n", pages, kLinesPerPage);
  Print("Ledgerlark TPdfReport", pages, a);
  Print("Qt QPdfWriter", pages, b);
  // Both ratios are Qt's time over ours; the target counts as met only when the smaller of the two
  // reaches 5.
  const double speedup = b.seconds / a.seconds;
  const double cpuSpeedup = b.cpuSeconds / a.cpuSeconds;
  std::printf("speed-up: %.1fx elapsed, %.1fx CPU (target at least 5x): %s\n", speedup, cpuSpeedup,
              std::min(speedup, cpuSpeedup) >= 5 ? "met" : "NOT met");
  // Reached only when both writers succeeded; the failure returns above leave any output files in
  // place.
  std::filesystem::remove(ours);
  std::filesystem::remove(qt);
  return 0;
}
