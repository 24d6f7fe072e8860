// Every property of a field as one text, for comparing a field with a new one in tests.
#pragma once

#include <string>

#include "framework/db/field.h"

namespace ll::testing {

// Every property a default field starts with, as text (names, kind, size, flags, formats,
// binding, lookup settings, tag, which events are set, owned components).
inline std::string Properties(const TField& f) {
  std::string s = f.Name() + "|" + f.FieldName() + "|" + std::to_string(int(f.DataType())) + "|" +
                  std::to_string(int(f.FieldKind())) + "|" + std::to_string(f.Size()) + "|" +
                  std::to_string(f.Required()) + std::to_string(f.ReadOnly()) +
                  std::to_string(f.Visible()) + "|" + std::to_string(f.DisplayWidth()) + "|" +
                  f.DisplayLabel() + "|" + f.DisplayFormat() + "|" + f.EditFormat() + "|" +
                  std::to_string(f.FieldNo()) + "|" + f.KeyFields() + "|" + f.LookupKeyFields() +
                  "|" + f.LookupResultField() + "|" + std::to_string(f.Tag) + "|" +
                  std::to_string(f.LookupDataSet() != nullptr) + std::to_string(bool(f.OnChange)) +
                  std::to_string(bool(f.OnValidate)) + std::to_string(bool(f.OnGetText)) +
                  std::to_string(bool(f.OnSetText)) + "|" + std::to_string(f.ComponentCount());
  return s;
}

}  // namespace ll::testing
