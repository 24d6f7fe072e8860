// The template file: a line-oriented text format, versioned, one attribute per key, so that
// templates compare well line by line (docs/formats/report-template.md has the grammar).
//
//   ledgerlark-report 1
//   title "Invoice"
//   page paper=A4 orientation=portrait margins=38,38,38,38
//   band PageHeader height=40
//     memo x=0 y=0 w=300 h=18 size=12 bold=yes align=right
//     | Invoice [DB_Invoice."Number"]
//   end
//
// ParseTemplate never crashes and never hangs on any input: anything it does not accept raises
// ETemplateError naming the line.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/exceptions.h"
#include "framework/report/report_objects.h"

namespace ll::report {

inline constexpr std::string_view kTemplateMagic = "ledgerlark-report";
inline constexpr int kTemplateVersion = 1;
// Bounds a file must keep; beyond them it is taken for damaged.
inline constexpr int kMaxCoordinate = 100000;
inline constexpr int kMaxBands = 1000;
inline constexpr int kMaxObjectsPerBand = 5000;
inline constexpr size_t kMaxTemplateBytes = 16u << 20;

class ETemplateError : public Exception {
 public:
  ETemplateError(int line, const std::string& reason)
      : Exception("line " + std::to_string(line) + ": " + reason), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

// Reads a template; raises ETemplateError.
TfrTemplate ParseTemplate(std::string_view text);
// Writes the canonical text of a template; ParseTemplate(WriteTemplate(t)) gives t back.
std::string WriteTemplate(const TfrTemplate& t);

}  // namespace ll::report
