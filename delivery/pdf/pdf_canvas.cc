#include "delivery/pdf/pdf_canvas.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "delivery/pdf/pdf_doc.h"
#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_fonts.h"
#include "delivery/pdf/pdf_text_format.h"

namespace ll::pdf {

namespace {

constexpr char kDefaultFont[] = "Arial";
constexpr float kDefaultFontSize = 10;
// The first baseline of a text rectangle lies this many font sizes below its top edge.
constexpr double kBaselineFactor = 0.85;

// Range checks written so that NaN fails them too.
bool InRange(float v, float low, float high) { return v >= low && v <= high; }

bool EndsWithCrLf(const std::string& s) {
  return s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n';
}

// The end (exclusive) of the word starting at `start`: it runs to the first position at or after
// `start` that holds a space, or LF right after CR, or is the last position; that position belongs
// to the word.
size_t WordEnd(std::string_view text, size_t start) {
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == ' ' || (text[i] == '\n' && i > 0 && text[i - 1] == '\r')) return i + 1;
  }
  return text.size();
}

}  // namespace

// ---- text state -------------------------------------------------------------------------------

void TPdfCanvasAttribute::SetWordSpace(float value) {
  if (!(value >= 0) || !std::isfinite(value)) {
    throw EPdfInvalidValue("SetWordSpace --invalid word space");
  }
  wordSpace_ = value;
}

void TPdfCanvasAttribute::SetCharSpace(float value) {
  if (!InRange(value, -30, 300)) throw EPdfInvalidValue("SetCharSpace --invalid char space");
  charSpace_ = value;
}

void TPdfCanvasAttribute::SetFontSize(float value) {
  if (!InRange(value, 0, 300)) throw EPdfInvalidValue("SetCharSpace --invalid font size");
  fontSize_ = value;
}

void TPdfCanvasAttribute::SetHorizontalScaling(uint16_t value) {
  if (value < 10 || value > 300) {
    throw EPdfInvalidValue("SetHorizontalScaling --invalid font size");
  }
  horizontalScaling_ = value;
}

void TPdfCanvasAttribute::SetLeading(float value) {
  if (!InRange(value, 0, 300)) throw EPdfInvalidValue("SetLeading --invalid font size");
  leading_ = value;
}

uint16_t TPdfCanvasAttribute::Units(unsigned char c) const {
  if (font_ == nullptr) return 0;
  const uint16_t* table = font_->WidthTable();
  return table != nullptr ? table[c] : font_->CharWidth(c);
}

TPdfCanvasAttribute::TRun TPdfCanvasAttribute::Measure(std::string_view text) const {
  TRun run;
  if (font_ == nullptr) {
    for (char ch : text) run.Spaces += ch == ' ';
  } else if (const uint16_t* table = font_->WidthTable();
             table != nullptr && charSpace_ == 0 && wordSpace_ == 0) {
    // No spacing (the usual state): the counts of inked codes and spaces add nothing, so only
    // the advances are summed.
    for (char ch : text) run.Units += table[static_cast<unsigned char>(ch)];
    return run;
  } else if (table != nullptr) {
    for (char ch : text) {
      const uint16_t units = table[static_cast<unsigned char>(ch)];
      run.Units += units;
      run.Inked += units != 0;
      run.Spaces += ch == ' ';
    }
  } else {
    for (char ch : text) {
      const uint16_t units = font_->CharWidth(static_cast<unsigned char>(ch));
      run.Units += units;
      run.Inked += units != 0;
      run.Spaces += ch == ' ';
    }
  }
  // A space at the very end gets no word spacing.
  if (!text.empty() && text.back() == ' ') --run.Spaces;
  return run;
}

// Every code with a width advances by its width at the text size (scaled horizontally) plus
// CharSpace; every space but a last one also by WordSpace.
double TPdfCanvasAttribute::RunWidth(const TRun& run) const {
  double scale = static_cast<double>(fontSize_) / 1000;
  if (horizontalScaling_ != 100) scale = scale * horizontalScaling_ / 100;
  const double inked = fontSize_ > 0 ? static_cast<double>(run.Inked) : 0.0;
  return static_cast<double>(run.Units) * scale + inked * charSpace_ +
         static_cast<double>(run.Spaces) * wordSpace_;
}

float TPdfCanvasAttribute::TextWidth(std::string_view text) const {
  return static_cast<float>(RunWidth(Measure(text)) - charSpace_);
}

int TPdfCanvasAttribute::MeasureText(std::string_view text, float width) const {
  // Without negative character spacing the running sum only grows, so a text that fits as a
  // whole needs no walk.
  if (charSpace_ >= 0 && RunWidth(Measure(text)) <= width) return static_cast<int>(text.size());
  TRun run;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint16_t units = Units(static_cast<unsigned char>(text[i]));
    run.Units += units;
    run.Inked += units != 0;
    run.Spaces += text[i] == ' ' && i + 1 != text.size();
    if (RunWidth(run) > width) return static_cast<int>(i);
  }
  return static_cast<int>(text.size());
}

// ---- page -------------------------------------------------------------------------------------

TPdfCanvas::TPdfCanvas(TPdfDoc* doc, bool detached) : doc_(doc), detached_(detached) {
  for (TNumberText& n : numberTexts_) n = {std::numeric_limits<double>::quiet_NaN(), 0, {}};
}

// Needs kMaxDirectContentNumber bytes of room at p (a remembered form is copied whole).
char* TPdfCanvas::WriteNumber(char* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  TNumberText& known = numberTexts_[(bits * 0x9E3779B97F4A7C15u) >> 58];
  if (known.Value == v) {
    std::memcpy(p, known.Text, sizeof known.Text);
    return p + known.Size;
  }
  char* end = WriteContentNumber(p, v);
  const auto size = static_cast<size_t>(end - p);
  if (size <= sizeof known.Text) {
    known.Value = v;
    known.Size = static_cast<uint8_t>(size);
    std::memcpy(known.Text, p, size);
  }
  return end;
}

void TPdfCanvas::Reset() {
  page_ = nullptr;
  contents_ = nullptr;
  attr_ = TPdfCanvasAttribute();
  graphics_ = TGraphicsState();
  saved_.clear();
  lastFontName_.clear();
  lastFont_ = nullptr;
}

TPdfDictionary* TPdfCanvas::GetPage() const {
  if (page_ == nullptr) throw EPdfInvalidOperation("GetPage --the Page is nil");
  return page_;
}

void TPdfCanvas::SaveState() {
  if (page_ == nullptr || attr_.Font() == nullptr) return;
  page_->AddInternalItem("_Font", new TPdfName(attr_.Font()->Name()));
  page_->AddInternalItem("_Font_Size", new TPdfReal(attr_.FontSize()));
  page_->AddInternalItem("_Word_Space", new TPdfReal(attr_.WordSpace()));
  page_->AddInternalItem("_Char_Space", new TPdfReal(attr_.CharSpace()));
  page_->AddInternalItem("_Leading", new TPdfReal(attr_.Leading()));
  page_->AddInternalItem("_HScalling", new TPdfNumber(attr_.HorizontalScaling()));
}

bool TPdfCanvas::RestoreState() {
  const TPdfName* font = page_->PdfNameByName("_Font");
  if (font == nullptr) return false;
  attr_ = TPdfCanvasAttribute();
  attr_.SetFont(doc_->GetFont(font->Value()));
  if (auto* v = page_->PdfRealByName("_Font_Size")) attr_.SetFontSize(static_cast<float>(v->Value()));
  if (auto* v = page_->PdfRealByName("_Word_Space")) attr_.SetWordSpace(static_cast<float>(v->Value()));
  if (auto* v = page_->PdfRealByName("_Char_Space")) attr_.SetCharSpace(static_cast<float>(v->Value()));
  if (auto* v = page_->PdfRealByName("_Leading")) attr_.SetLeading(static_cast<float>(v->Value()));
  if (auto* v = page_->PdfNumberByName("_HScalling")) {
    attr_.SetHorizontalScaling(static_cast<uint16_t>(v->Value()));
  }
  return true;
}

void TPdfCanvas::SetPage(TPdfDictionary* page) {
  SaveState();
  // What another page's content set says nothing about this one's.
  graphics_ = TGraphicsState();
  saved_.clear();
  page_ = page;
  contents_ = page != nullptr ? dynamic_cast<TPdfStream*>(page->ValueByName("Contents")) : nullptr;
  if (page == nullptr || RestoreState()) return;
  // A new page: its content starts from PDF's initial text state, so the canvas starts from
  // "no font" and the default font's Tf line is written.
  attr_ = TPdfCanvasAttribute();
  SetFont(kDefaultFont, kDefaultFontSize);
}

void TPdfCanvas::SetPageWidth(double width) {
  if (auto* box = GetPage()->PdfArrayByName("MediaBox")) {
    if (auto* n = dynamic_cast<TPdfNumber*>(box->Items(2))) n->SetValue(static_cast<int32_t>(width));
  }
}

void TPdfCanvas::SetPageHeight(double height) {
  if (auto* box = GetPage()->PdfArrayByName("MediaBox")) {
    if (auto* n = dynamic_cast<TPdfNumber*>(box->Items(3))) n->SetValue(static_cast<int32_t>(height));
  }
}

// ---- operators --------------------------------------------------------------------------------

void TPdfCanvas::Line(std::string_view op) {
  if (!Writing()) return;
  std::string& out = contents_->Data();
  if (op.size() < 8) {
    char line[8];
    std::memcpy(line, op.data(), op.size());
    line[op.size()] = '\n';
    out.append(line, op.size() + 1);
    return;
  }
  out.append(op);
  out.push_back('\n');
}

template <size_t N>
void TPdfCanvas::Numbers(const double (&values)[N], std::string_view op) {
  static_assert(N <= 6, "an operator takes at most six numbers");
  if (!Writing()) return;
  std::string& out = contents_->Data();
  // The whole line is put together here and appended once: content streams hold a few numbers
  // per cell of every page.
  constexpr size_t kMaxOp = 8;
  char line[N * (kMaxDirectContentNumber + 1) + kMaxOp + 1];
  char* p = line;
  bool direct = op.size() <= kMaxOp;
  for (size_t i = 0; i < N && direct; ++i) {
    direct = WritesContentNumberDirectly(values[i]);
    if (direct) {
      p = WriteNumber(p, values[i]);
      *p++ = ' ';
    }
  }
  if (!direct) {
    for (double v : values) {
      AppendContentNumber(out, v);
      out.push_back(' ');
    }
    out.append(op);
    out.push_back('\n');
    return;
  }
  for (char c : op) *p++ = c;
  *p++ = '\n';
  out.append(line, static_cast<size_t>(p - line));
}

void TPdfCanvas::GSave() {
  if (!Writing()) return;
  saved_.push_back(TSavedState{graphics_, attr_});
  Line("q");
}

void TPdfCanvas::GRestore() {
  if (!Writing()) return;
  if (saved_.empty()) {
    // A Q without its q here: whatever it restores is not known.
    graphics_ = TGraphicsState();
  } else {
    graphics_ = std::move(saved_.back().Graphics);
    attr_ = saved_.back().Text;
    saved_.pop_back();
  }
  Line("Q");
}

void TPdfCanvas::Concat(double a, double b, double c, double d, double e, double f) {
  Numbers({a, b, c, d, e, f}, "cm");
}

void TPdfCanvas::SetDash(const std::vector<int>& pattern, int phase) {
  if (!Writing()) return;
  // A pattern starting with 0 is written (and acts) as a solid line.
  const bool solid = pattern.empty() || pattern.front() == 0;
  static const std::vector<int> kSolid;
  const std::vector<int>& effective = solid ? kSolid : pattern;
  if (graphics_.DashKnown && graphics_.DashPhase == phase && graphics_.Dash == effective) return;
  std::string& out = contents_->Data();
  out.push_back('[');
  for (int v : effective) {
    out += std::to_string(v);
    out.push_back(' ');
  }
  out += "] ";
  out += std::to_string(phase);
  out += " d\n";
  graphics_.DashKnown = true;
  graphics_.Dash = effective;
  graphics_.DashPhase = phase;
}

void TPdfCanvas::SetLineWidth(double width) {
  if (!Writing() || graphics_.LineWidth == width) return;
  Numbers({width}, "w");
  graphics_.LineWidth = width;
}

void TPdfCanvas::MoveTo(double x, double y) { Numbers({x, y}, "m"); }
void TPdfCanvas::LineTo(double x, double y) { Numbers({x, y}, "l"); }

void TPdfCanvas::StrokeLine(double x1, double y1, double x2, double y2) {
  if (!Writing()) return;
  const double values[] = {x1, y1, x2, y2};
  for (double v : values) {
    if (!WritesContentNumberDirectly(v)) {
      MoveTo(x1, y1);
      LineTo(x2, y2);
      Stroke();
      EndPath();
      return;
    }
  }
  char line[4 * (kMaxDirectContentNumber + 1) + 12];
  char* p = WriteNumber(line, x1);
  *p++ = ' ';
  p = WriteNumber(p, y1);
  for (char c : std::string_view(" m\n")) *p++ = c;
  p = WriteNumber(p, x2);
  *p++ = ' ';
  p = WriteNumber(p, y2);
  for (char c : std::string_view(" l\nS\nn\n")) *p++ = c;
  contents_->Data().append(line, static_cast<size_t>(p - line));
}
void TPdfCanvas::Rectangle(double x, double y, double w, double h) { Numbers({x, y, w, h}, "re"); }
void TPdfCanvas::ClosePath() { Line("h"); }
void TPdfCanvas::EndPath() { Line("n"); }
void TPdfCanvas::Stroke() { Line("S"); }
void TPdfCanvas::ClosePathStroke() { Line("s"); }
void TPdfCanvas::Fill() { Line("f"); }
void TPdfCanvas::ClosePathFillStroke() { Line("b"); }
void TPdfCanvas::Clip() { Line("W"); }

void TPdfCanvas::ColorLine(TColor color, std::string_view op) {
  Numbers({(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0},
          op);
}

void TPdfCanvas::SetRGBFillColor(TColor color) {
  // System colours print black; the top byte is not written.
  color = color < 0 ? kBlack : (color & 0xFFFFFF);
  if (!Writing() || graphics_.Fill == color) return;
  ColorLine(color, "rg");
  graphics_.Fill = color;
}

void TPdfCanvas::SetRGBStrokeColor(TColor color) {
  color = color < 0 ? kBlack : (color & 0xFFFFFF);
  if (!Writing() || graphics_.Stroke == color) return;
  ColorLine(color, "RG");
  graphics_.Stroke = color;
}
void TPdfCanvas::BeginText() { Line("BT"); }
void TPdfCanvas::EndText() { Line("ET"); }
void TPdfCanvas::MoveTextPoint(double x, double y) { Numbers({x, y}, "Td"); }
void TPdfCanvas::MoveToNextLine() { Line("T*"); }

void TPdfCanvas::ShowText(std::string_view text) {
  if (contents_ == nullptr || detached_) return;
  std::string& out = contents_->Data();
  AppendShownText(out, text);
  out += " Tj\n";
}

void TPdfCanvas::AppendShownText(std::string& out, std::string_view text) {
  if (HasDbcsLeadByte(text)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('<');
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
    out.push_back('>');
  } else {
    AppendEscapedText(out, text);
  }
}

void TPdfCanvas::ExecuteXObject(const std::string& name) { Line(EscapeName(name) + " Do"); }

void TPdfCanvas::SetCharSpace(float value) {
  if (value == attr_.CharSpace()) return;
  attr_.SetCharSpace(value);
  Numbers({value}, "Tc");
}

void TPdfCanvas::SetWordSpace(float value) {
  if (value == attr_.WordSpace()) return;
  attr_.SetWordSpace(value);
  Numbers({value}, "Tw");
}

void TPdfCanvas::SetLeading(float value) {
  if (value == attr_.Leading()) return;
  attr_.SetLeading(value);
  Numbers({value}, "TL");
}

void TPdfCanvas::SetHorizontalScaling(uint16_t value) {
  if (value == attr_.HorizontalScaling()) return;
  attr_.SetHorizontalScaling(value);
  // Measurement scales the advances, so the drawing must be scaled the same way.
  Numbers({static_cast<double>(value)}, "Tz");
}

void TPdfCanvas::SetFont(const std::string& name, float size) {
  TPdfFont* font = lastFont_;
  if (font == nullptr || name != lastFontName_) {
    font = doc_->GetFont(name);
    lastFontName_ = name;
    lastFont_ = font;
  }
  if (font == attr_.Font() && size == attr_.FontSize()) return;
  // Checked before anything is written, so a refused size leaves no line behind.
  if (!InRange(size, 0, 300)) throw EPdfInvalidValue("SetCharSpace --invalid font size");
  const TPdfName* resourceName = font->Data()->PdfNameByName("Name");
  const std::string resource = resourceName != nullptr ? resourceName->Value() : std::string();
  if (page_ != nullptr && !detached_) {
    TPdfDictionary* fonts = nullptr;
    if (auto* resources = page_->PdfDictionaryByName("Resources")) {
      fonts = resources->PdfDictionaryByName("Font");
    }
    if (fonts != nullptr && fonts->ValueByName(resource) == nullptr) {
      fonts->AddItem(resource, font->Data());
    }
  }
  if (contents_ != nullptr && !detached_) {
    std::string& out = contents_->Data();
    out += EscapeName(resource);
    out.push_back(' ');
    AppendContentNumber(out, size);
    out += " Tf\n";
  }
  attr_.SetFont(font);
  attr_.SetFontSize(size);
}

// ---- text layout ------------------------------------------------------------------------------

// Lays text out from the rectangle's top edge:
// the first baseline lies 0.85 font sizes below the top; words (ending in a space or CR LF) are
// appended to the line; a line ending in CR LF forces a break, and with wordWrap a word that
// would pass the right edge does too. A line is written cut to the characters that fit the
// rectangle's width; each new line lowers the top by the leading, and layout stops once the top
// comes within one font size of the bottom. The first line is written even in a low rectangle.
void TPdfCanvas::TextRect(const TPdfRect& rect, std::string_view text, bool wordWrap) {
  const float width = static_cast<float>(rect.Right - rect.Left);
  double top = rect.Top;
  const double baseline = top - kBaselineFactor * attr_.FontSize();

  // Without wrapping and without CR LF nothing breaks: the text is one line (the usual cell),
  // written as BeginText, MoveTextPoint, ShowText and EndText would write it, in two pieces.
  if (!wordWrap && text.find("\r\n") == std::string_view::npos) {
    if (!Writing()) return;
    std::string& out = contents_->Data();
    if (WritesContentNumberDirectly(rect.Left) && WritesContentNumberDirectly(baseline)) {
      char head[3 + 2 * (kMaxDirectContentNumber + 1) + 4];
      char* p = head;
      for (char c : std::string_view("BT\n")) *p++ = c;
      p = WriteNumber(p, rect.Left);
      *p++ = ' ';
      p = WriteNumber(p, baseline);
      for (char c : std::string_view(" Td\n")) *p++ = c;
      out.append(head, static_cast<size_t>(p - head));
    } else {
      BeginText();
      MoveTextPoint(rect.Left, baseline);
    }
    if (text.empty()) {
      out.append("ET\n");
      return;
    }
    AppendShownText(out, text.substr(0, static_cast<size_t>(MeasureText(text, width))));
    out.append(" Tj\nET\n");
    return;
  }

  BeginText();
  MoveTextPoint(rect.Left, baseline);

  auto endsWithSpace = [](std::string_view s) { return !s.empty() && s.back() == ' '; };
  auto showLine = [&](const std::string& line) {
    ShowText(std::string_view(line).substr(0, static_cast<size_t>(MeasureText(line, width))));
  };

  size_t pos = WordEnd(text, 0);
  std::string line(text.substr(0, pos));
  float x = static_cast<float>(rect.Left) + TextWidth(line);
  if (endsWithSpace(line)) x += attr_.WordSpace();

  while (pos < text.size()) {
    bool forced = false;
    if (line.size() >= 2 && EndsWithCrLf(line)) {
      line.resize(line.size() - 2);
      forced = true;
    }
    const size_t end = WordEnd(text, pos);
    const std::string_view word = text.substr(pos, end - pos);
    pos = end;
    const float w = TextWidth(word);
    if ((wordWrap && x + w > rect.Right) || forced) {
      if (!line.empty()) showLine(line);
      line.clear();
      MoveToNextLine();
      top -= attr_.Leading();
      if (rect.Bottom + attr_.FontSize() > top) {
        EndText();
        return;
      }
      x = static_cast<float>(rect.Left);
    }
    x += w;
    if (endsWithSpace(word)) x += attr_.WordSpace();
    line.append(word);
  }
  if (!line.empty()) showLine(line);
  EndText();
}

// ---- XObjects ---------------------------------------------------------------------------------

void TPdfCanvas::AddXObjectResource(const std::string& name, const char* operation) {
  TPdfStream* object = doc_->GetXObject(name);
  if (object == nullptr) {
    throw EPdfInvalidValue(std::string(operation) + " --XObject not found: " + name);
  }
  TPdfDictionary* page = GetPage();
  if (auto* resources = page->PdfDictionaryByName("Resources")) {
    TPdfDictionary* xObjects = resources->PdfDictionaryByName("XObject");
    if (xObjects == nullptr) {
      xObjects = new TPdfDictionary(page->ObjectMgr());
      resources->AddItem("XObject", xObjects);
    }
    if (xObjects->ValueByName(name) == nullptr) xObjects->AddItem(name, object);
  }
}

void TPdfCanvas::DrawXObject(double x, double y, double w, double h, const std::string& name) {
  AddXObjectResource(name, "DrawXObject");
  GSave();
  Concat(w, 0, 0, h, x, y);
  ExecuteXObject(name);
  GRestore();
}

void TPdfCanvas::DrawXObjectEx(double x, double y, double w, double h, double clipX,
                               double clipY, double clipW, double clipH, const std::string& name) {
  AddXObjectResource(name, "DrawXObjectEx");
  GSave();
  Rectangle(clipX, clipY, clipW, clipH);
  Clip();
  EndPath();
  Concat(w, 0, 0, h, x, y);
  ExecuteXObject(name);
  GRestore();
}

}  // namespace ll::pdf
