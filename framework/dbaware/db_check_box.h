// TDBCheckBox: a data-aware check box. On a Boolean field it shows the value (null unchecked);
// on another field it is checked when the field's text equals ValueChecked (case-insensitive).
// A click puts the record in edit state and writes the new value at once; a record that cannot
// be edited keeps the box as it was.
#pragma once

#include <QCheckBox>

#include "framework/dbaware/db_field_binding.h"

namespace ll {

class TDBCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);
  ~TDBCheckBox() override;

  TDataSource* DataSource() const { return binding_.DataSource(); }
  void SetDataSource(TDataSource* source) { binding_.SetDataSource(source); }
  const std::string& DataField() const { return binding_.DataField(); }
  void SetDataField(const std::string& name) { binding_.SetDataField(name); }
  TField* Field() const { return binding_.Field(); }
  // Texts stored for the two states on non-Boolean fields (default "True" / "False").
  void SetValues(const QString& checked, const QString& unchecked) {
    valueChecked_ = checked;
    valueUnchecked_ = unchecked;
    Load();
  }

 protected:
  void nextCheckState() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  TDBFieldBinding binding_;
  QString valueChecked_ = QStringLiteral("True");
  QString valueUnchecked_ = QStringLiteral("False");
};

}  // namespace ll
