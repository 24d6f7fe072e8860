// The prepared-report file (*.LRP): finished pages saved from the previewer and loaded back
// into it, so a report can be kept and shown again without its data. Line-oriented text like
// the template format and sharing its object attributes (docs/formats/prepared-report.md).
//
//   ledgerlark-prepared 1
//   bitmap id=1 width=2 height=1 format=rgb data=FF000000FF00
//   page width=753 height=1072
//     memo x=38 y=40 w=300 h=18 size=12 bold=yes
//     source text="Invoice [DB_Invoice.\"Number\"]"
//     out x=40 y=42 text="Invoice 1042"
//     picture x=38 y=60 w=120 h=60 bitmap=1
//   end
//
// ParsePreparedReport never crashes and never hangs on any input: anything it does not accept
// raises EPreparedError naming the line; WritePreparedReport's output reads back to the same
// pages.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/exceptions.h"
#include "framework/report/prepared_report.h"

namespace ll::report {

inline constexpr std::string_view kPreparedMagic = "ledgerlark-prepared";
inline constexpr int kPreparedVersion = 1;
// Bounds a file must keep; beyond them it is taken for damaged.
inline constexpr size_t kMaxPreparedBytes = 512u << 20;
inline constexpr int kMaxPreparedPages = 100000;
inline constexpr int kMaxObjectsPerPage = 100000;
inline constexpr int kMaxLinesPerObject = 10000;
inline constexpr int kMaxBitmaps = 10000;
inline constexpr int kMaxBitmapSide = 20000;
inline constexpr size_t kMaxBitmapBytes = 64u << 20;

class EPreparedError : public Exception {
 public:
  EPreparedError(int line, const std::string& reason)
      : Exception("line " + std::to_string(line) + ": " + reason), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

// Reads a prepared report; raises EPreparedError.
TfrPreparedReport ParsePreparedReport(std::string_view text);
// Writes the pages; pictures shared by several objects are written once.
std::string WritePreparedReport(const TfrPreparedReport& report);

// File forms. Load raises EFOpenError ("Cannot open file "…". It is not a valid prepared
// report (line N: reason).") and leaves `report` untouched; Save writes beside the target and
// renames, so a failed save leaves an existing file as it was, and raises ll::Exception
// "Cannot create file "…".".
void LoadPreparedReportFile(const std::string& fileName, TfrPreparedReport& report);
void SavePreparedReportFile(const std::string& fileName, const TfrPreparedReport& report);

}  // namespace ll::report
