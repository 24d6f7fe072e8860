/*
 * Maps band types and object kinds to and from the names a template file uses, by position in two
 * name tables, and turns named paper sizes into portrait report units.
 */
#include "framework/report/report_objects.h"

#include <cmath>

namespace ll::report {
namespace {

// Listed in TfrBandType's declaration order: BandTypeName indexes this table by the enum's value,
// and BandTypeFromName turns a found index back into the enum, so the two must stay aligned.
const char* const kBandNames[] = {"ReportTitle", "PageHeader", "ColumnHeader", "MasterHeader",
                                  "MasterData",  "DetailData", "GroupHeader",  "GroupFooter",
                                  "MasterFooter", "Summary",   "PageFooter"};
// Listed in TfrObjectKind's declaration order, for the same index-to-enum mapping as kBandNames.
const char* const kKindNames[] = {"memo", "line", "rect", "picture", "barcode", "checkbox", "shape"};

struct Paper {
  const char* name;
  double widthMm, heightMm;
};
const Paper kPapers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420},
                         {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};

}  // namespace

bool PaperSize(const std::string& name, int& width, int& height) {
  for (const Paper& p : kPapers)
    if (name == p.name) {
      // A4 is 753 by 1072 units; other papers scale by the same units per millimetre.
      width = static_cast<int>(std::lround(p.widthMm * 753.0 / 210.0));
      // Each side scales on its own: A5 gives lround(148 * 753 / 210) = lround(530.7) = 531 wide
      // and lround(210 * 1072 / 297) = lround(758.0) = 758 high.
      height = static_cast<int>(std::lround(p.heightMm * 1072.0 / 297.0));
      return true;
    }
  return false;
}

const char* BandTypeName(TfrBandType type) { return kBandNames[static_cast<int>(type)]; }

// An exact, case-sensitive match; for an unknown name `type` is left untouched and the result is
// false.
bool BandTypeFromName(const std::string& name, TfrBandType& type) {
  for (int i = 0; i < static_cast<int>(std::size(kBandNames)); ++i)
    if (name == kBandNames[i]) {
      type = static_cast<TfrBandType>(i);
      return true;
    }
  return false;
}

const char* ObjectKindName(TfrObjectKind kind) { return kKindNames[static_cast<int>(kind)]; }

bool ObjectKindFromName(const std::string& name, TfrObjectKind& kind) {
  for (int i = 0; i < static_cast<int>(std::size(kKindNames)); ++i)
    if (name == kKindNames[i]) {
      kind = static_cast<TfrObjectKind>(i);
      return true;
    }
  return false;
}

}  // namespace ll::report
