/*
 * Reads and writes prepared reports as line-oriented text. A file holds a version header, bitmap
 * statements, then pages; each page's object lines are followed by their source and out lines, and
 * the page is closed by end. The writer emits each distinct picture once, as a numbered
 * hex-encoded bitmap line ahead of the pages, and objects refer to it by number. The parser
 * rebuilds the shared bitmaps from those numbers. Object attributes go through the template
 * reader's Attrs, ParseView and WriteViewAttrs. The file functions add size limits, error wrapping
 * and a save that replaces through a part file.
 */
#include "framework/report/prepared_format.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "delivery/pdf/pdf_bitmap.h"
#include "framework/report/file_text.h"
#include "framework/report/report.h"
#include "framework/report/template_format_internal.h"

namespace ll::report {
namespace {

using internal::Attrs;
using internal::ParseAttrs;

const char kHex[] = "0123456789ABCDEF";

// Upper-case hex, two digits per byte, high nibble first.
void AppendHex(std::string& out, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exactly `n` bytes from hex text; raises otherwise.
void ReadHex(const std::string& text, uint8_t* out, size_t n, int line, const char* key) {
  // The length is checked before any byte is written; a bad digit raises part way, leaving the
  // earlier bytes written.
  if (text.size() != n * 2) throw EPreparedError(line, std::string(key) + " has the wrong length");
  for (size_t i = 0; i < n; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) throw EPreparedError(line, std::string(key) + " is not hexadecimal");
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
}

// Returns the first blank-separated word and sets `rest` to the text after it, leading blanks
// included. A blank line gives an empty word and an empty rest.
std::string Word(std::string_view s, std::string_view& rest) {
  size_t f = s.find_first_not_of(" \t");
  if (f == std::string_view::npos) {
    rest = {};
    return {};
  }
  size_t e = s.find_first_of(" \t", f);
  if (e == std::string_view::npos) e = s.size();
  rest = s.substr(e);
  return std::string(s.substr(f, e - f));
}

std::shared_ptr<pdf::TPdfBitmap> ParseBitmap(Attrs& a, int line) {
  int w = a.Int("width", 0, 1, kMaxBitmapSide);
  int h = a.Int("height", 0, 1, kMaxBitmapSide);
  std::string format = a.Str("format", "rgb");
  pdf::TPdfPixelFormat pf;
  if (format == "rgb") pf = pdf::TPdfPixelFormat::pf24Bit;
  else if (format == "indexed") pf = pdf::TPdfPixelFormat::pf8Bit;
  else throw EPreparedError(line, "bitmap format is rgb or indexed");
  // Indexed pixels take one byte and rgb pixels three: a 4 by 2 rgb bitmap holds 24 bytes, written
  // as 48 hex digits.
  size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * (pf == pdf::TPdfPixelFormat::pf8Bit ? 1 : 3);
  // A zero side and an oversized bitmap are rejected here.
  if (w == 0 || h == 0 || bytes > kMaxBitmapBytes) throw EPreparedError(line, "bitmap size out of range");
  std::string palette = a.Str("palette");
  std::string data = a.Str("data");
  if (data.size() != bytes * 2) throw EPreparedError(line, "data has the wrong length");
  auto bmp = std::make_shared<pdf::TPdfBitmap>(w, h, pf);
  if (pf == pdf::TPdfPixelFormat::pf8Bit) {
    // Six hex digits per colour and at most 256 colours, so every one-byte pixel value can name an
    // entry.
    if (palette.empty() || palette.size() % 6 != 0 || palette.size() > 256 * 6)
      throw EPreparedError(line, "palette must hold 1 to 256 colours");
    size_t n = palette.size() / 6;
    std::vector<uint8_t> rgb(n * 3);
    ReadHex(palette, rgb.data(), rgb.size(), line, "palette");
    bmp->Palette().assign(n, 0);
    // Of each colour's three bytes, the first goes to bits 16 to 23, then the second, then the
    // third.
    for (size_t i = 0; i < n; ++i)
      bmp->Palette()[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  } else if (!palette.empty()) {
    throw EPreparedError(line, "an rgb bitmap has no palette");
  }
  // The pixels are read in one run starting at the first scan line.
  ReadHex(data, bmp->ScanLine(0), bytes, line, "data");
  if (pf == pdf::TPdfPixelFormat::pf8Bit)
    for (size_t i = 0; i < bytes; ++i)
      if (bmp->Pixels()[i] >= bmp->Palette().size()) throw EPreparedError(line, "pixel outside the palette");
  return bmp;
}

std::string BitmapLine(int id, const pdf::TPdfBitmap& b) {
  bool indexed = b.PixelFormat() == pdf::TPdfPixelFormat::pf8Bit;
  std::string out = "bitmap id=" + std::to_string(id) + " width=" + std::to_string(b.Width()) +
                    " height=" + std::to_string(b.Height()) + " format=" + (indexed ? "indexed" : "rgb");
  if (indexed) {
    out += " palette=";
    for (uint32_t c : b.Palette()) {
      uint8_t rgb[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
      AppendHex(out, rgb, 3);
    }
  }
  out += " data=";
  out.reserve(out.size() + b.Pixels().size() * 2 + 1);
  AppendHex(out, b.Pixels().data(), b.Pixels().size());
  return out + "\n";
}

}  // namespace

TfrPreparedReport ParsePreparedReport(std::string_view text) {
  if (text.size() > kMaxPreparedBytes) throw EPreparedError(0, "file too large");
  TfrPreparedReport r;
  std::map<int, std::shared_ptr<pdf::TPdfBitmap>> bitmaps;
  TfrPreparedPage* page = nullptr;
  bool header = false;
  size_t pos = 0;
  int number = 0;
  try {
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      size_t end = nl == std::string_view::npos ? text.size() : nl;
      std::string_view l = text.substr(pos, end - pos);
      // A final line without a newline ends the loop with pos past the end, and a trailing newline
      // adds no empty line.
      pos = end + 1;
      ++number;
      // CRLF files read the same as LF files.
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      if (l.find('\0') != std::string_view::npos) throw EPreparedError(number, "binary data");
      std::string_view rest;
      std::string kw = Word(l, rest);
      // Blank lines and # comments are skipped everywhere, also before the header.
      if (kw.empty() || kw[0] == '#') continue;
      // The first real line must be the magic word and the exact version, with nothing after it.
      if (!header) {
        if (kw != kPreparedMagic) throw EPreparedError(number, "not a prepared report");
        std::string_view r2;
        std::string version = Word(rest, r2);
        if (version != std::to_string(kPreparedVersion))
          throw EPreparedError(number, "unsupported prepared report version " + version);
        if (r2.find_first_not_of(" \t") != std::string_view::npos)
          throw EPreparedError(number, "unexpected text after the version");
        header = true;
        continue;
      }
      // Each branch below reads the keys it knows from `a` and then calls Done.
      Attrs a(ParseAttrs(rest, number), number);
      // Outside a page only bitmap and page statements are allowed, so bitmaps may also appear
      // between pages.
      if (!page) {
        if (kw == "bitmap") {
          int id = a.Int("id", 0, 1, kMaxBitmaps);
          // Ids run from 1 to kMaxBitmaps and each may be defined once; objects can only use ids
          // defined on earlier lines.
          if (id == 0 || bitmaps.count(id)) throw EPreparedError(number, "bitmap id missing or repeated");
          bitmaps[id] = ParseBitmap(a, number);
          a.Done();
        } else if (kw == "page") {
          if (r.Pages.size() >= static_cast<size_t>(kMaxPreparedPages)) throw EPreparedError(number, "too many pages");
          TfrPreparedPage p;
          p.Width = a.Int("width", 753, 1, kMaxCoordinate);
          p.Height = a.Int("height", 1072, 1, kMaxCoordinate);
          a.Done();
          r.Pages.push_back(std::move(p));
          page = &r.Pages.back();
        } else {
          throw EPreparedError(number, "unknown statement " + kw);
        }
        continue;
      }
      // end closes the page; the next object statement then needs a new page first.
      if (kw == "end") {
        a.Done();
        page = nullptr;
      } else if (kw == "source" || kw == "out") {
        if (page->Objects.empty()) throw EPreparedError(number, kw + " outside an object");
        TfrPreparedObject& o = page->Objects.back();
        // source and out lines share one limit per object.
        if (o.View.Memo.size() + o.Lines.size() >= static_cast<size_t>(kMaxLinesPerObject))
          throw EPreparedError(number, "too many lines");
        if (kw == "source") {
          o.View.Memo.push_back(a.Str("text"));
        } else {
          TfrPreparedLine pl;
          pl.X = a.Int("x", 0);
          pl.Y = a.Int("y", 0);
          pl.Text = a.Str("text");
          o.Lines.push_back(std::move(pl));
        }
        a.Done();
      } else {
        TfrObjectKind kind;
        if (!ObjectKindFromName(kw, kind)) throw EPreparedError(number, "unknown object " + kw);
        if (page->Objects.size() >= static_cast<size_t>(kMaxObjectsPerPage))
          throw EPreparedError(number, "too many objects");
        // Read before ParseView takes `a` by move; 0 means no picture.
        int id = a.Int("bitmap", 0, 0, kMaxBitmaps);
        TfrPreparedObject o;
        o.View = internal::ParseView(kind, std::move(a));
        if (id != 0) {
          auto it = bitmaps.find(id);
          if (it == bitmaps.end()) throw EPreparedError(number, "no bitmap " + std::to_string(id));
          o.View.Picture = it->second;
        }
        page->Objects.push_back(std::move(o));
      }
    }
  } catch (const ETemplateError& e) {
    // The shared object reader counts lines itself: keep only its reason.
    std::string what = e.what();
    // Without ": " the whole message is kept; the line number given is the one being read.
    size_t colon = what.find(": ");
    throw EPreparedError(number, colon == std::string::npos ? what : what.substr(colon + 2));
  }
  if (!header) throw EPreparedError(1, "empty file");
  if (page) throw EPreparedError(number, "page without end");
  return r;
}

std::string WritePreparedReport(const TfrPreparedReport& report) {
  std::string out = std::string(kPreparedMagic) + " " + std::to_string(kPreparedVersion) + "\n";
  std::map<const pdf::TPdfBitmap*, int> ids;
  for (const TfrPreparedPage& p : report.Pages)
    for (const TfrPreparedObject& o : p.Objects) {
      const pdf::TPdfBitmap* b = o.View.Picture.get();
      // Each distinct bitmap is written once, numbered 1, 2, ... in order of first use; pointer
      // identity decides what is distinct.
      if (!b || b->Empty() || ids.count(b)) continue;
      // Empty bitmaps and indexed ones without a palette are left out, and the objects holding
      // them are written without a bitmap reference.
      if (b->PixelFormat() == pdf::TPdfPixelFormat::pf8Bit && b->Palette().empty()) continue;
      int id = static_cast<int>(ids.size()) + 1;
      ids[b] = id;
      out += BitmapLine(id, *b);
    }
  for (const TfrPreparedPage& p : report.Pages) {
    out += "page width=" + std::to_string(p.Width) + " height=" + std::to_string(p.Height) + "\n";
    for (const TfrPreparedObject& o : p.Objects) {
      out += "  " + std::string(ObjectKindName(o.View.Kind)) + internal::WriteViewAttrs(o.View);
      // A null or skipped picture has no entry, so no bitmap attribute is written.
      auto it = ids.find(o.View.Picture.get());
      if (it != ids.end()) out += " bitmap=" + std::to_string(it->second);
      out += "\n";
      // Source lines come before out lines; the reader attaches both to the last object.
      for (const std::string& m : o.View.Memo) out += "  source text=" + internal::QuoteValue(m) + "\n";
      for (const TfrPreparedLine& l : o.Lines)
        out += "  out x=" + std::to_string(l.X) + " y=" + std::to_string(l.Y) +
               " text=" + internal::QuoteValue(l.Text) + "\n";
    }
    out += "end\n";
  }
  return out;
}

void LoadPreparedReportFile(const std::string& fileName, TfrPreparedReport& report) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    // errno is taken at once, before any other call can change it; a missing file gets its own
    // message.
    int err = errno;
    throw EFOpenError(fileName, err == ENOENT ? "The system cannot find the file specified."
                                              : std::string(std::strerror(err)) + ".");
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(fileName, ec);
  // A failed size query is ignored here; the parser checks the length again.
  if (!ec && size > kMaxPreparedBytes)
    throw EFOpenError(fileName, "It is not a valid prepared report (line 0: file too large).");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFOpenError(fileName, "The file cannot be read.");
  try {
    report = ParsePreparedReport(text);
  } catch (const EPreparedError& e) {
    // Parse errors become open errors that name the file and keep the reason.
    throw EFOpenError(fileName, std::string("It is not a valid prepared report (") + e.what() + ").");
  }
}

void SavePreparedReportFile(const std::string& fileName, const TfrPreparedReport& report) {
  // Written through a part file, so a failed save leaves an existing file unchanged.
  ReplaceFileText(fileName, WritePreparedReport(report));
}

}  // namespace ll::report
