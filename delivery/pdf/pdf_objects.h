// The in-memory PDF object graph.
//
// Every object is direct (written in place), indirect (registered in a cross-reference table,
// which owns it, and written as "N 0 R" wherever it is used) or virtual (a stand-in that refers to
// an indirect object by number). Containers own what they hold. Placing an indirect object into an
// array or dictionary stores a new virtual object with its number instead, so the object stays
// owned by its cross-reference entry alone; placing a direct object hands it over to the container.
// Containers take raw pointers to new objects (`dict->AddItem("Type", new TPdfName("Page"))`).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/pdf/pdf_output_stream.h"

namespace ll::pdf {

class TPdfXref;

enum class TPdfObjectType { otDirectObject, otIndirectObject, otVirtualObject };

class TPdfObject {
 public:
  TPdfObject() = default;
  virtual ~TPdfObject() = default;
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;

  TPdfObjectType ObjectType() const { return objectType_; }
  int32_t ObjectNumber() const { return objectNumber_; }
  int32_t GenerationNumber() const { return generationNumber_; }
  bool IsDirect() const { return objectType_ == TPdfObjectType::otDirectObject; }
  // Called by the cross-reference table when it takes the object over.
  void SetObjectNumber(int32_t number);

  // Writes the object as it appears inside another one: a reference ("3 0 R") for indirect and
  // virtual objects, the value otherwise.
  void WriteToStream(std::string& out) const;
  // Writes the value itself.
  virtual void WriteValueToStream(std::string& out) const = 0;

 protected:
  TPdfObjectType objectType_ = TPdfObjectType::otDirectObject;
  int32_t objectNumber_ = -1;
  int32_t generationNumber_ = 0;
};

class TPdfNull : public TPdfObject {
 public:
  void WriteValueToStream(std::string& out) const override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool value) : value_(value) {}
  bool Value() const { return value_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  bool value_;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(int32_t value) : value_(value) {}
  int32_t Value() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }
  void WriteValueToStream(std::string& out) const override;

 private:
  int32_t value_;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double value) : value_(value) {}
  double Value() const { return value_; }
  void SetValue(double value) { value_ = value; }
  void WriteValueToStream(std::string& out) const override;

 private:
  double value_;
};

// An 8-bit text string.
class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(std::string value) : value_(std::move(value)) {}
  const std::string& Value() const { return value_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  std::string value_;
};

// A name, held without its slash.
class TPdfName : public TPdfObject {
 public:
  explicit TPdfName(std::string value) : value_(std::move(value)) {}
  const std::string& Value() const { return value_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  std::string value_;
};

// Bytes written verbatim (the hexadecimal palette of indexed images).
class TPdfBinary : public TPdfObject {
 public:
  explicit TPdfBinary(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  std::string& Bytes() { return bytes_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  std::string bytes_;
};

// A reference to an indirect object by number. Only the numbered constructor makes one; the plain
// one fails with "virtualObject must be create by CreateVirtual method.".
class TPdfVirtualObject : public TPdfObject {
 public:
  TPdfVirtualObject();
  explicit TPdfVirtualObject(int32_t objectNumber);
  void WriteValueToStream(std::string& out) const override;
};

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfXref* objectMgr = nullptr) : objectMgr_(objectMgr) {}
  // One TPdfNumber per value.
  static TPdfArray* CreateNumArray(TPdfXref* objectMgr, const std::vector<int32_t>& values);

  // See the ownership rules above. Adding the same direct instance twice changes nothing.
  void AddItem(TPdfObject* item);
  // An object made for this array, which no array holds yet: added without looking for it
  // among the elements (long arrays, such as a font's widths, are filled in linear time).
  void AddNewItem(TPdfObject* item);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The element, with a reference resolved through the table (nullptr without a table).
  TPdfObject* Items(int index) const;
  TPdfObject* RawItem(int index) const { return items_[static_cast<size_t>(index)].get(); }
  // Removes the elements that are names equal to `name`.
  void RemoveName(std::string_view name);
  TPdfXref* ObjectMgr() const { return objectMgr_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  TPdfXref* objectMgr_;
  std::vector<std::unique_ptr<TPdfObject>> items_;
};

class TPdfDictionaryElement {
 public:
  // Fails with "internal error. wrong object." without a value.
  TPdfDictionaryElement(std::string key, TPdfObject* value, bool isInternal);
  const TPdfName& Key() const { return key_; }
  TPdfObject* Value() const { return value_.get(); }
  bool IsInternal() const { return isInternal_; }

 private:
  TPdfName key_;
  std::unique_ptr<TPdfObject> value_;
  bool isInternal_;
};

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfXref* objectMgr = nullptr) : objectMgr_(objectMgr) {}

  // Removes any element with the key, then appends the new one: keys are written in the order in
  // which they were last set. Internal elements are never written.
  void AddItem(std::string_view key, TPdfObject* value);
  void AddInternalItem(std::string_view key, TPdfObject* value);
  void RemoveItem(std::string_view key);

  // Typed look-ups; nullptr when the key is absent or holds another type. References resolve
  // through the table.
  TPdfObject* ValueByName(std::string_view key) const;
  TPdfNumber* PdfNumberByName(std::string_view key) const;
  TPdfReal* PdfRealByName(std::string_view key) const;
  TPdfText* PdfTextByName(std::string_view key) const;
  TPdfName* PdfNameByName(std::string_view key) const;
  TPdfArray* PdfArrayByName(std::string_view key) const;
  TPdfDictionary* PdfDictionaryByName(std::string_view key) const;

  int ItemCount() const { return static_cast<int>(elements_.size()); }
  const TPdfDictionaryElement& Items(int index) const { return *elements_[static_cast<size_t>(index)]; }
  TPdfXref* ObjectMgr() const { return objectMgr_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  void Put(std::string_view key, TPdfObject* value, bool isInternal);

  TPdfXref* objectMgr_;
  std::vector<std::unique_ptr<TPdfDictionaryElement>> elements_;
};

// A dictionary (created with Length 0 and an empty Filter array) and a byte buffer. Streams are
// never compressed: writing removes a FlateDecode filter entry and sets Length to the buffer size.
class TPdfStream : public TPdfObject {
 public:
  explicit TPdfStream(TPdfXref* objectMgr = nullptr);
  TPdfDictionary& Attributes() { return attributes_; }
  const TPdfDictionary& Attributes() const { return attributes_; }
  std::string& Data() { return data_; }
  const std::string& Data() const { return data_; }
  void WriteValueToStream(std::string& out) const override;

 private:
  // Writing refreshes Length and Filter, which are part of the written value.
  mutable TPdfDictionary attributes_;
  std::string data_;
};

// A stream whose dictionary says Type XObject.
class TPdfXObject : public TPdfStream {
 public:
  explicit TPdfXObject(TPdfXref* objectMgr = nullptr);
};

// An image XObject (Subtype Image).
class TPdfImage : public TPdfXObject {
 public:
  explicit TPdfImage(TPdfXref* objectMgr = nullptr);
};

}  // namespace ll::pdf
