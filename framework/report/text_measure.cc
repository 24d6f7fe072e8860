#include "framework/report/text_measure.h"

#include <array>

#include "delivery/pdf/font_widths.h"

namespace ll::report {

TfrPdfFace FaceOfFont(const std::string& name) {
  // Nearly every object is in the default font: that name needs no search.
  if (std::string_view(name) == "Arial") return TfrPdfFace::Helvetica;
  if (name.find("Arial") != std::string::npos) return TfrPdfFace::Helvetica;
  if (name.find("Courier") != std::string::npos) return TfrPdfFace::Courier;
  if (name.find("Times") != std::string::npos) return TfrPdfFace::Times;
  return TfrPdfFace::Helvetica;
}

namespace {

// The advances of a face in thousandths of its size for all 256 codes, the codes below
// pdf::kFirstWidthCode advancing by nothing: a text is measured without a test per character.
using AdvanceTable = std::array<uint16_t, 256>;

AdvanceTable Expand(const std::array<uint16_t, pdf::kWidthCount>* widths) {
  AdvanceTable t{};
  for (int c = pdf::kFirstWidthCode; c <= pdf::kLastWidthCode; ++c)
    t[static_cast<size_t>(c)] = widths ? (*widths)[static_cast<size_t>(c - pdf::kFirstWidthCode)]
                                       : pdf::kFixedWidthAdvance;
  return t;
}

struct AdvanceTables {
  AdvanceTable helvetica = Expand(&pdf::kHelveticaWidths);
  AdvanceTable helveticaBold = Expand(&pdf::kHelveticaBoldWidths);
  AdvanceTable timesRoman = Expand(&pdf::kTimesRomanWidths);
  AdvanceTable timesBold = Expand(&pdf::kTimesBoldWidths);
  AdvanceTable timesItalic = Expand(&pdf::kTimesItalicWidths);
  AdvanceTable timesBoldItalic = Expand(&pdf::kTimesBoldItalicWidths);
  AdvanceTable courier = Expand(nullptr);
};
// Filled at start-up from the constant width tables; nothing measures text before main, and a
// table looked up on first use would cost a check at every measurement.
const AdvanceTables kTables;

const AdvanceTable* WidthTable(TfrPdfFace face, bool bold, bool italic) {
  switch (face) {
    case TfrPdfFace::Helvetica:
      return bold ? &kTables.helveticaBold : &kTables.helvetica;
    case TfrPdfFace::Times:
      return bold ? (italic ? &kTables.timesBoldItalic : &kTables.timesBold)
                  : (italic ? &kTables.timesItalic : &kTables.timesRoman);
    case TfrPdfFace::Courier:
      break;
  }
  return &kTables.courier;
}

const AdvanceTable* WidthTable(const TfrFont& font) {
  return WidthTable(FaceOfFont(font.Name), font.Bold, font.Italic);
}

// Whole thousandths of the size, summed exactly.
double Width(const AdvanceTable* table, double size, std::string_view text) {
  uint64_t sum = 0;
  for (char ch : text) sum += (*table)[static_cast<unsigned char>(ch)];
  return static_cast<double>(sum) * size / 1000.0;
}

}  // namespace

double TextWidthPoints(const TfrFont& font, std::string_view text) {
  return Width(WidthTable(font), font.Size, text);
}

double TextWidthPoints(TfrPdfFace face, double size, bool bold, bool italic,
                       std::string_view text) {
  return Width(WidthTable(face, bold, italic), size, text);
}

double LineHeightUnits(const TfrFont& font) { return font.Size * 1.15 / kPointsPerUnitY; }

// (The margin keeps a text exactly as wide as the line to WrapText's word-by-word path, whose
// sums round differently.)
bool FitsOnOneLine(const TfrFont& font, std::string_view text, double width) {
  return FitsOnOneLine(FaceOfFont(font.Name), font, text, width);
}

bool FitsOnOneLine(TfrPdfFace face, const TfrFont& font, std::string_view text, double width) {
  return TextWidthPoints(face, font.Size, font.Bold, font.Italic, text) <= width - 1e-6;
}

std::vector<std::string> WrapText(const TfrFont& font, std::string_view text, double width) {
  std::vector<std::string> lines;
  WrapText(font, text, width, lines);
  return lines;
}

void WrapText(const TfrFont& font, std::string_view text, double width, std::vector<std::string>& lines) {
  const size_t first = lines.size();
  // The face is looked up once for all the words.
  const auto* table = WidthTable(font);
  auto measure = [&](std::string_view t) { return Width(table, font.Size, t); };
  // Most cells fit on one line: then the answer is the text without its trailing blanks.
  if (measure(text) <= width - 1e-6) {
    size_t end = text.find_last_not_of(' ');
    lines.emplace_back(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
    return;
  }
  // A line is always a run of the paragraph, text[start, end): it is copied out once, when
  // it is complete, not built up piece by piece.
  size_t start = 0, end = 0;
  double lineWidth = 0;
  size_t i = 0;
  auto flush = [&] {
    size_t last = end;
    while (last > start && text[last - 1] == ' ') --last;
    lines.emplace_back(text.substr(start, last - start));
    start = end;
    lineWidth = 0;
  };
  while (i < text.size()) {
    // The next word with its trailing blanks.
    size_t e = i;
    while (e < text.size() && text[e] != ' ') ++e;
    size_t wordEnd = e;
    while (e < text.size() && text[e] == ' ') ++e;
    std::string_view word = text.substr(i, wordEnd - i);
    std::string_view blanks = text.substr(wordEnd, e - wordEnd);
    double w = measure(word);
    if (end > start && lineWidth + w > width) flush();
    if (end == start && w > width) {
      // Break a long word between characters, keeping at least one per line.
      for (char c : word) {
        double cw = measure(std::string_view(&c, 1));
        if (end > start && lineWidth + cw > width) flush();
        ++end;
        lineWidth += cw;
      }
    } else {
      lineWidth += w;
    }
    end = e;  // the word (or what is left of it) and its blanks join the line
    lineWidth += measure(blanks);
    i = e;
  }
  if (end > start || lines.size() == first) flush();
}

}  // namespace ll::report
