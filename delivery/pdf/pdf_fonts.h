// The standard Type 1 fonts and their metrics.
//
// Twelve fonts are registered by name ("Arial", "Times-Bold", "FixedWidth-Italic", ...); the
// document creates one on first use. Each writes a font dictionary with Type, Subtype Type1,
// Encoding WinAnsiEncoding, FirstChar 32, LastChar 255 and BaseFont; the document adds Name. The
// widths of codes 32 to 255 are kept as an internal Widths element (used for measuring, never
// written); codes outside FirstChar..LastChar measure MissingWidth when the dictionary has one,
// else 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_wrappers.h"

namespace ll::pdf {

class TPdfXref;

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  TPdfFont(TPdfDictionary* data, std::string name)
      : TPdfDictionaryWrapper(data), name_(std::move(name)) {}
  // The registered name ("Arial").
  const std::string& Name() const { return name_; }
  // Advance of a code in thousandths of the text size.
  virtual uint16_t CharWidth(unsigned char c) const = 0;
  // The advances of all 256 codes at once, for measuring a string in one pass; nullptr when the
  // font has no such table (then CharWidth is asked code by code).
  virtual const uint16_t* WidthTable() const { return nullptr; }

 private:
  std::string name_;
};

class TPdfType1Font : public TPdfFont {
 public:
  // Creates and registers the dictionary and fills it; the metrics are those it holds.
  // `widths` holds codes 32 to 255; nullptr gives every code the fixed advance.
  TPdfType1Font(TPdfXref* objectMgr, std::string name, const char* baseFont,
                const std::array<uint16_t, 224>* widths);
  uint16_t CharWidth(unsigned char c) const override { return widths_[c]; }
  const uint16_t* WidthTable() const override { return widths_.data(); }
  uint8_t FirstChar() const { return firstChar_; }
  uint8_t LastChar() const { return lastChar_; }

 private:
  uint8_t firstChar_ = 0;
  uint8_t lastChar_ = 0;
  std::array<uint16_t, 256> widths_{};
};

#define LL_PDF_FONT_CLASS(ClassName)                                                    \
  class ClassName : public TPdfType1Font {                                              \
   public:                                                                              \
    ClassName(TPdfXref* objectMgr, const std::string& name);                            \
  };
LL_PDF_FONT_CLASS(TPdfFixedWidth)
LL_PDF_FONT_CLASS(TPdfFixedWidthBold)
LL_PDF_FONT_CLASS(TPdfFixedWidthItalic)
LL_PDF_FONT_CLASS(TPdfFixedWidthBoldItalic)
LL_PDF_FONT_CLASS(TPdfArial)
LL_PDF_FONT_CLASS(TPdfArialBold)
LL_PDF_FONT_CLASS(TPdfArialItalic)
LL_PDF_FONT_CLASS(TPdfArialBoldItalic)
LL_PDF_FONT_CLASS(TPdfTimesRoman)
LL_PDF_FONT_CLASS(TPdfTimesBold)
LL_PDF_FONT_CLASS(TPdfTimesItalic)
LL_PDF_FONT_CLASS(TPdfTimesBoldItalic)
#undef LL_PDF_FONT_CLASS

// Creates the font registered under `name`; fails with EClassNotFound for any other name.
std::unique_ptr<TPdfFont> CreateRegisteredFont(TPdfXref* objectMgr, const std::string& name);
// The twelve registered names, in the order of the table above.
const std::vector<std::string>& RegisteredFontNames();

}  // namespace ll::pdf
