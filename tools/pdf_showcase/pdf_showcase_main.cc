// pdf-showcase OUT.pdf: writes a three-page document that exercises the PDF writer.
#include <cstdio>
#include <cstring>
#include <exception>

#include "delivery/pdf/pdf_output_stream.h"
#include "delivery/pdf/pdf_report.h"
#include "tools/pdf_showcase/showcase_document.h"

namespace {

void Usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: pdf-showcase OUT.pdf\n"
               "Writes a three-page PDF that shows the twelve standard fonts, text laid out in\n"
               "rectangles, every line style, rectangles and images.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc != 2) {
    Usage(stderr);
    return 2;
  }
  try {
    ll::pdf::TPdfReport report;
    report.SetAuthor("Ledgerlark");
    report.SetCreator("pdf-showcase");
    report.SetTitle("PDF writer showcase (fonts, text, lines & images)");
    report.SetSubject("Every feature of the PDF writer on three pages");
    report.SetKeywords("invoice, pdf, \x80, showcase");
    report.BeginDoc();
    ll::pdf::PrintShowcase(report);
    ll::pdf::TPdfFileStream out(argv[1]);
    report.EndDoc(out);
    out.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pdf-showcase: %s\n", e.what());
    return 1;
  }
  return 0;
}
