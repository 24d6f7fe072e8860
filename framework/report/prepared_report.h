// The prepared report: finished pages of placed objects, as the previewer shows them and the
// export filters receive them. Positions are absolute on the page, in report units.
#pragma once

#include <string>
#include <vector>

#include "framework/report/report_objects.h"

namespace ll::report {

// One output line of a memo: where the engine laid it out and its text.
struct TfrPreparedLine {
  int X = 0, Y = 0;
  std::string Text;
};

struct TfrPreparedObject {
  TfrView View;  // X, Y absolute; a bar code's Memo holds its value; memo text is in Lines
  std::vector<TfrPreparedLine> Lines;
};

struct TfrPreparedPage {
  int Width = 753, Height = 1072;
  std::vector<TfrPreparedObject> Objects;
};

struct TfrPreparedReport {
  std::vector<TfrPreparedPage> Pages;
  // All text of a page, one line per memo line, for finding text and for tests.
  std::string PageText(size_t page) const;
};

}  // namespace ll::report
