// Query parameters: named values substituted for ":name" markers in SQL text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/field_type.h"
#include "framework/db/variant.h"

namespace ll {

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  TParamType ParamType = ptInput;

  const TVariant& Value() const { return value_; }
  void SetValue(const TVariant& v) { value_ = v; bound_ = true; }
  bool IsNull() const { return value_.IsNullOrEmpty(); }
  // True once a value was assigned (a parameter without one may take a data source's field).
  bool Bound() const { return bound_; }
  void Clear() { value_ = TVariant::Null(); bound_ = false; }
  std::string AsString() const { return value_.AsString(); }
  void SetAsString(const std::string& s) { SetValue(TVariant(s)); DataType = TFieldType::ftString; }
  int32_t AsInteger() const { return static_cast<int32_t>(value_.AsInteger()); }
  void SetAsInteger(int v) { SetValue(TVariant(v)); DataType = TFieldType::ftInteger; }
  double AsFloat() const { return value_.AsFloat(); }
  void SetAsFloat(double v) { SetValue(TVariant(v)); DataType = TFieldType::ftFloat; }
  Currency AsCurrency() const { return value_.AsCurrency(); }
  void SetAsCurrency(Currency v) { SetValue(TVariant(v)); DataType = TFieldType::ftCurrency; }
  bool AsBoolean() const { return value_.AsBoolean(); }
  void SetAsBoolean(bool v) { SetValue(TVariant(v)); DataType = TFieldType::ftBoolean; }
  TDateTime AsDateTime() const { return value_.AsDateTime(); }
  void SetAsDate(TDateTime v) { SetValue(TVariant::FromDateTime(v)); DataType = TFieldType::ftDate; }
  void SetAsDateTime(TDateTime v) {
    SetValue(TVariant::FromDateTime(v));
    DataType = TFieldType::ftDateTime;
  }

 private:
  TVariant value_ = TVariant::Null();
  bool bound_ = false;
};

class TParams {
 public:
  void Clear() { items_.clear(); }
  TParam& Add(const std::string& name);
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int i) { return items_.at(i); }
  const TParam& operator[](int i) const { return items_.at(i); }
  TParam* FindParam(std::string_view name);  // ignoring case; nullptr when absent
  const TParam* FindParam(std::string_view name) const;
  // Raises EDatabaseError "Parameter 'X' not found".
  TParam& ParamByName(std::string_view name);
  // Rebuilds the list from the ":name" markers of `sql` (outside quotes; "::" is a literal
  // colon), keeping the values of parameters that stay.
  void ParseSQL(std::string_view sql);
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<TParam> items_;
};

}  // namespace ll
