// pdf-showcase OUT.pdf: writes a three-page document that exercises the PDF writer.
#include <cstdio>
#include <cstring>
#include <string>
#include <exception>

#include "delivery/pdf/pdf_output_stream.h"
#include "delivery/pdf/pdf_report.h"
#include "framework/core/command_line.h"
#include "tools/pdf_showcase/showcase_document.h"

namespace {

const char kUsage[] =
    "Usage: pdf-showcase OUT.pdf\n"
    "\n"
    "Writes a three-page PDF that shows the twelve standard fonts, text laid out in\n"
    "rectangles, every line style, rectangles and images.\n"
    "\n"
    "  --help, -h   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "pdf-showcase", kUsage)) return ll::cli::kExitOk;
  // Exactly one argument after the program name is taken; more or none is a usage error.
  if (argc != 2) return ll::cli::UsageError("pdf-showcase", "one OUT.pdf is needed");
  // An option or "-" is never taken for a file name; a file whose name starts with "-" is
  // given as "./-name".
  if (argv[1][0] == '-') {
    return ll::cli::UsageError("pdf-showcase", std::string(argv[1]) == "-"
                                                   ? "the PDF is not written to standard output; name a file"
                                                   : std::string("unknown option ") + argv[1]);
  }
  // Any std::exception from building or writing the report becomes a failure message instead of
  // ending the program.
  try {
    ll::pdf::TPdfReport report;
    // The metadata is set first, then come BeginDoc, the three pages and EndDoc into the file, in
    // that order.
    report.SetAuthor("Ledgerlark");
    report.SetCreator("pdf-showcase");
    report.SetTitle("PDF writer showcase (fonts, text, lines & images)");
    report.SetSubject("Every feature of the PDF writer on three pages");
    report.SetKeywords("invoice, pdf, \x80, showcase");
    report.BeginDoc();
    ll::pdf::PrintShowcase(report);
    // The output stream is made only after all three pages have been printed into the report, and
    // EndDoc writes the whole document into it.
    ll::pdf::TPdfFileStream out(argv[1]);
    report.EndDoc(out);
    // Closed inside the try, so anything Close raises is reported like the other failures.
    out.Close();
  } catch (const std::exception& e) {
    return ll::cli::Failure("pdf-showcase", e.what());
  }
  return 0;
}
