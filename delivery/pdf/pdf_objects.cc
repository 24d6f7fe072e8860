/*
 * Implements the PDF object model: each object appends its own text to a string, and containers
 * own their elements. An object with a positive number is indirect and belongs to the xref. When
 * such an object goes into an array or dictionary, Adopt stores a TPdfVirtualObject that carries
 * only its number, and Items and ValueByName resolve that number back through the xref. Direct
 * objects are taken over and written inline. Streams reset their Length from the data on every
 * write.
 */
#include "delivery/pdf/pdf_objects.h"

#include <algorithm>

#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_text_format.h"
#include "delivery/pdf/pdf_xref.h"

namespace ll::pdf {

namespace {

// Digits are built backwards, then reversed. The magnitude never negates INT64_MIN directly: for
// -42, -(-42 + 1) = 41, plus 1 gives 42, written "-42". The 24-char buffer covers the at most 20
// digits of a uint64_t.
void AppendInt(std::string& out, int64_t value) {
  char digits[24];
  int n = 0;
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out.push_back('-');
  while (n > 0) out.push_back(digits[--n]);
}

// A container's element: indirect objects become a new reference, direct ones are taken over.
std::unique_ptr<TPdfObject> Adopt(TPdfObject* item) {
  // The indirect object stays with its owner and the container holds a new reference with the same
  // number. A direct object becomes owned by the container, so it can belong to only one.
  if (item->ObjectType() == TPdfObjectType::otIndirectObject) {
    return std::make_unique<TPdfVirtualObject>(item->ObjectNumber());
  }
  return std::unique_ptr<TPdfObject>(item);
}

TPdfObject* Resolve(TPdfObject* value, TPdfXref* objectMgr) {
  // Only references are looked up; with no xref a reference resolves to nullptr.
  if (value == nullptr || value->ObjectType() != TPdfObjectType::otVirtualObject) return value;
  return objectMgr != nullptr ? objectMgr->GetObject(value->ObjectNumber()) : nullptr;
}

}  // namespace

void TPdfObject::SetObjectNumber(int32_t number) {
  objectNumber_ = number;
  // 0 or a negative number makes the object direct again.
  objectType_ = number > 0 ? TPdfObjectType::otIndirectObject : TPdfObjectType::otDirectObject;
}

// Indirect objects and references print "N G R", e.g. "3 0 R" for object 3 with generation 0.
void TPdfObject::WriteToStream(std::string& out) const {
  if (objectType_ == TPdfObjectType::otDirectObject) {
    WriteValueToStream(out);
  } else {
    AppendInt(out, objectNumber_);
    out.push_back(' ');
    AppendInt(out, generationNumber_);
    out += " R";
  }
}

void TPdfNull::WriteValueToStream(std::string& out) const { out += "null"; }

void TPdfBoolean::WriteValueToStream(std::string& out) const { out += value_ ? "true" : "false"; }

void TPdfNumber::WriteValueToStream(std::string& out) const { AppendInt(out, value_); }

void TPdfReal::WriteValueToStream(std::string& out) const { out += FormatReal(value_); }

void TPdfText::WriteValueToStream(std::string& out) const {
  // The writer's code page has no double-byte characters (IsDbcsLeadByte), so the language-tagged
  // form for them is never needed; see AppendTextString for the bytes PDFDocEncoding reads
  // differently.
  AppendTextString(out, value_);
}

void TPdfName::WriteValueToStream(std::string& out) const { out += EscapeName(value_); }

void TPdfBinary::WriteValueToStream(std::string& out) const { out += bytes_; }

// The no-argument constructor always throws, so a reference can only be made with a number.
TPdfVirtualObject::TPdfVirtualObject() {
  throw EPdfInvalidOperation("virtualObject must be create by CreateVirtual method.");
}

TPdfVirtualObject::TPdfVirtualObject(int32_t objectNumber) {
  objectType_ = TPdfObjectType::otVirtualObject;
  objectNumber_ = objectNumber;
}

// A reference is never direct, so this always writes the "N G R" form.
void TPdfVirtualObject::WriteValueToStream(std::string& out) const { WriteToStream(out); }

TPdfArray* TPdfArray::CreateNumArray(TPdfXref* objectMgr, const std::vector<int32_t>& values) {
  auto* array = new TPdfArray(objectMgr);
  for (int32_t v : values) array->AddNewItem(new TPdfNumber(v));
  return array;
}

// Null is ignored. A direct object already present (the same pointer) is not added again, which
// keeps it from being owned twice. Indirect objects are always appended, so the same page added
// twice gives two references.
void TPdfArray::AddItem(TPdfObject* item) {
  if (item == nullptr) return;
  if (item->IsDirect()) {
    for (const auto& existing : items_) {
      if (existing.get() == item) return;
    }
  }
  items_.push_back(Adopt(item));
}

// Skips AddItem's pointer scan, for items the caller has just created.
void TPdfArray::AddNewItem(TPdfObject* item) {
  if (item != nullptr) items_.push_back(Adopt(item));
}

TPdfObject* TPdfArray::Items(int index) const {
  return Resolve(items_[static_cast<size_t>(index)].get(), objectMgr_);
}

// Removes every name element equal to name and keeps the rest in order.
void TPdfArray::RemoveName(std::string_view name) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const std::unique_ptr<TPdfObject>& item) {
                                auto* n = dynamic_cast<TPdfName*>(item.get());
                                return n != nullptr && n->Value() == name;
                              }),
               items_.end());
}

// Each element is followed by a space, so four numbers print as "[0 0 596 842 ]".
void TPdfArray::WriteValueToStream(std::string& out) const {
  out.push_back('[');
  for (const auto& item : items_) {
    item->WriteToStream(out);
    out.push_back(' ');
  }
  out.push_back(']');
}

TPdfDictionaryElement::TPdfDictionaryElement(std::string key, TPdfObject* value, bool isInternal)
    : key_(std::move(key)), isInternal_(isInternal) {
  // A null value throws here, before anything is owned.
  if (value == nullptr) throw EPdfInvalidValue("internal error. wrong object.");
  value_ = Adopt(value);
}

void TPdfDictionary::Put(std::string_view key, TPdfObject* value, bool isInternal) {
  // The element is built, which throws on null, before the old entry is removed, so a failed Put
  // leaves the dictionary unchanged. A replaced key moves to the end and is written last.
  auto element = std::make_unique<TPdfDictionaryElement>(std::string(key), value, isInternal);
  RemoveItem(key);
  elements_.push_back(std::move(element));
}

void TPdfDictionary::AddItem(std::string_view key, TPdfObject* value) { Put(key, value, false); }

void TPdfDictionary::AddInternalItem(std::string_view key, TPdfObject* value) {
  Put(key, value, true);
}

// Removes the first match only; Put keeps keys unique, so there is at most one.
void TPdfDictionary::RemoveItem(std::string_view key) {
  for (auto it = elements_.begin(); it != elements_.end(); ++it) {
    if ((*it)->Key().Value() == key) {
      elements_.erase(it);
      return;
    }
  }
}

// Linear search by key, with reference values resolved through the xref. The typed getters below
// return nullptr both for a missing key and for a value of another type.
TPdfObject* TPdfDictionary::ValueByName(std::string_view key) const {
  for (const auto& element : elements_) {
    if (element->Key().Value() == key) return Resolve(element->Value(), objectMgr_);
  }
  return nullptr;
}

TPdfNumber* TPdfDictionary::PdfNumberByName(std::string_view key) const {
  return dynamic_cast<TPdfNumber*>(ValueByName(key));
}
TPdfReal* TPdfDictionary::PdfRealByName(std::string_view key) const {
  return dynamic_cast<TPdfReal*>(ValueByName(key));
}
TPdfText* TPdfDictionary::PdfTextByName(std::string_view key) const {
  return dynamic_cast<TPdfText*>(ValueByName(key));
}
TPdfName* TPdfDictionary::PdfNameByName(std::string_view key) const {
  return dynamic_cast<TPdfName*>(ValueByName(key));
}
TPdfArray* TPdfDictionary::PdfArrayByName(std::string_view key) const {
  return dynamic_cast<TPdfArray*>(ValueByName(key));
}
TPdfDictionary* TPdfDictionary::PdfDictionaryByName(std::string_view key) const {
  return dynamic_cast<TPdfDictionary*>(ValueByName(key));
}

// Internal items are left out; each written entry is the key, a space, the value and CR LF.
void TPdfDictionary::WriteValueToStream(std::string& out) const {
  out += "<<\r\n";
  for (const auto& element : elements_) {
    if (element->IsInternal()) continue;
    element->Key().WriteValueToStream(out);
    out.push_back(' ');
    element->Value()->WriteToStream(out);
    out += "\r\n";
  }
  out += ">>";
}

TPdfStream::TPdfStream(TPdfXref* objectMgr) : attributes_(objectMgr) {
  // Every stream starts with Length 0 and an empty Filter array.
  attributes_.AddItem("Length", new TPdfNumber(0));
  attributes_.AddItem("Filter", new TPdfArray(objectMgr));
}

void TPdfStream::WriteValueToStream(std::string& out) const {
  // The data is written uncompressed, so any FlateDecode name is dropped from Filter first.
  if (TPdfArray* filter = attributes_.PdfArrayByName("Filter")) filter->RemoveName("FlateDecode");
  // Length is reset on each write, e.g. 12 bytes of data give Length 12; the LF before endstream
  // is not counted.
  if (TPdfNumber* length = attributes_.PdfNumberByName("Length")) {
    length->SetValue(static_cast<int32_t>(data_.size()));
  } else {
    attributes_.AddItem("Length", new TPdfNumber(static_cast<int32_t>(data_.size())));
  }
  attributes_.WriteValueToStream(out);
  out += "\r\nstream\r\n";
  out += data_;
  out += "\nendstream";
}

TPdfXObject::TPdfXObject(TPdfXref* objectMgr) : TPdfStream(objectMgr) {
  Attributes().AddItem("Type", new TPdfName("XObject"));
}

// Type XObject from TPdfXObject plus this Subtype Image is exactly what TPdfDoc::AddImage checks
// for.
TPdfImage::TPdfImage(TPdfXref* objectMgr) : TPdfXObject(objectMgr) {
  Attributes().AddItem("Subtype", new TPdfName("Image"));
}

}  // namespace ll::pdf
