/*
 * Implements the field object for one column of a dataset. Every value read or write goes through
 * the attached dataset, and a detached field raises a database error before touching it. Writes
 * pass through Coerce, so the stored variant matches the field's type and size. SetAsString parses
 * text by type before that step. Display and edit text come from FormatText unless the OnGetText
 * or OnSetText handlers take over, and CreateField picks the subclass for a type.
 */
#include "framework/db/field.h"

#include <algorithm>
#include <cctype>

#include "framework/core/exceptions_convert.h"
#include "framework/core/format_settings.h"
#include "framework/db/dataset.h"

namespace ll {

TField::TField(TComponent* owner, TFieldType type) : TComponent(owner), dataType_(type) {}

TField::~TField() {
  // Takes the field out of its dataset's field list, so the dataset no longer reaches it through
  // that list.
  if (dataSet_) dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Both sides are checked: moving a field away from an open dataset is refused just as moving it
  // into one is. The error names whichever dataset is involved, the new one first.
  if ((dataSet && dataSet->Active()) || (dataSet_ && dataSet_->Active()))
    DatabaseError("Cannot perform this operation on an open dataset", dataSet ? dataSet : dataSet_);
  // Any attachment change means the field is no longer as its dataset last set it up.
  asMade_ = false;
  // Detaching from the old dataset comes before attaching to the new one, so the field is never
  // listed in both.
  if (dataSet_) dataSet_->RemoveField(this);
  if (dataSet) dataSet->AddField(this);
}

void TField::SetFieldKind(TFieldKind kind) {
  fieldKind_ = kind;
  asMade_ = false;
  // Sets the kind directly and then tells the dataset, which may need to rebuild its calculated or
  // lookup handling.
  if (dataSet_) dataSet_->FieldKindChanged();
}

int TField::Index() const {
  // Found by a linear scan of the dataset's fields. Returns -1 both when detached and when the
  // dataset does not list this field.
  if (!dataSet_) return -1;
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    if (dataSet_->Fields(i) == this) return i;
  return -1;
}

int TField::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  // A string field with no set width shows its Size characters, or 20 when Size is 0. For example,
  // Size 30 gives 30, and an integer field gives 10.
  if (IsRecordStringType(dataType_)) return size_ > 0 ? size_ : 20;
  return 10;
}

static void NeedDataSet(const TField* f) {
  // Raised before any dataset member is dereferenced, so every value accessor that calls this
  // fails with a message naming the field.
  if (!f->DataSet()) DatabaseError("Field '" + f->FieldName() + "' has no dataset");
}

// Empty counts as null too. Like Value, this needs an attached dataset.
bool TField::IsNull() const { return Value().IsNullOrEmpty(); }

TVariant TField::Value() const {
  NeedDataSet(this);
  return dataSet_->GetFieldValue(*this);
}

TVariant TField::OldValue() const {
  NeedDataSet(this);
  return dataSet_->GetOldFieldValue(*this);
}

void TField::SetValue(const TVariant& value) {
  NeedDataSet(this);
  // The value is converted and checked before it reaches the dataset, so a conversion error leaves
  // the record untouched.
  dataSet_->SetFieldValue(*this, Coerce(value));
}

TVariant TField::Coerce(const TVariant& v) const {
  // Null and empty both become Null, whatever the field's type.
  if (v.IsNullOrEmpty()) return TVariant::Null();
  switch (dataType_) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
      std::string s = v.AsString();
      // Cut to Size. For example, Size 5 and "Hello world" store "Hello". A Size of 0 means no
      // cut.
      if (size_ > 0 && static_cast<int>(s.size()) > size_) s.resize(size_);
      return TVariant(s);
    }
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      return TVariant(v.AsString());
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
      int64_t i = v.AsInteger();
      // For example, 40000 fits ftWord but not ftSmallint, and -1 fits neither ftWord nor, once
      // narrowed, anything but the signed kinds.
      bool ok = dataType_ == TFieldType::ftSmallint ? (i >= -32768 && i <= 32767)
                : dataType_ == TFieldType::ftWord   ? (i >= 0 && i <= 65535)
                                                    : (i >= INT32_MIN && i <= INT32_MAX);
      if (!ok)
        throw EConvertError(std::to_string(i) + " is not a valid value for field '" + fieldName_ +
                            "'");
      return TVariant(static_cast<int>(i));
    }
    case TFieldType::ftLargeint:
      return TVariant(v.AsInteger());
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
      return TVariant(v.AsFloat());
    case TFieldType::ftCurrency:
      return TVariant(v.AsCurrency());
    case TFieldType::ftBoolean:
      return TVariant(v.AsBoolean());
    case TFieldType::ftDate:
      // Only the date part is kept, so a value carrying a time of day is stored as that day alone.
      return TVariant::FromDateTime(DateOf(v.AsDateTime()));
    case TFieldType::ftTime:
      return TVariant::FromDateTime(TimeOf(v.AsDateTime()));
    case TFieldType::ftDateTime:
      return TVariant::FromDateTime(v.AsDateTime());
    default:
      // Types not listed above are stored unchanged.
      return v;
  }
}

std::string TField::AsString() const {
  TVariant v = Value();
  if (v.IsNullOrEmpty()) return "";
  switch (dataType_) {
    case TFieldType::ftBoolean: return v.AsBoolean() ? "True" : "False";
    case TFieldType::ftDate: return DateToStr(v.AsDateTime());
    case TFieldType::ftTime: return TimeToStr(v.AsDateTime());
    case TFieldType::ftDateTime: return DateTimeToStr(v.AsDateTime());
    case TFieldType::ftCurrency: return v.AsCurrency().ToString();
    default: return v.AsString();
  }
}

void TField::SetAsString(std::string_view text) {
  // Text and binary kinds store the text exactly as given, with no trimming, and an empty text
  // stores an empty string rather than null.
  if (IsRecordStringType(dataType_) || IsBlobStoredType(dataType_) || dataType_ == TFieldType::ftBytes) {
    SetValue(TVariant(std::string(text)));
    return;
  }
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) {
    Clear();
    return;
  }
  std::string s(t);
  switch (dataType_) {
    case TFieldType::ftBoolean:
      // Accepts true, t and yes in any letter case, or "1". The false side mirrors this with
      // false, f, no and "0".
      if (SameText(s, "true") || SameText(s, "t") || SameText(s, "yes") || s == "1")
        SetValue(TVariant(true));
      else if (SameText(s, "false") || SameText(s, "f") || SameText(s, "no") || s == "0")
        SetValue(TVariant(false));
      else
        throw EConvertError("'" + s + "' is not a valid boolean value for field '" + fieldName_ +
                            "'");
      return;
    case TFieldType::ftDate:
      SetValue(TVariant::FromDateTime(StrToDate(s)));
      return;
    case TFieldType::ftTime: {
      TDateTime t2;
      if (!TryStrToTime(s, t2)) throw EConvertError("'" + s + "' is not a valid time");
      SetValue(TVariant::FromDateTime(t2));
      return;
    }
    case TFieldType::ftDateTime:
      SetValue(TVariant::FromDateTime(StrToDateTime(s)));
      return;
    case TFieldType::ftCurrency:
      SetValue(TVariant(Currency::Parse(s)));
      return;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
      SetValue(TVariant(StrToFloat(s)));
      return;
    default:
      // Integer kinds fall through to the default branch and are parsed as integers. Coerce then
      // range-checks them for the field's width.
      if (IsIntegerType(dataType_)) {
        SetValue(TVariant(StrToInt(s)));
        return;
      }
      SetValue(TVariant(s));
  }
}

int32_t TField::AsInteger() const { return static_cast<int32_t>(Value().AsInteger()); }
int64_t TField::AsLargeInt() const { return Value().AsInteger(); }
double TField::AsFloat() const { return Value().AsFloat(); }
Currency TField::AsCurrency() const { return Value().AsCurrency(); }
bool TField::AsBoolean() const { return Value().AsBoolean(); }
TDateTime TField::AsDateTime() const { return Value().AsDateTime(); }

std::string TField::FormatText(bool display) const {
  TVariant v = Value();
  if (v.IsNullOrEmpty()) return "";
  // Picks the display pattern for DisplayText and the edit pattern for Text.
  const std::string& pattern = display ? displayFormat_ : editFormat_;
  if (IsDateTimeType(dataType_)) {
    // Edit text for date and time kinds ignores both patterns and uses the plain string form.
    if (!display) return AsString();
    if (!pattern.empty()) return FormatDateTime(pattern, v.AsDateTime());
    return AsString();
  }
  if (IsFloatType(dataType_) || IsIntegerType(dataType_)) {
    const std::string& numPattern = pattern.empty() && !display ? displayFormat_ : pattern;
    if (!numPattern.empty() && display) return FormatFloat(numPattern, v.AsFloat());
    if (!pattern.empty()) return FormatFloat(pattern, v.AsFloat());
    // A currency field with no pattern is shown in the currency format only for display. Its edit
    // text is the plain string.
    if (dataType_ == TFieldType::ftCurrency && display) return FormatCurrencyText(v.AsFloat());
    return AsString();
  }
  return AsString();
}

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string text;
    // When a handler is set, it alone supplies the text. It starts empty, so a handler that leaves
    // it unset shows "". The const_cast is needed because the handler takes a non-const field.
    OnGetText(const_cast<TField*>(this), text, true);
    return text;
  }
  return FormatText(true);
}

std::string TField::Text() const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField*>(this), text, false);
    return text;
  }
  return FormatText(false);
}

void TField::SetText(std::string_view text) {
  if (OnSetText) {
    // The handler replaces parsing entirely: SetAsString is not called, and the handler decides
    // what gets stored.
    OnSetText(this, std::string(text));
    return;
  }
  SetAsString(text);
}

bool TField::IsValidChar(char c) const {
  // A per-keystroke filter. Integer kinds accept digits and signs only, float kinds add the
  // exponent letters and the process-wide decimal separator, and other kinds accept any character.
  if (IsIntegerType(dataType_)) return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+';
  if (IsFloatType(dataType_))
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == 'e' ||
           c == 'E' || c == Formats().DecimalSeparator;
  return true;
}

namespace {
// The size a field made by CreateField starts with: the given one for strings and bytes and for
// any positive size, the class's own (0) for the rest.
int NewFieldSize(TFieldType type, int size) {
  return size > 0 || IsRecordStringType(type) || type == TFieldType::ftBytes ? size : 0;
}
}  // namespace

void TField::ResetAsNew(int size) {
  // The names are left to the caller, who sets them next.
  Tag = 0;
  // The kind is assigned directly rather than through SetFieldKind, so the dataset is not
  // notified.
  fieldKind_ = fkData;
  // Uses the same rule as CreateField, so a reused field ends with the size a fresh one would get.
  size_ = NewFieldSize(dataType_, size);
  required_ = false;
  readOnly_ = false;
  visible_ = true;
  displayWidth_ = 0;
  displayLabel_.clear();
  displayFormat_.clear();
  editFormat_.clear();
  fieldNo_ = 0;
  defaultField_ = false;
  lookupDataSet_ = nullptr;
  keyFields_.clear();
  lookupKeyFields_.clear();
  lookupResultField_.clear();
  // Each handler is dropped, so code attached to the field at an earlier open does not run after
  // reuse.
  if (OnChange) OnChange = nullptr;
  if (OnValidate) OnValidate = nullptr;
  if (OnGetText) OnGetText = nullptr;
  if (OnSetText) OnSetText = nullptr;
}

TField* CreateField(TComponent* owner, TFieldType type, int size) {
  TField* f;
  switch (type) {
    case TFieldType::ftString: f = new TStringField(owner); break;
    case TFieldType::ftWideString: f = new TWideStringField(owner); break;
    case TFieldType::ftSmallint: f = new TSmallintField(owner); break;
    case TFieldType::ftInteger: f = new TIntegerField(owner); break;
    case TFieldType::ftWord: f = new TWordField(owner); break;
    case TFieldType::ftAutoInc: f = new TAutoIncField(owner); break;
    case TFieldType::ftLargeint: f = new TLargeintField(owner); break;
    case TFieldType::ftFloat: f = new TFloatField(owner); break;
    case TFieldType::ftCurrency: f = new TCurrencyField(owner); break;
    case TFieldType::ftBCD: f = new TBCDField(owner); break;
    case TFieldType::ftBoolean: f = new TBooleanField(owner); break;
    case TFieldType::ftDate: f = new TDateField(owner); break;
    case TFieldType::ftTime: f = new TTimeField(owner); break;
    case TFieldType::ftDateTime: f = new TDateTimeField(owner); break;
    case TFieldType::ftBytes: f = new TBytesField(owner); break;
    case TFieldType::ftBlob: f = new TBlobField(owner); break;
    case TFieldType::ftMemo: f = new TMemoField(owner); break;
    case TFieldType::ftGraphic: f = new TGraphicField(owner); break;
    case TFieldType::ftFmtMemo: f = new TFmtMemoField(owner); break;
    // Types without a subclass of their own get a plain TField of that type.
    default: f = new TField(owner, type); break;
  }
  // Overrides the subclass's default size for strings and bytes even when size is 0. For example,
  // CreateField(o, ftString) yields Size 0, where a directly constructed TStringField has 20.
  // Other kinds keep their class default unless a positive size is given.
  if (size > 0 || IsRecordStringType(type) || type == TFieldType::ftBytes)
    f->SetSize(NewFieldSize(type, size));
  return f;
}

}  // namespace ll
