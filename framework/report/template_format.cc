/*
 * Reads and writes the line-based template text format. ParseTemplate splits the text into
 * numbered lines, checks the magic word and version on the first non-blank line, then reads title,
 * page and band statements, each band gathering object lines and "|" memo text lines until its
 * "end". Attribute values go through internal::Attrs, and the helpers here turn frame side lists
 * and style, align and shape names into stored numbers and back. WriteTemplate emits the same
 * format, writing most attributes only when they differ from the defaults the parser uses.
 */
#include "framework/report/template_format.h"

#include "framework/report/template_format_internal.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace ll::report {
namespace {

using internal::Attr;
using internal::Attrs;
using internal::IsBlank;
using internal::ParseAttrs;

// One input line, numbered from 1, without its newline or a trailing '\r'; the text is a view into
// the caller's buffer, so that buffer must outlive the parse.
struct Line {
  int number = 0;
  std::string_view text;
};

// "none" and "all" are whole values; anything else is a comma list of side names ORed together, so
// "left,top" gives kfrFrameLeft|kfrFrameTop and repeats are harmless, while an empty piece ("",
// "left," or "left,,top") throws.
int FrameFromText(const std::string& s, Attrs& a) {
  if (s == "none") return 0;
  if (s == "all") return kfrFrameAll;
  int bits = 0;
  size_t start = 0;
  // The loop runs while start is at most the size, so a trailing comma still yields an empty last
  // piece, which then throws.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (part == "left") bits |= kfrFrameLeft;
    else if (part == "right") bits |= kfrFrameRight;
    else if (part == "top") bits |= kfrFrameTop;
    else if (part == "bottom") bits |= kfrFrameBottom;
    else throw ETemplateError(a.LineNo(), "frame sides are left, right, top, bottom, all or none");
    // No comma left means that piece was the last one.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return bits;
}

// An entry's position is the value stored in the view, and WriteViewAttrs indexes these tables
// with that value, so reordering them changes the meaning of existing templates.
const char* const kStyleNames[] = {"solid", "dash", "dot", "dashdot", "dashdotdot"};
const char* const kAlignNames[] = {"left", "right", "center"};
const char* const kShapeNames[] = {"rectangle", "roundrect", "ellipse", "triangle", "diagonal1",
                                   "diagonal2"};

// Returns the position of v in the table by linear search, or throws "unknown <key> <value>" with
// the given line.
template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& v, const char* key, int line) {
  for (size_t i = 0; i < N; ++i)
    if (v == names[i]) return static_cast<int>(i);
  throw ETemplateError(line, std::string("unknown ") + key + " " + v);
}

// Common geometry and frame attributes are read first, then those of the kind; a.Done() comes
// last, after every key this kind accepts has been read.
TfrView ParseObject(TfrObjectKind kind, Attrs a) {
  TfrView v;
  v.Kind = kind;
  v.Name = a.Str("name");
  v.X = a.Int("x", 0);
  v.Y = a.Int("y", 0);
  // Width and height are bounded to 0..kMaxCoordinate, while x and y are read without bounds here.
  v.Width = a.Int("w", 0, 0, kMaxCoordinate);
  v.Height = a.Int("h", 0, 0, kMaxCoordinate);
  v.FillColor = a.Color("fill", kfrNoColor);
  std::string frame = a.Str("frame", "none");
  v.FrameTyp = FrameFromText(frame, a);
  v.FrameStyle = IndexOf(kStyleNames, a.Str("framestyle", "solid"), "framestyle", a.LineNo());
  v.FrameWidth = a.Num("framewidth", 1, 0, 100);
  v.FrameColor = a.Color("framecolor", kfrBlack);
  switch (kind) {
    case TfrObjectKind::Memo:
      v.Font.Name = a.Str("font", "Arial");
      v.Font.Size = a.Num("size", 10, 1, 300);
      v.Font.Bold = a.Bool("bold", false);
      v.Font.Italic = a.Bool("italic", false);
      v.Font.Underline = a.Bool("underline", false);
      v.Font.Color = a.Color("color", kfrBlack);
      // A font colour of "none" becomes black, so memo text always has a colour.
      if (v.Font.Color == kfrNoColor) v.Font.Color = kfrBlack;
      v.Align = static_cast<TfrAlign>(IndexOf(kAlignNames, a.Str("align", "left"), "align", a.LineNo()));
      v.WordWrap = a.Bool("wrap", true);
      v.Stretch = a.Bool("stretch", false);
      v.DisplayFormat = a.Str("format");
      v.HideZero = a.Bool("hidezero", false);
      v.SkipEmpty = a.Bool("skipempty", false);
      break;
    case TfrObjectKind::Picture:
      v.PictureFile = a.Str("file");
      v.KeepAspect = a.Bool("aspect", true);
      break;
    case TfrObjectKind::BarCode:
    case TfrObjectKind::CheckBox:
      v.Expression = a.Str("expr");
      // BarCode and CheckBox share the expression; only a check box reads "checked".
      if (kind == TfrObjectKind::CheckBox) v.Checked = a.Bool("checked", false);
      break;
    case TfrObjectKind::Shape:
      v.Shape = static_cast<TfrShapeKind>(IndexOf(kShapeNames, a.Str("shape", "rectangle"), "shape", a.LineNo()));
      break;
    case TfrObjectKind::Line:
    case TfrObjectKind::Rect:
      break;
  }
  a.Done();
  return v;
}

// A named paper gets its portrait size from PaperSize; "custom" needs both width and height, each
// at least 50, and a missing one stays 0 and throws.
void ParsePage(TfrPageSettings& p, Attrs a) {
  p.PaperName = a.Str("paper", "A4");
  int w = 0, h = 0;
  if (p.PaperName == "custom") {
    w = a.Int("width", 0, 50, kMaxCoordinate);
    h = a.Int("height", 0, 50, kMaxCoordinate);
    if (w == 0 || h == 0) throw ETemplateError(a.LineNo(), "a custom page needs width and height");
  } else if (!PaperSize(p.PaperName, w, h)) {
    throw ETemplateError(a.LineNo(), "unknown paper " + p.PaperName);
  }
  std::string o = a.Str("orientation", "portrait");
  if (o == "landscape") p.Landscape = true;
  else if (o == "portrait") p.Landscape = false;
  else throw ETemplateError(a.LineNo(), "orientation is portrait or landscape");
  // Landscape swaps the portrait size, so width=200 height=300 landscape gives Width 300 and
  // Height 200.
  p.Width = p.Landscape ? h : w;
  p.Height = p.Landscape ? w : h;
  std::string m = a.Str("margins", "38,38,38,38");
  int values[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t comma = m.find(',', start);
    // The first three pieces must be followed by a comma and the fourth must not, so "1,2,3" and
    // "1,2,3,4,5" both throw.
    if ((i < 3) != (comma != std::string::npos))
      throw ETemplateError(a.LineNo(), "margins are left,top,right,bottom");
    values[i] = a.ToInt(m.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                        "margins", 0, kMaxCoordinate);
    start = comma + 1;
  }
  p.MarginLeft = values[0];
  p.MarginTop = values[1];
  p.MarginRight = values[2];
  p.MarginBottom = values[3];
  // The margins must leave a positive area: on a page 100 wide, left 50 plus right 50 already
  // throws.
  if (p.MarginLeft + p.MarginRight >= p.Width || p.MarginTop + p.MarginBottom >= p.Height)
    throw ETemplateError(a.LineNo(), "margins leave no room on the page");
  a.Done();
}

// The caller sets b.Type before this, which the group header check depends on; that check runs
// after Done.
void ParseBandHeader(TfrBand& b, Attrs a) {
  b.Name = a.Str("name");
  b.Height = a.Int("height", 20, 0, kMaxCoordinate);
  b.DataSet = a.Str("dataset");
  b.Condition = a.Str("condition");
  b.RepeatOnNewPage = a.Bool("repeat", true);
  b.Stretch = a.Bool("stretch", false);
  b.Split = a.Bool("split", true);
  b.NewPageAfter = a.Bool("newpage", false);
  b.OnFirstPage = a.Bool("firstpage", true);
  a.Done();
  if (b.Type == TfrBandType::GroupHeader && b.Condition.empty())
    throw ETemplateError(a.LineNo(), "a group header needs a condition");
}

// Wraps the value in double quotes, putting a backslash before each quote and backslash and
// writing a newline as \n, so a"b becomes "a\"b"; other characters pass unchanged.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Writes the lowest byte of the colour first, then the next two, so 0x0000FF becomes "#FF0000".
std::string ColorText(TfrColor c) {
  if (c == kfrNoColor) return "none";
  char buf[8];
  unsigned u = static_cast<unsigned>(c);
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
  return buf;
}

// Sides come out in the order left, top, right, bottom, so left|bottom gives "left,bottom", which
// FrameFromText reads back to the same bits.
std::string FrameText(int bits) {
  if (bits == 0) return "none";
  if (bits == kfrFrameAll) return "all";
  std::string s;
  auto add = [&](int bit, const char* name) {
    if (bits & bit) s += (s.empty() ? "" : ",") + std::string(name);
  };
  add(kfrFrameLeft, "left");
  add(kfrFrameTop, "top");
  add(kfrFrameRight, "right");
  add(kfrFrameBottom, "bottom");
  return s;
}

// "%.15g" prints whole numbers without a fraction (10 gives "10") and keeps 1.5 as "1.5".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

// The size limit is checked before any work, and every line is checked for a NUL byte before any
// statement is read.
TfrTemplate ParseTemplate(std::string_view text) {
  if (text.size() > kMaxTemplateBytes) throw ETemplateError(0, "file too large");
  std::vector<Line> lines;
  size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view l = text.substr(pos, end - pos);
    // Strips the '\r' of CRLF endings; a final newline adds no empty line, since the loop stops
    // when pos reaches the end.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back({++number, l});
    pos = end + 1;
  }
  for (const Line& l : lines)
    for (char c : l.text)
      if (c == 0) throw ETemplateError(l.number, "binary data");

  TfrTemplate t;
  size_t i = 0;
  // Skips lines that are blank or whose first non-blank character is '#'.
  auto skipBlank = [&] {
    while (i < lines.size()) {
      std::string_view s = lines[i].text;
      size_t f = s.find_first_not_of(" \t");
      if (f == std::string_view::npos || s[f] == '#') ++i;
      else break;
    }
  };
  // Returns the first space- or tab-separated word and sets rest to the text after it, leading
  // whitespace included.
  auto word = [](std::string_view s, std::string_view& rest) {
    size_t f = s.find_first_not_of(" \t");
    if (f == std::string_view::npos) {
      rest = {};
      return std::string();
    }
    size_t e = s.find_first_of(" \t", f);
    if (e == std::string_view::npos) e = s.size();
    rest = s.substr(e);
    return std::string(s.substr(f, e - f));
  };

  skipBlank();
  if (i >= lines.size()) throw ETemplateError(1, "empty file");
  {
    std::string_view rest;
    std::string magic = word(lines[i].text, rest);
    if (magic != kTemplateMagic) throw ETemplateError(lines[i].number, "not a report template");
    std::string_view r2;
    std::string version = word(rest, r2);
    if (version != "1") throw ETemplateError(lines[i].number, "unsupported template version " + version);
    if (r2.find_first_not_of(" \t") != std::string_view::npos)
      throw ETemplateError(lines[i].number, "unexpected text after the version");
    ++i;
  }
  bool seenPage = false;
  while (true) {
    skipBlank();
    if (i >= lines.size()) break;
    // The reference into lines stays valid because the vector is complete before this loop and
    // never changes.
    const Line& l = lines[i++];
    std::string_view rest;
    std::string kw = word(l.text, rest);
    if (kw == "title") {
      Attrs a(ParseAttrs(rest, l.number), l.number);
      t.Title = a.Str("text");
      a.Done();
    } else if (kw == "page") {
      if (seenPage) throw ETemplateError(l.number, "a second page line");
      seenPage = true;
      ParsePage(t.Page, Attrs(ParseAttrs(rest, l.number), l.number));
    } else if (kw == "band") {
      // The band count is checked before parsing, so the error names the band line that exceeds
      // kMaxBands.
      if (t.Bands.size() >= static_cast<size_t>(kMaxBands)) throw ETemplateError(l.number, "too many bands");
      TfrBand b;
      std::string_view r2;
      std::string type = word(rest, r2);
      if (!BandTypeFromName(type, b.Type)) throw ETemplateError(l.number, "unknown band type " + type);
      ParseBandHeader(b, Attrs(ParseAttrs(r2, l.number), l.number));
      bool closed = false;
      // Objects only appear inside a band; at the top level an object keyword falls through to
      // "unknown statement".
      while (i < lines.size()) {
        skipBlank();
        if (i >= lines.size()) break;
        const Line& ol = lines[i++];
        std::string_view orest;
        size_t f = ol.text.find_first_not_of(" \t");
        // After skipBlank the line has a non-blank character, so f is a valid index.
        if (ol.text[f] == '|') {
          if (b.Objects.empty() || !b.Objects.back().IsMemo())
            throw ETemplateError(ol.number, "text line outside a memo");
          std::string_view s = ol.text.substr(f + 1);
          // One space after '|' is dropped, matching the "  | " prefix WriteTemplate writes, so
          // memo text round-trips.
          if (!s.empty() && s[0] == ' ') s.remove_prefix(1);
          if (b.Objects.back().Memo.size() >= 10000) throw ETemplateError(ol.number, "memo too long");
          b.Objects.back().Memo.emplace_back(s);
          continue;
        }
        std::string okw = word(ol.text, orest);
        if (okw == "end") {
          if (orest.find_first_not_of(" \t") != std::string_view::npos)
            throw ETemplateError(ol.number, "unexpected text after end");
          closed = true;
          break;
        }
        TfrObjectKind kind;
        if (!ObjectKindFromName(okw, kind)) throw ETemplateError(ol.number, "unknown object " + okw);
        if (b.Objects.size() >= static_cast<size_t>(kMaxObjectsPerBand))
          throw ETemplateError(ol.number, "too many objects");
        b.Objects.push_back(ParseObject(kind, Attrs(ParseAttrs(orest, ol.number), ol.number)));
      }
      // A band still open at the end of the file is reported at its "band" line.
      if (!closed) throw ETemplateError(l.number, "band without end");
      t.Bands.push_back(std::move(b));
    } else {
      throw ETemplateError(l.number, "unknown statement " + kw);
    }
  }
  return t;
}

// A title is written only when set, and a missing title line parses back as an empty title.
std::string WriteTemplate(const TfrTemplate& t) {
  std::string out = std::string(kTemplateMagic) + " " + std::to_string(kTemplateVersion) + "\n";
  if (!t.Title.empty()) out += "title text=" + Quote(t.Title) + "\n";
  const TfrPageSettings& p = t.Page;
  int w = 0, h = 0;
  // A known paper name is written alone; anything else is written as custom with its size turned
  // back to portrait, so that the parser's swap restores Width and Height.
  bool named = p.PaperName != "custom" && PaperSize(p.PaperName, w, h);
  out += "page paper=" + std::string(named ? p.PaperName : "custom");
  out += std::string(" orientation=") + (p.Landscape ? "landscape" : "portrait");
  if (!named) {
    int pw = p.Landscape ? p.Height : p.Width, ph = p.Landscape ? p.Width : p.Height;
    out += " width=" + std::to_string(pw) + " height=" + std::to_string(ph);
  }
  out += " margins=" + std::to_string(p.MarginLeft) + "," + std::to_string(p.MarginTop) + "," +
         std::to_string(p.MarginRight) + "," + std::to_string(p.MarginBottom) + "\n";
  for (const TfrBand& b : t.Bands) {
    // Each band is preceded by a blank line, which the parser skips.
    out += "\nband " + std::string(BandTypeName(b.Type));
    if (!b.Name.empty()) out += " name=" + Quote(b.Name);
    out += " height=" + std::to_string(b.Height);
    if (!b.DataSet.empty()) out += " dataset=" + Quote(b.DataSet);
    if (!b.Condition.empty()) out += " condition=" + Quote(b.Condition);
    if (!b.RepeatOnNewPage) out += " repeat=no";
    if (b.Stretch) out += " stretch=yes";
    if (!b.Split) out += " split=no";
    if (b.NewPageAfter) out += " newpage=yes";
    if (!b.OnFirstPage) out += " firstpage=no";
    out += "\n";
    for (const TfrView& v : b.Objects) {
      // WriteViewAttrs starts every attribute with a space, so its text follows the kind name
      // directly.
      out += "  " + std::string(ObjectKindName(v.Kind)) + internal::WriteViewAttrs(v);
      out += "\n";
      for (const std::string& m : v.Memo) out += "  | " + m + "\n";
    }
    out += "end\n";
  }
  return out;
}

namespace internal {

TfrView ParseView(TfrObjectKind kind, Attrs a) { return ParseObject(kind, std::move(a)); }

std::string QuoteValue(const std::string& s) { return Quote(s); }

// The style, align and shape values index the name tables, so they must lie within those tables.
std::string WriteViewAttrs(const TfrView& v) {
  std::string out;
  if (!v.Name.empty()) out += " name=" + Quote(v.Name);
  out += " x=" + std::to_string(v.X) + " y=" + std::to_string(v.Y) + " w=" +
         std::to_string(v.Width) + " h=" + std::to_string(v.Height);
  if (v.FillColor != kfrNoColor) out += " fill=" + ColorText(v.FillColor);
  if (v.FrameTyp) out += " frame=" + FrameText(v.FrameTyp);
  if (v.FrameStyle) out += std::string(" framestyle=") + kStyleNames[v.FrameStyle];
  if (v.FrameWidth != 1) out += " framewidth=" + Num(v.FrameWidth);
  if (v.FrameColor != kfrBlack) out += " framecolor=" + ColorText(v.FrameColor);
  switch (v.Kind) {
    case TfrObjectKind::Memo:
      if (v.Font.Name != "Arial") out += " font=" + Quote(v.Font.Name);
      if (v.Font.Size != 10) out += " size=" + Num(v.Font.Size);
      if (v.Font.Bold) out += " bold=yes";
      if (v.Font.Italic) out += " italic=yes";
      if (v.Font.Underline) out += " underline=yes";
      if (v.Font.Color != kfrBlack) out += " color=" + ColorText(v.Font.Color);
      if (v.Align != TfrAlign::Left) out += std::string(" align=") + kAlignNames[static_cast<int>(v.Align)];
      if (!v.WordWrap) out += " wrap=no";
      if (v.Stretch) out += " stretch=yes";
      if (!v.DisplayFormat.empty()) out += " format=" + Quote(v.DisplayFormat);
      if (v.HideZero) out += " hidezero=yes";
      if (v.SkipEmpty) out += " skipempty=yes";
      break;
    case TfrObjectKind::Picture:
      if (!v.PictureFile.empty()) out += " file=" + Quote(v.PictureFile);
      if (!v.KeepAspect) out += " aspect=no";
      break;
    case TfrObjectKind::BarCode:
    case TfrObjectKind::CheckBox:
      if (!v.Expression.empty()) out += " expr=" + Quote(v.Expression);
      if (v.Kind == TfrObjectKind::CheckBox && v.Checked) out += " checked=yes";
      break;
    case TfrObjectKind::Shape:
      // The shape is always written, even when it is the default rectangle.
      out += std::string(" shape=") + kShapeNames[static_cast<int>(v.Shape)];
      break;
    default:
      break;
  }
  return out;
}

}  // namespace internal

}  // namespace ll::report
