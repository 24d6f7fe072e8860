/*
 * Helpers that the PDF tests share: running shell commands with stdout and stderr captured apart,
 * per-test scratch folders, whole-file reads and writes, and a strict check of a written file's
 * cross-reference table. ValidateWithReaders ties these together. It runs three external readers
 * through RunCommand, each of which gets its own TempDir for stderr, and then applies CheckXref to
 * the file's bytes. A file passes only when every step reports nothing.
 */
#include "tests/delivery/pdf/pdf_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "delivery/pdf/pdf_canvas.h"

namespace ll::pdf::test {

namespace {
// Shared by all TempDir objects in the process, so two folders made by one process never get the
// same name.
std::atomic<int> tempCounter{0};
}  // namespace

CommandResult RunCommand(const std::string& command) {
  TempDir dir;
  const auto errFile = dir.File("stderr.txt");
  // The parentheses make the stderr redirect cover the whole command, including pipes or sequences
  // inside it. Standard error goes to a file in this call's TempDir, which is removed when the
  // function returns.
  const std::string full = "(" + command + ") 2>'" + errFile.string() + "'";
  CommandResult result;
  std::FILE* pipe = ::popen(full.c_str(), "r");
  // If popen fails, the result keeps ExitCode -1 and empty Out and Err.
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Out.append(buffer, n);
  const int status = ::pclose(pipe);
  // A child ended by a signal has no exit status, so it reports -1.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, so the command has finished writing stderr.
  result.Err = ReadFile(errFile);
  return result;
}

TempDir::TempDir() {
  // Combining the process id with the counter keeps names apart across parallel test processes and
  // within one process.
  path_ = std::filesystem::temp_directory_path() /
          ("ll_pdf_test_" + std::to_string(::getpid()) + "_" + std::to_string(tempCounter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string CheckXref(const std::string& pdf) {
  // The last "startxref" counts, and CRLF line ends are required; 11 is the length of
  // "startxref\r\n", so the offset digits start right after it.
  const size_t start = pdf.rfind("startxref\r\n");
  if (start == std::string::npos) return "no startxref";
  const long long xrefOffset = std::atoll(pdf.c_str() + start + 11);
  if (pdf.compare(static_cast<size_t>(xrefOffset), 6, "xref\r\n") != 0) {
    return "startxref does not point at xref";
  }
  size_t pos = static_cast<size_t>(xrefOffset) + 6;
  int first = 0, count = 0;
  // Only a single subsection starting at object 0 is accepted.
  if (std::sscanf(pdf.c_str() + pos, "%d %d", &first, &count) != 2 || first != 0) {
    return "bad subsection header";
  }
  // Steps past the header line to the first 20-byte entry.
  pos = pdf.find("\r\n", pos) + 2;
  for (int i = 0; i < count; ++i) {
    // Entry i starts at pos + 20*i. Each entry is 10 offset digits, a space, 5 generation digits,
    // a space, a flag at byte 17, and CRLF at bytes 18 and 19.
    const std::string line = pdf.substr(pos + static_cast<size_t>(i) * 20, 20);
    if (line.size() != 20 || line.compare(18, 2, "\r\n") != 0) {
      return "entry " + std::to_string(i) + " is not 20 bytes";
    }
    if (i == 0) {
      if (line != "0000000000 65535 f\r\n") return "bad free entry";
      continue;
    }
    if (line[17] != 'n') return "entry " + std::to_string(i) + " not in use";
    const long long offset = std::atoll(line.c_str());
    const std::string expected = std::to_string(i) + " 0 obj\r\n";
    // For example, entry 3 must point at bytes reading "3 0 obj\r\n" exactly, with generation 0.
    if (pdf.compare(static_cast<size_t>(offset), expected.size(), expected) != 0) {
      return "entry " + std::to_string(i) + " does not point at its object";
    }
  }
  return {};
}

std::string ValidateWithReaders(const std::filesystem::path& path) {
  const std::string quoted = "'" + path.string() + "'";
  std::string problems;
  const CommandResult qpdf = RunCommand("qpdf --check " + quoted);
  if (qpdf.ExitCode != 0 || !qpdf.Err.empty()) {
    problems += "qpdf: exit " + std::to_string(qpdf.ExitCode) + " " + qpdf.Out + qpdf.Err;
  }
  const CommandResult text = RunCommand("pdftotext " + quoted + " -");
  if (text.ExitCode != 0 || !text.Err.empty()) problems += "pdftotext: " + text.Err;
  const CommandResult gs =
      RunCommand("gs -dNOPAUSE -dBATCH -dSAFER -q -sDEVICE=nullpage " + quoted);
  // "rror" and "arning" catch both capitalised and lower-case forms of error and warning that
  // Ghostscript prints to standard output.
  if (gs.ExitCode != 0 || !gs.Err.empty() || gs.Out.find("rror") != std::string::npos ||
      gs.Out.find("arning") != std::string::npos) {
    problems += "gs: exit " + std::to_string(gs.ExitCode) + " " + gs.Out + gs.Err;
  }
  const std::string xref = CheckXref(ReadFile(path));
  if (!xref.empty()) problems += "xref: " + xref;
  return problems;
}

std::string PageContent(TPdfDoc& doc) {
  auto* stream = dynamic_cast<TPdfStream*>(doc.GetCanvas()->GetPage()->ValueByName("Contents"));
  // Returns empty when the page has no Contents entry or it is not a stream.
  return stream != nullptr ? stream->Data() : std::string();
}

TDateTime FixedNow() { return EncodeDateTime(2026, 3, 4, 5, 6, 7); }

}  // namespace ll::pdf::test
