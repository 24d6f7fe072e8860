// TDBMemo: a multi-line data-aware edit for memo and string fields. It follows the record as
// TDBEdit does: the first change puts the record in edit state, the text is written when the
// memo is left or the record is posted, Esc cancels the record's pending edit.
#pragma once

#include <QPlainTextEdit>

#include "framework/dbaware/db_field_binding.h"

namespace ll {

class TDBMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  ~TDBMemo() override;

  TDataSource* DataSource() const { return binding_.DataSource(); }
  void SetDataSource(TDataSource* source) { binding_.SetDataSource(source); }
  const std::string& DataField() const { return binding_.DataField(); }
  void SetDataField(const std::string& name) { binding_.SetDataField(name); }
  TField* Field() const { return binding_.Field(); }
  bool Commit() { return binding_.Commit(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void Load();
  TDBFieldBinding binding_;
  bool loading_ = false;
};

}  // namespace ll
