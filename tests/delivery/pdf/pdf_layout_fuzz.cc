// Fuzz target: arbitrary text, names and text-state values through the canvas and the document.
// Refused values must raise the writer's exceptions; whatever is accepted must save as a file
// whose cross-reference table points at its objects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_doc.h"
#include "delivery/pdf/pdf_fonts.h"
#include "delivery/pdf/pdf_image.h"
#include "framework/core/exceptions.h"
#include "tests/delivery/pdf/pdf_test_support.h"

namespace {

// The first nine input bytes choose the font and text settings; everything after them is the text.
constexpr size_t kHeader = 9;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ll::pdf;
  if (size < kHeader) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  TPdfDoc doc;
  doc.NewDoc();
  doc.AddPage();
  TPdfCanvas* canvas = doc.GetCanvas();
  const auto& fonts = RegisteredFontNames();
  try {
    // A setter may refuse a value, for example a font size from byte times 1.25 (0 to 318.75); the
    // refusal is caught and the canvas goes on with its previous state.
    canvas->SetFont(fonts[data[0] % fonts.size()], data[1] * 1.25f);
  } catch (const ll::Exception&) {
  }
  try {
    // The int8_t cast makes the byte signed, so negative spacings from -320 to 317.5 are tried
    // too.
    canvas->SetCharSpace(static_cast<float>(static_cast<int8_t>(data[2])) * 2.5f);
  } catch (const ll::Exception&) {
  }
  try {
    canvas->SetWordSpace(static_cast<float>(static_cast<int8_t>(data[3])));
  } catch (const ll::Exception&) {
  }
  try {
    canvas->SetLeading(data[4] * 1.5f);
  } catch (const ll::Exception&) {
  }
  try {
    canvas->SetHorizontalScaling(static_cast<uint16_t>(data[5] * 2));
  } catch (const ll::Exception&) {
  }
  const double left = 20;
  const double top = 800;
  // The box is 0 to 510 points wide and reaches 0 to 765 points down from the top.
  TPdfRect rect{left, top, left + data[6] * 2.0, top - data[7] * 3.0};
  canvas->TextRect(rect, text, (data[8] & 1) != 0);
  doc.GetInfo()->SetTitle(text);
  TPdfBitmap bitmap(1, 1, TPdfPixelFormat::pf8Bit);
  try {
    doc.AddImage(text, std::unique_ptr<TPdfObject>(
                           CreatePdfImage("Pdf-Bitmap", bitmap, doc.ObjectMgr())));
    // The fuzzed text is drawn as an image name only when AddImage accepted it.
    canvas->DrawXObject(0, 0, 10, 10, text);
  } catch (const ll::Exception&) {
  }
  TPdfMemoryStream stream;
  doc.SaveToStream(stream);
  // A table that does not point at its objects traps, which the fuzzer records as a crash.
  if (!test::CheckXref(stream.Data()).empty()) __builtin_trap();
  return 0;
}
