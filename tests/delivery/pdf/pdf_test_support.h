// Helpers for the PDF writer's tests: running the independent readers (qpdf, pdftotext,
// Ghostscript) over written files, checking the cross-reference table, and getting at a page's
// content stream.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_doc.h"

namespace ll::pdf::test {

struct CommandResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Runs a shell command, capturing standard output and standard error separately.
CommandResult RunCommand(const std::string& command);

// A fresh folder for one test's files, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// Empty when every cross-reference offset points at its "N 0 obj" line and startxref at "xref";
// otherwise a description of the first fault.
std::string CheckXref(const std::string& pdf);

// Runs qpdf --check, pdftotext and Ghostscript (nullpage) over the file and our own xref check;
// empty when all pass with nothing on standard error, otherwise what failed.
std::string ValidateWithReaders(const std::filesystem::path& path);

// The current page's content stream of a document.
std::string PageContent(TPdfDoc& doc);

// A fixed clock: 2026-03-04 05:06:07.
TDateTime FixedNow();

}  // namespace ll::pdf::test
