/*
 * Builds the cross-reference table that numbers and owns the document's indirect objects, and
 * writes the file header and trailer. The table starts with the free entry 0, so the first object
 * AddObject registers gets number 1 and each later one the next index. GetObject maps a number
 * back through that same index. Each entry keeps a byte offset, set through SetByteOffset, that
 * AppendLine prints as one fixed-width line.
 */
#include "delivery/pdf/pdf_xref.h"

#include <cstdio>

#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_format.h"

namespace ll::pdf {

TPdfXrefEntry::TPdfXrefEntry(TPdfObject* object)
    : entryType_(object != nullptr ? 'n' : 'f'),
      generationNumber_(object != nullptr ? 0 : kFreeEntryGeneration),
      value_(object) {}

void TPdfXrefEntry::AppendLine(std::string& out) const {
  // Offsets are 10 digits; a negative (never written) offset reads as zeros.
  char line[32];
  const long long offset = byteOffset_ < 0 ? 0 : byteOffset_;
  std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", offset, generationNumber_, entryType_);
  out += line;
}

TPdfXref::TPdfXref() { entries_.push_back(std::make_unique<TPdfXrefEntry>(nullptr)); }

void TPdfXref::AddObject(TPdfObject* object) {
  // Only a direct object may be registered, and a null one is refused too, so no entry gets an
  // object that is already numbered.
  if (object == nullptr || !object->IsDirect()) {
    throw EPdfInvalidOperation("AddObject --wrong object type.");
  }
  // The number is the index the entry is about to take: with entries 0 to 2 present, the object
  // becomes number 3.
  object->SetObjectNumber(static_cast<int32_t>(entries_.size()));
  entries_.push_back(std::make_unique<TPdfXrefEntry>(object));
}

TPdfObject* TPdfXref::GetObject(int32_t objectNumber) const {
  // Number 0 is the free head and holds no object, so it, negative numbers and numbers past the
  // end all give nullptr.
  if (objectNumber <= 0 || static_cast<size_t>(objectNumber) >= entries_.size()) return nullptr;
  return entries_[static_cast<size_t>(objectNumber)]->Value();
}

void TPdfHeader::WriteToStream(std::string& out) const { out += kPdfHeader; }

TPdfTrailer::TPdfTrailer(TPdfXref* objectMgr) : attributes_(objectMgr) {
  attributes_.AddItem("Size", new TPdfNumber(0));
}

void TPdfTrailer::WriteToStream(std::string& out) const {
  out += "trailer\r\n";
  attributes_.WriteValueToStream(out);
  out += "\r\nstartxref\r\n";
  out += std::to_string(xrefAddress_);
  out += "\r\n%%EOF\r\n";
}

}  // namespace ll::pdf
