/*
 * Defines the twelve standard Type 1 font classes and the name registry that creates them. Each
 * class only forwards a BaseFont name and a width table, or none, to the TPdfType1Font
 * constructor. That constructor registers the font dictionary with the xref at once, fills its
 * entries and copies the widths into its own 256-entry table for CharWidth and WidthTable.
 * CreateRegisteredFont looks a name up in a table built on first use and calls the matching
 * factory.
 */
#include "delivery/pdf/pdf_fonts.h"

#include <functional>
#include <map>

#include "delivery/pdf/font_widths.h"
#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_xref.h"

namespace ll::pdf {

TPdfType1Font::TPdfType1Font(TPdfXref* objectMgr, std::string name, const char* baseFont,
                             const std::array<uint16_t, 224>* widths)
    : TPdfFont(new TPdfDictionary(objectMgr), std::move(name)) {
  // Registering here gives the font the next object number the moment it is created.
  objectMgr->AddObject(data_);
  data_->AddItem("Type", new TPdfName("Font"));
  data_->AddItem("Subtype", new TPdfName("Type1"));
  data_->AddItem("Encoding", new TPdfName("WinAnsiEncoding"));
  data_->AddItem("FirstChar", new TPdfNumber(kFirstWidthCode));
  data_->AddItem("LastChar", new TPdfNumber(kLastWidthCode));
  data_->AddItem("BaseFont", new TPdfName(baseFont));
  // The metrics are the ones written: the dictionary and the table agree by construction.
  auto* widthArray = new TPdfArray(objectMgr);
  firstChar_ = static_cast<uint8_t>(kFirstWidthCode);
  lastChar_ = static_cast<uint8_t>(kLastWidthCode);
  // Element i of the table is code kFirstWidthCode + i, so the width of 'A' (65) comes from index
  // 33. Codes below 32 keep the 0 from widths_{}. With a null table every code from 32 up gets
  // kFixedWidthAdvance.
  for (int i = 0; i < kWidthCount; ++i) {
    uint16_t w = widths != nullptr ? (*widths)[static_cast<size_t>(i)] : kFixedWidthAdvance;
    // AddNewItem skips the duplicate-pointer scan that AddItem does; every number here is freshly
    // made.
    widthArray->AddNewItem(new TPdfNumber(w));
    widths_[static_cast<size_t>(kFirstWidthCode + i)] = w;
  }
  // Internal items are skipped when the dictionary is written, so Widths is kept for lookup but
  // never reaches the file.
  data_->AddInternalItem("Widths", widthArray);
}

#define LL_PDF_FONT_IMPL(ClassName, BaseFont, Widths)                      \
  ClassName::ClassName(TPdfXref* objectMgr, const std::string& name)       \
      : TPdfType1Font(objectMgr, name, BaseFont, Widths) {}
// Each class differs only in its base font and width table; the Helvetica oblique variants reuse
// the upright tables.
LL_PDF_FONT_IMPL(TPdfFixedWidth, "Courier", nullptr)
LL_PDF_FONT_IMPL(TPdfFixedWidthBold, "Courier-Bold", nullptr)
LL_PDF_FONT_IMPL(TPdfFixedWidthItalic, "Courier-Oblique", nullptr)
LL_PDF_FONT_IMPL(TPdfFixedWidthBoldItalic, "Courier-BoldOblique", nullptr)
LL_PDF_FONT_IMPL(TPdfArial, "Helvetica", &kHelveticaWidths)
LL_PDF_FONT_IMPL(TPdfArialBold, "Helvetica-Bold", &kHelveticaBoldWidths)
LL_PDF_FONT_IMPL(TPdfArialItalic, "Helvetica-Oblique", &kHelveticaWidths)
LL_PDF_FONT_IMPL(TPdfArialBoldItalic, "Helvetica-BoldOblique", &kHelveticaBoldWidths)
LL_PDF_FONT_IMPL(TPdfTimesRoman, "Times-Roman", &kTimesRomanWidths)
LL_PDF_FONT_IMPL(TPdfTimesBold, "Times-Bold", &kTimesBoldWidths)
LL_PDF_FONT_IMPL(TPdfTimesItalic, "Times-Italic", &kTimesItalicWidths)
LL_PDF_FONT_IMPL(TPdfTimesBoldItalic, "Times-BoldItalic", &kTimesBoldItalicWidths)
#undef LL_PDF_FONT_IMPL

namespace {

using FontFactory = std::function<std::unique_ptr<TPdfFont>(TPdfXref*, const std::string&)>;

template <typename T>
FontFactory Factory() {
  return [](TPdfXref* objectMgr, const std::string& name) {
    return std::make_unique<T>(objectMgr, name);
  };
}

// The class-name registry of the fonts, filled once when first consulted.
const std::vector<std::pair<std::string, FontFactory>>& Registry() {
  // A function-local static, built once on the first call, so every later lookup reuses the same
  // factories.
  static const std::vector<std::pair<std::string, FontFactory>> registry = {
      {"FixedWidth", Factory<TPdfFixedWidth>()},
      {"FixedWidth-Bold", Factory<TPdfFixedWidthBold>()},
      {"FixedWidth-Italic", Factory<TPdfFixedWidthItalic>()},
      {"FixedWidth-BoldItalic", Factory<TPdfFixedWidthBoldItalic>()},
      {"Arial", Factory<TPdfArial>()},
      {"Arial-Bold", Factory<TPdfArialBold>()},
      {"Arial-Italic", Factory<TPdfArialItalic>()},
      {"Arial-BoldItalic", Factory<TPdfArialBoldItalic>()},
      {"Times-Roman", Factory<TPdfTimesRoman>()},
      {"Times-Bold", Factory<TPdfTimesBold>()},
      {"Times-Italic", Factory<TPdfTimesItalic>()},
      {"Times-BoldItalic", Factory<TPdfTimesBoldItalic>()},
  };
  return registry;
}

}  // namespace

std::unique_ptr<TPdfFont> CreateRegisteredFont(TPdfXref* objectMgr, const std::string& name) {
  // Exact, case-sensitive match in table order; a miss throws EClassNotFound with "Class <name>
  // not found".
  for (const auto& [registered, factory] : Registry()) {
    if (registered == name) return factory(objectMgr, name);
  }
  throw EClassNotFound(name);
}

const std::vector<std::string>& RegisteredFontNames() {
  // Copied once from the registry, so every call returns the same vector.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& entry : Registry()) out.push_back(entry.first);
    return out;
  }();
  return names;
}

}  // namespace ll::pdf
