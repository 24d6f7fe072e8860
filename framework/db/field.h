// Field objects: the named access to one column of a dataset's current record.
//
// A field belongs to one dataset. Data fields read and write the dataset's current record (its
// edit buffer while editing); calculated and lookup fields hold values computed for the current
// record each time it is read. A data module names its field objects after the dataset and the
// field (`tblInvoiceTotal`) and attaches them with SetDataSet before the dataset opens; a dataset
// opened without field objects makes one per field definition itself and frees them on close.
//
// Writing a value needs the dataset in edit or insert state (or the field calculated while the
// dataset computes its calculated fields); it raises EDatabaseError otherwise.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/core/currency.h"
#include "framework/core/date_time.h"
#include "framework/db/component.h"
#include "framework/core/field_type.h"
#include "framework/db/variant.h"

namespace ll {

class TDataSet;
class TField;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

using TFieldNotifyEvent = std::function<void(TField* sender)>;
using TFieldGetTextEvent = std::function<void(TField* sender, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const std::string& text)>;

class TField : public TComponent {
 public:
  TField(TComponent* owner, TFieldType type);
  ~TField() override;

  void SetName(const std::string& name) override {
    TComponent::SetName(name);
    asMade_ = false;
  }

  TDataSet* DataSet() const { return dataSet_; }
  // Attaches the field to a closed dataset (detaching it from any other).
  void SetDataSet(TDataSet* dataSet);

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name) { fieldName_ = name; asMade_ = false; }
  TFieldType DataType() const { return dataType_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return fieldKind_ == fkCalculated || fieldKind_ == fkInternalCalc; }
  bool Lookup() const { return fieldKind_ == fkLookup; }
  bool IsBlob() const { return IsBlobStoredType(dataType_); }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; asMade_ = false; }
  bool Required() const { return required_; }
  void SetRequired(bool v) { required_ = v; asMade_ = false; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; asMade_ = false; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; asMade_ = false; }
  int DisplayWidth() const;
  void SetDisplayWidth(int w) { displayWidth_ = w; asMade_ = false; }
  // The caption shown for the field; the field name unless set.
  std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const std::string& s) { displayLabel_ = s; asMade_ = false; }
  // Pattern for DisplayText: a date pattern for date kinds, a number pattern ("0.00", "#,##0.00",
  // "0.##") for numeric kinds.
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const std::string& s) { displayFormat_ = s; asMade_ = false; }
  const std::string& EditFormat() const { return editFormat_; }
  void SetEditFormat(const std::string& s) { editFormat_ = s; asMade_ = false; }
  // 1-based position among the dataset's field definitions; 0 for calculated and lookup fields.
  int FieldNo() const { return fieldNo_; }
  // Position among the dataset's fields.
  int Index() const;

  // Lookup definition: the value is LookupResultField of the LookupDataSet record whose
  // LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* ds) { lookupDataSet_ = ds; asMade_ = false; }
  const std::string& KeyFields() const { return keyFields_; }
  void SetKeyFields(const std::string& s) { keyFields_ = s; asMade_ = false; }
  const std::string& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(const std::string& s) { lookupKeyFields_ = s; asMade_ = false; }
  const std::string& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(const std::string& s) { lookupResultField_ = s; asMade_ = false; }

  // Value access.
  bool IsNull() const;
  TVariant Value() const;
  void SetValue(const TVariant& value);
  void Clear() { SetValue(TVariant::Null()); }
  std::string AsString() const;
  void SetAsString(std::string_view text);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t v) { SetValue(TVariant(static_cast<int>(v))); }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t v) { SetValue(TVariant(v)); }
  double AsFloat() const;
  void SetAsFloat(double v) { SetValue(TVariant(v)); }
  Currency AsCurrency() const;
  void SetAsCurrency(Currency v) { SetValue(TVariant(v)); }
  bool AsBoolean() const;
  void SetAsBoolean(bool v) { SetValue(TVariant(v)); }
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v) { SetValue(TVariant::FromDateTime(v)); }
  // The value before the current edit began (the stored value), null while inserting.
  TVariant OldValue() const;

  // The text shown in a control: DisplayFormat applied, OnGetText honoured.
  std::string DisplayText() const;
  // The text to edit, and its reverse (parses with the process-wide formats; a bad text raises
  // EConvertError, an empty text stores null).
  std::string Text() const;
  void SetText(std::string_view text);
  bool IsValidChar(char c) const;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // Converts a value to this field's kind (strings cut to Size); raises EConvertError.
  TVariant Coerce(const TVariant& value) const;

 private:
  friend class TDataSet;
  std::string FormatText(bool display) const;
  // Puts every property but the two names back as CreateField(owner, DataType(), size) sets
  // them on a new field (a dataset reusing a default field it made at an earlier open; it sets
  // the names itself).
  void ResetAsNew(int size);

  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  TFieldType dataType_;
  TFieldKind fieldKind_ = fkData;
  int size_ = 0;
  bool required_ = false;
  bool readOnly_ = false;
  bool visible_ = true;
  int displayWidth_ = 0;
  std::string displayLabel_;
  std::string displayFormat_;
  std::string editFormat_;
  int fieldNo_ = 0;
  bool defaultField_ = false;  // made by the dataset, freed when it closes
  // A default field as its dataset last set it up: no property set since (the public Tag and
  // events are looked at instead). Its dataset may then take it again for the same definition
  // without setting it up anew.
  bool asMade_ = false;
  TDataSet* lookupDataSet_ = nullptr;
  std::string keyFields_, lookupKeyFields_, lookupResultField_;
};

// One class per field kind, so declarations read as the kind they hold.
#define LL_FIELD_CLASS(Name, Type, DefaultSize)                                        \
  class Name : public TField {                                                         \
   public:                                                                             \
    explicit Name(TComponent* owner = nullptr) : TField(owner, TFieldType::Type) {     \
      SetSize(DefaultSize);                                                            \
    }                                                                                  \
  };
LL_FIELD_CLASS(TStringField, ftString, 20)
LL_FIELD_CLASS(TWideStringField, ftWideString, 20)
LL_FIELD_CLASS(TSmallintField, ftSmallint, 0)
LL_FIELD_CLASS(TIntegerField, ftInteger, 0)
LL_FIELD_CLASS(TWordField, ftWord, 0)
LL_FIELD_CLASS(TAutoIncField, ftAutoInc, 0)
LL_FIELD_CLASS(TLargeintField, ftLargeint, 0)
LL_FIELD_CLASS(TFloatField, ftFloat, 0)
LL_FIELD_CLASS(TCurrencyField, ftCurrency, 0)
LL_FIELD_CLASS(TBCDField, ftBCD, 0)
LL_FIELD_CLASS(TBooleanField, ftBoolean, 0)
LL_FIELD_CLASS(TDateField, ftDate, 0)
LL_FIELD_CLASS(TTimeField, ftTime, 0)
LL_FIELD_CLASS(TDateTimeField, ftDateTime, 0)
LL_FIELD_CLASS(TBytesField, ftBytes, 16)
LL_FIELD_CLASS(TBlobField, ftBlob, 0)
LL_FIELD_CLASS(TMemoField, ftMemo, 0)
LL_FIELD_CLASS(TGraphicField, ftGraphic, 0)
LL_FIELD_CLASS(TFmtMemoField, ftFmtMemo, 0)
#undef LL_FIELD_CLASS

// A new field object of the class for `type` (owned by `owner`).
TField* CreateField(TComponent* owner, TFieldType type, int size = 0);

}  // namespace ll
