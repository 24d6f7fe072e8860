// TDBListCombo: an editable drop-down bound to a text field, whose list is only a choice of
// texts: the field takes whatever is typed or chosen. The invoice editor's "Billing Period" and
// note lists use it; their items are kept between runs by the editor.
#pragma once

#include <QComboBox>

#include "framework/dbaware/db_field_binding.h"

namespace ll {

class TDBListCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBListCombo(QWidget* parent = nullptr);
  ~TDBListCombo() override;
  void SetDataSource(TDataSource* source) { binding_.SetDataSource(source); }
  void SetDataField(const std::string& name) { binding_.SetDataField(name); }
  TField* Field() const { return binding_.Field(); }
  // The list's items, one per line.
  QStringList Items() const;
  void SetItems(const QStringList& items);
  // "Add To List": the current text joins the list's end unless the list has it already.
  void AddCurrentText();
  // "Remove From List": the item equal to the current text goes; otherwise nothing happens.
  void RemoveCurrentText();

 private:
  void Load();
  void TextChanged(const QString& text);
  TDBFieldBinding binding_;
  bool loading_ = false;
};

}  // namespace ll
