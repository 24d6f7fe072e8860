// The cross-reference table and the file's header and trailer.
//
// An object's number is its index in the table. Entry 0 is the free head (type "f", generation
// 65535). The table owns every indirect object through its entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_objects.h"

namespace ll::pdf {

class TPdfXrefEntry {
 public:
  explicit TPdfXrefEntry(TPdfObject* object);  // "n" entry owning object; nullptr for "f"
  char EntryType() const { return entryType_; }
  int64_t ByteOffset() const { return byteOffset_; }
  void SetByteOffset(int64_t offset) { byteOffset_ = offset; }
  int32_t GenerationNumber() const { return generationNumber_; }
  TPdfObject* Value() const { return value_.get(); }
  // The 20-byte table line, CR LF included.
  void AppendLine(std::string& out) const;

 private:
  char entryType_;
  int64_t byteOffset_ = -1;
  int32_t generationNumber_;
  std::unique_ptr<TPdfObject> value_;
};

class TPdfXref {
 public:
  TPdfXref();
  // Registers a direct object under the next number and takes it over. Fails with
  // "AddObject --wrong object type." for an object that is already indirect or virtual.
  void AddObject(TPdfObject* object);
  // The object of a number, or nullptr.
  TPdfObject* GetObject(int32_t objectNumber) const;
  int ItemCount() const { return static_cast<int>(entries_.size()); }
  TPdfXrefEntry& Items(int index) { return *entries_[static_cast<size_t>(index)]; }

 private:
  std::vector<std::unique_ptr<TPdfXrefEntry>> entries_;
};

class TPdfHeader {
 public:
  void WriteToStream(std::string& out) const;
};

class TPdfTrailer {
 public:
  explicit TPdfTrailer(TPdfXref* objectMgr);
  TPdfDictionary& Attributes() { return attributes_; }
  int64_t XrefAddress() const { return xrefAddress_; }
  void SetXrefAddress(int64_t address) { xrefAddress_ = address; }
  // "trailer", the dictionary, "startxref", the offset and "%%EOF".
  void WriteToStream(std::string& out) const;

 private:
  TPdfDictionary attributes_;
  int64_t xrefAddress_ = 0;
};

}  // namespace ll::pdf
