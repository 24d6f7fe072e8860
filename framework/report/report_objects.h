// The report definition: page settings, bands and the objects placed on them.
//
// Positions and sizes are in report units (the engine's screen units): an A4 portrait page is
// 753 by 1072 units. The origin is the page's top-left corner and y grows downwards. Font sizes
// are in points. Colours are 0x00BBGGRR values; kfrNoColor (0x1FFFFFFF) means "none".
//
// Every object kind shares one record (TfrView): the export filters test its Kind the way a
// class test would, and read position, size, fill and frame from the same fields whatever the
// kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ll::pdf {
class TPdfBitmap;
}

namespace ll::report {

using TfrColor = int32_t;
inline constexpr TfrColor kfrNoColor = 0x1FFFFFFF;
inline constexpr TfrColor kfrBlack = 0;

// Frame side bits of FrameTyp.
inline constexpr int kfrFrameRight = 1;
inline constexpr int kfrFrameBottom = 2;
inline constexpr int kfrFrameLeft = 4;
inline constexpr int kfrFrameTop = 8;
inline constexpr int kfrFrameAll = 15;

// Frame and line styles (pen styles): 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
inline constexpr int kfrMaxFrameStyle = 4;

enum class TfrObjectKind { Memo, Line, Rect, Picture, BarCode, CheckBox, Shape };
enum class TfrAlign { Left, Right, Center };
enum class TfrShapeKind { Rectangle, RoundRect, Ellipse, Triangle, Diagonal1, Diagonal2 };

struct TfrFont {
  std::string Name = "Arial";
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  TfrColor Color = kfrBlack;
};

// One placed object. The fields used depend on Kind; the rest keep their defaults.
struct TfrView {
  TfrObjectKind Kind = TfrObjectKind::Memo;
  std::string Name;
  int X = 0, Y = 0, Width = 0, Height = 0;  // relative to the band (template) or page (prepared)
  TfrColor FillColor = kfrNoColor;
  int FrameTyp = 0;
  int FrameStyle = 0;
  double FrameWidth = 1;
  TfrColor FrameColor = kfrBlack;

  // Memo.
  std::vector<std::string> Memo;  // template text: lines with [expressions]
  TfrFont Font;
  TfrAlign Align = TfrAlign::Left;
  bool WordWrap = true;
  bool Stretch = false;      // grows downwards to hold its text
  std::string DisplayFormat;  // see report_format.h
  bool HideZero = false;     // a numeric value of 0 prints as nothing
  bool SkipEmpty = false;    // a template line whose text comes out empty takes no room

  // Picture: the file it was loaded from (relative names are looked up beside the template)
  // and the loaded bitmap; a missing file leaves the picture empty.
  std::string PictureFile;
  std::shared_ptr<const pdf::TPdfBitmap> Picture;
  bool KeepAspect = true;

  // Bar code (Code 128) and check box: the expression giving the value.
  std::string Expression;
  // Check box: checked when the expression is true (non-zero, "True", non-empty text).
  bool Checked = false;
  // Shape.
  TfrShapeKind Shape = TfrShapeKind::Rectangle;
  // Line and shape: pen width in report units and colour (lines draw with the frame fields).

  bool IsMemo() const { return Kind == TfrObjectKind::Memo; }
};

enum class TfrBandType {
  ReportTitle,
  PageHeader,
  ColumnHeader,
  MasterHeader,
  MasterData,
  DetailData,
  GroupHeader,
  GroupFooter,
  MasterFooter,
  Summary,
  PageFooter,
};

struct TfrBand {
  TfrBandType Type = TfrBandType::MasterData;
  std::string Name;
  int Height = 20;
  std::string DataSet;    // master and detail data: the report dataset; empty: main dataset
  std::string Condition;  // group header: the expression whose change starts a group
  bool RepeatOnNewPage = true;  // group and master headers repeat on each page of their group
  bool Stretch = false;         // grows with its stretching memos
  bool Split = true;            // may split across pages at line boundaries when too tall
  bool NewPageAfter = false;    // group footer: the next group starts on a new page
  bool OnFirstPage = true;      // page header: also printed on the first page
  std::vector<TfrView> Objects;
};

struct TfrPageSettings {
  int Width = 753, Height = 1072;  // report units
  bool Landscape = false;
  int MarginLeft = 38, MarginTop = 38, MarginRight = 38, MarginBottom = 38;
  std::string PaperName = "A4";
};

// Named paper sizes in report units (portrait); false for an unknown name.
bool PaperSize(const std::string& name, int& width, int& height);

struct TfrTemplate {
  int Version = 1;
  std::string Title;
  TfrPageSettings Page;
  std::vector<TfrBand> Bands;  // in file order; the engine finds each band by its type
};

const char* BandTypeName(TfrBandType type);
bool BandTypeFromName(const std::string& name, TfrBandType& type);
const char* ObjectKindName(TfrObjectKind kind);
bool ObjectKindFromName(const std::string& name, TfrObjectKind& kind);

}  // namespace ll::report
