/*
 * Builds a PDF document as a graph of objects registered in one cross-reference table, then writes
 * it out. NewDoc creates the xref, header, trailer, catalog, information dictionary and page tree.
 * AddPage, GetFont, AddImage and RegisterXObject then register further objects and hang them off
 * that tree, while the canvas draws into the page that AddPage hands it. GetCanvas, GetInfo,
 * GetRoot, GetOutlineRoot, GetFont and RegisterXObject refuse to work until NewDoc has set
 * hasDoc_, which FreeDoc clears. SaveToStream serialises the objects in xref order, recording each
 * byte offset as it goes, then writes the table and the trailer.
 */
#include "delivery/pdf/pdf_doc.h"

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_exceptions.h"

namespace ll::pdf {

namespace {
// Bytes gathered before they are handed to the output stream.
constexpr size_t kSaveChunk = 1 << 18;
}  // namespace

// The canvas exists from construction and canvas_ is never reassigned, so GetCanvas returns the
// same pointer across NewDoc/FreeDoc cycles; clock_ starts as PdfNow until SetClock replaces it.
TPdfDoc::TPdfDoc(bool detachedCanvas)
    : canvas_(std::make_unique<TPdfCanvas>(this, detachedCanvas)), clock_(PdfNow) {}

TPdfDoc::~TPdfDoc() { FreeDoc(); }

// The canvas is reset while the page objects it was given still exist, and the wrappers and lists
// that point into registered objects go before the xref that holds those objects. The destructor
// and NewDoc both call this whether or not a document exists.
void TPdfDoc::FreeDoc() {
  canvas_->Reset();
  destinations_.clear();
  xObjectsByName_.clear();
  xObjects_.clear();
  fonts_.clear();
  outlineRoot_.reset();
  info_.reset();
  root_.reset();
  // currentPages_ does not own the page tree dictionary (the xref does), so it is only nulled.
  currentPages_ = nullptr;
  trailer_.reset();
  header_.reset();
  xref_.reset();
  hasDoc_ = false;
}

// Objects are numbered in registration order, so the order of these calls in NewDoc and AddPage
// fixes each object's number.
TPdfDictionary* TPdfDoc::NewRegisteredDictionary() {
  auto* dict = new TPdfDictionary(xref_.get());
  xref_->AddObject(dict);
  return dict;
}

void TPdfDoc::NewDoc() {
  FreeDoc();
  xref_ = std::make_unique<TPdfXref>();
  header_ = std::make_unique<TPdfHeader>();
  trailer_ = std::make_unique<TPdfTrailer>(xref_.get());

  TPdfDictionary* catalog = NewRegisteredDictionary();
  catalog->AddItem("Type", new TPdfName("Catalog"));
  root_ = std::make_unique<TPdfCatalog>(catalog);
  // The catalog is indirect, so the trailer stores a reference to it rather than the dictionary
  // itself.
  trailer_->Attributes().AddItem("Root", catalog);

  // Outline mode is decided when NewDoc runs; turning it on afterwards leaves outlineRoot_ null,
  // and GetOutlineRoot then throws.
  if (useOutlines_) {
    outlineRoot_ = std::make_unique<TPdfOutlineRoot>(xref_.get());
    catalog->AddItem("Outlines", outlineRoot_->Data());
  }

  TPdfDictionary* info = NewRegisteredDictionary();
  info->AddItem("Producer", new TPdfText(kProducer));
  info_ = std::make_unique<TPdfInfo>(info);
  trailer_->Attributes().AddItem("Info", info);
  info_->SetCreationDate(clock_());

  currentPages_ = NewRegisteredDictionary();
  currentPages_->AddItem("Type", new TPdfName("Pages"));
  currentPages_->AddItem("Kids", new TPdfArray(xref_.get()));
  currentPages_->AddItem("Count", new TPdfNumber(0));
  catalog->AddItem("Pages", currentPages_);
  hasDoc_ = true;
}

void TPdfDoc::AddPage() {
  // Without NewDoc there is no page tree, so this throws before anything is registered.
  if (currentPages_ == nullptr) throw EPdfInvalidOperation("AddPage --current pages null.");
  TPdfDictionary* page = NewRegisteredDictionary();
  TPdfArray* kids = currentPages_->PdfArrayByName("Kids");
  kids->AddItem(page);
  // Count follows the Kids size after the append, e.g. the third AddPage sets it to 3.
  currentPages_->PdfNumberByName("Count")->SetValue(kids->ItemCount());

  page->AddItem("Type", new TPdfName("Page"));
  // currentPages_ is indirect, so Parent becomes a reference back to the tree.
  page->AddItem("Parent", currentPages_);
  // With the default size the box is written as [0 0 596 842 ].
  page->AddItem("MediaBox",
                TPdfArray::CreateNumArray(xref_.get(), {0, 0, defaultPageWidth_, defaultPageHeight_}));
  // The resources and their Font and XObject dictionaries are never registered, so they are
  // written inline inside the page object.
  auto* resources = new TPdfDictionary(xref_.get());
  resources->AddItem("Font", new TPdfDictionary(xref_.get()));
  resources->AddItem("XObject", new TPdfDictionary(xref_.get()));
  auto* procSet = new TPdfArray(xref_.get());
  procSet->AddItem(new TPdfName("PDF"));
  procSet->AddItem(new TPdfName("Text"));
  procSet->AddItem(new TPdfName("ImageC"));
  resources->AddItem("ProcSet", procSet);
  page->AddItem("Resources", resources);
  // The content stream is registered right after the page, so it takes the next number, and the
  // page refers to it.
  auto* contents = new TPdfStream(xref_.get());
  xref_->AddObject(contents);
  page->AddItem("Contents", contents);
  canvas_->SetPage(page);
}

TPdfCanvas* TPdfDoc::GetCanvas() const {
  if (!hasDoc_) throw EPdfInvalidOperation("GetCanvas --Document is null");
  return canvas_.get();
}

TPdfInfo* TPdfDoc::GetInfo() {
  if (!hasDoc_) throw EPdfInvalidOperation("GetInfo --this method can not use this state..");
  return info_.get();
}

TPdfCatalog* TPdfDoc::GetRoot() {
  if (!hasDoc_) throw EPdfInvalidOperation("GetRoot --this method can not use this state..");
  return root_.get();
}

TPdfOutlineRoot* TPdfDoc::GetOutlineRoot() {
  if (!hasDoc_) throw EPdfInvalidOperation("GetOutlineRoot --document is null..");
  if (!useOutlines_ || outlineRoot_ == nullptr) {
    throw EPdfInvalidOperation("GetOutlineRoot --not use outline mode..");
  }
  return outlineRoot_.get();
}

// Linear search by registered name; a miss creates and registers the font, so each name is created
// once per document. An unknown name throws EClassNotFound from CreateRegisteredFont and leaves
// fonts_ unchanged.
TPdfFont* TPdfDoc::GetFont(const std::string& name) {
  if (!hasDoc_) throw EPdfInvalidOperation("GetFont --document is null.");
  for (const auto& font : fonts_) {
    if (font->Name() == name) return font.get();
  }
  return CreateFont(name);
}

TPdfFont* TPdfDoc::CreateFont(const std::string& name) {
  std::unique_ptr<TPdfFont> font = CreateRegisteredFont(xref_.get(), name);
  // Uses the count before the push: the first font gets F0, the second F1.
  std::string resourceName = "F";
  resourceName += std::to_string(fonts_.size());
  font->Data()->AddItem("Name", new TPdfName(std::move(resourceName)));
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

void TPdfDoc::AddImage(const std::string& name, std::unique_ptr<TPdfObject> image) {
  // The name check comes first, so a duplicate name fails with EPdfInvalidOperation even for an
  // invalid image; on any throw the unique_ptr destroys the image.
  if (GetXObject(name) != nullptr) {
    throw EPdfInvalidOperation("AddImage --the image named " + name + " is already exists..");
  }
  auto* stream = dynamic_cast<TPdfStream*>(image.get());
  const TPdfName* type = stream != nullptr ? stream->Attributes().PdfNameByName("Type") : nullptr;
  const TPdfName* subtype =
      stream != nullptr ? stream->Attributes().PdfNameByName("Subtype") : nullptr;
  // Only streams whose attributes carry Type XObject and Subtype Image pass, which is what the
  // TPdfImage constructors add; a non-stream fails here too.
  if (type == nullptr || type->Value() != "XObject" || subtype == nullptr ||
      subtype->Value() != "Image") {
    throw EPdfInvalidValue("AddImage --the image is not valid TPdfImage..");
  }
  RegisterXObject(std::move(image), name);
}

void TPdfDoc::RegisterXObject(std::unique_ptr<TPdfObject> object, const std::string& name) {
  if (object == nullptr) throw EPdfInvalidValue("RegisterXObject --AObject is null");
  auto* stream = dynamic_cast<TPdfStream*>(object.get());
  const TPdfName* type = stream != nullptr ? stream->Attributes().PdfNameByName("Type") : nullptr;
  // The object must still be direct, i.e. not yet given a number, before AddObject registers it.
  if (type == nullptr || type->Value() != "XObject" || !object->IsDirect()) {
    throw EPdfInvalidValue("RegisterXObject --not XObject");
  }
  if (GetXObject(name) != nullptr) {
    throw EPdfInvalidOperation("RegisterXObject --dupulicate name: " + name);
  }
  // Without a document the name map is empty, so this check is still reached after the duplicate
  // test.
  if (!hasDoc_) throw EPdfInvalidOperation("RegisterXObject --document is null.");
  // AddObject runs before release, so if it throws the unique_ptr still frees the object. After
  // release, xObjects_ and xObjectsByName_ keep plain pointers, and FreeDoc clears them before the
  // xref.
  xref_->AddObject(object.get());
  object.release();
  stream->Attributes().AddItem("Name", new TPdfName(name));
  xObjects_.push_back(stream);
  xObjectsByName_[name] = stream;
}

TPdfStream* TPdfDoc::GetXObject(const std::string& name) const {
  auto it = xObjectsByName_.find(name);
  return it != xObjectsByName_.end() ? it->second : nullptr;
}

// No document check here; destinations stay in destinations_ until FreeDoc clears them.
TPdfDestination* TPdfDoc::CreateDestination(TPdfDictionary* page) {
  destinations_.push_back(std::make_unique<TPdfDestination>(page));
  return destinations_.back().get();
}

void TPdfDoc::SaveToStream(TPdfOutputStream& stream) {
  if (!hasDoc_) throw EPdfInvalidOperation("SaveToStream --there is no document to save.");
  // Called only for its check: with no page added it throws, so such a save fails before the
  // stream is touched.
  canvas_->GetPage();

  // ModDate, the open action and the outline tree are stored into their objects before
  // serialisation starts, so the written objects include them.
  info_->SetModDate(clock_());
  root_->SaveOpenAction();
  if (useOutlines_ && outlineRoot_ != nullptr) outlineRoot_->Save();

  stream.SetPosition(0);
  // Each offset below is base plus the bytes already flushed plus the bytes still buffered.
  const int64_t base = stream.Position();
  std::string buffer;
  // Flushing starts once the buffer reaches 256 KiB; the reserve leaves 64 KiB of room for the
  // object that crosses that mark.
  buffer.reserve(kSaveChunk + (1 << 16));
  int64_t flushed = 0;  // bytes already handed to the stream
  auto flush = [&] {
    stream.Write(buffer.data(), buffer.size());
    flushed += static_cast<int64_t>(buffer.size());
    buffer.clear();
  };

  header_->WriteToStream(buffer);
  const int count = xref_->ItemCount();
  // Entry 0 is the free head of the table and holds no object, so writing starts at 1. The header
  // is 11 bytes, so with base 0 object 1's offset is 11.
  for (int i = 1; i < count; ++i) {
    TPdfXrefEntry& entry = xref_->Items(i);
    entry.SetByteOffset(base + flushed + static_cast<int64_t>(buffer.size()));
    TPdfObject* object = entry.Value();
    // Every entry from 1 on must hold a registered (indirect) object.
    if (object == nullptr || object->ObjectType() != TPdfObjectType::otIndirectObject) {
      throw EPdfInvalidOperation("internal error wrong object type");
    }
    buffer += std::to_string(object->ObjectNumber());
    buffer += ' ';
    buffer += std::to_string(object->GenerationNumber());
    buffer += " obj\r\n";
    // WriteValueToStream is used here because WriteToStream would print only a reference such as
    // "1 0 R" for an indirect object.
    object->WriteValueToStream(buffer);
    buffer += "\r\nendobj\r\n";
    if (buffer.size() >= kSaveChunk) flush();
  }

  // Taken before the table text is appended, because startxref must point at the "xref" keyword.
  const int64_t xrefAddress = base + flushed + static_cast<int64_t>(buffer.size());
  buffer += "xref\r\n0 ";
  buffer += std::to_string(count);
  buffer += "\r\n";
  // All count entries, the free entry 0 included, go into the table.
  for (int i = 0; i < count; ++i) {
    xref_->Items(i).AppendLine(buffer);
    if (buffer.size() >= kSaveChunk) flush();
  }
  trailer_->SetXrefAddress(xrefAddress);
  // Size counts entry 0, e.g. 4 for three objects.
  trailer_->Attributes().PdfNumberByName("Size")->SetValue(count);
  trailer_->WriteToStream(buffer);
  // The final flush writes the remainder, which may be shorter than a chunk.
  flush();
  stream.Truncate();
  stream.Flush();
}

}  // namespace ll::pdf
