// The expression editor: builds an expression for a memo from the report's datasets and their
// fields (offered by name), the report's variables and the engine's functions. A double click
// (or Enter) on an entry puts it into the expression at the cursor; OK returns the expression.
#pragma once

#include <QDialog>

#include "framework/report/report.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace ll::report {

class TfrExpressionEditor : public QDialog {
  Q_OBJECT
 public:
  TfrExpressionEditor(const TfrReport& report, QWidget* parent = nullptr);

  QString Expression() const;
  void SetExpression(const QString& text);
  // Puts the entry "Dataset/Field", "Variables/Name" or "Functions/NAME" into the expression;
  // false when there is no such entry.
  bool InsertEntry(const QString& path);
  // The text to put in a memo: the expression in brackets, or empty when it is empty.
  QString MemoText() const;

 private:
  void Insert(QTreeWidgetItem* item);

  QTreeWidget* tree_ = nullptr;
  QLineEdit* edit_ = nullptr;
};

}  // namespace ll::report
