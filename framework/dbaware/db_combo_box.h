// Data-aware drop-down lists.
//
// TDBComboBox: a fixed list of texts; choosing one writes it into the field (or, with Values
// set, the value at the same position). The field's value picks the item shown; a value not in
// the list shows no item.
//
// TDBLookupComboBox: the list is a column (ListField) of another dataset (ListSource), read
// without copying through a grid model; choosing a row moves that dataset to it and writes its
// KeyField into the bound field. Showing a record locates the list dataset on the key, so the
// list dataset's current record follows the bound field as well.
//
// Both put the record in edit state on the user's choice; Esc cancels the record's pending edit.
#pragma once

#include <QComboBox>
#include <QStringList>

#include "framework/dbaware/db_field_binding.h"

namespace ll {

class TDBGridModel;

class TDBComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBComboBox(QWidget* parent = nullptr);
  ~TDBComboBox() override;

  TDataSource* DataSource() const { return binding_.DataSource(); }
  void SetDataSource(TDataSource* source) { binding_.SetDataSource(source); }
  const std::string& DataField() const { return binding_.DataField(); }
  void SetDataField(const std::string& name) { binding_.SetDataField(name); }
  TField* Field() const { return binding_.Field(); }
  void SetItems(const QStringList& items);
  // Stored values, one per item; empty: the item texts are stored.
  void SetValues(const QStringList& values);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void Choose(int index);
  TDBFieldBinding binding_;
  QStringList values_;
  bool loading_ = false;
};

class TDBLookupComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  ~TDBLookupComboBox() override;

  TDataSource* DataSource() const { return binding_.DataSource(); }
  void SetDataSource(TDataSource* source) { binding_.SetDataSource(source); }
  const std::string& DataField() const { return binding_.DataField(); }
  void SetDataField(const std::string& name) { binding_.SetDataField(name); }
  TField* Field() const { return binding_.Field(); }

  TDataSource* ListSource() const;
  void SetListSource(TDataSource* source);
  const std::string& KeyField() const { return keyField_; }
  void SetKeyField(const std::string& name) { keyField_ = name; Load(); }
  const std::string& ListField() const { return listField_; }
  void SetListField(const std::string& name);
  TDBGridModel* ListModel() const { return listModel_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void Choose(int row);
  TDBFieldBinding binding_;
  TDBGridModel* listModel_;
  std::string keyField_;
  std::string listField_;
  bool loading_ = false;
};

}  // namespace ll
