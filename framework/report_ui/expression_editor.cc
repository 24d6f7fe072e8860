/*
 * Builds the expression dialog's tree from the report: one group per dataset holding its fields, a
 * Variables group with the report's global variables followed by the system variables, and a
 * Functions group from kFunctions. Each leaf stores the text it inserts under kInsertRole.
 * Activating a leaf (double click or Enter) runs Insert, which puts that text at the line edit's
 * cursor. InsertEntry finds a leaf by its group and name text and inserts it the same way.
 * MemoText wraps the trimmed result in brackets for a memo.
 */
#include "framework/report_ui/expression_editor.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ll::report {
namespace {

// Item data role that holds the text a leaf inserts. Group items never set it, so Insert ignores
// them.
constexpr int kInsertRole = Qt::UserRole + 1;

// Each entry's insert text goes into the expression as it stands. The tree lists only the part
// before its '(' as the name, so "FORMATFLOAT('#,##0.00', )" is shown and looked up as
// FORMATFLOAT.
struct FunctionHelp {
  const char* insert;
  const char* help;
};

const FunctionHelp kFunctions[] = {
    {"SUM()", "total of a value over the band's records: SUM([DB_Items.\"Amount\"])"},
    {"COUNT()", "number of records"},
    {"AVG()", "average of a value"},
    {"MIN()", "smallest value"},
    {"MAX()", "largest value"},
    {"IF(, , )", "IF(condition, value when true, value when false)"},
    {"FORMATCURR()", "an amount with two decimals"},
    {"FORMATFLOAT('#,##0.00', )", "a number in a format"},
    {"FORMATDATE('dd/mm/yyyy', )", "a date in a format"},
    {"ROUND()", "a number rounded"},
    {"UPPER()", "text in capitals"},
    {"LOWER()", "text in small letters"},
    {"TRIM()", "text without leading and trailing blanks"},
    {"STR()", "a value as text"},
};

const char* const kSystemVariables[] = {"PAGE#", "TOTALPAGES", "LINE#", "DATE"};

}  // namespace

TfrExpressionEditor::TfrExpressionEditor(const TfrReport& report, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Expression"));
  resize(520, 480);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("entries");
  tree_->setColumnCount(2);
  tree_->setHeaderLabels({tr("Field, variable or function"), tr("Meaning")});
  tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  for (const TfrDataset* d : report.DataSets()) {
    auto* set = new QTreeWidgetItem(tree_, {QString::fromStdString(d->Name())});
    for (const std::string& f : d->FieldNames()) {
      auto* field = new QTreeWidgetItem(set, {QString::fromStdString(f)});
      // A field inserts as the dataset name, a dot and the field name in double quotes.
      field->setData(0, kInsertRole, QString::fromStdString(d->Name() + ".\"" + f + "\""));
    }
  }
  auto* vars = new QTreeWidgetItem(tree_, {tr("Variables")});
  for (const std::string& name : report.GlobalVariableNames()) {
    auto* v = new QTreeWidgetItem(vars, {QString::fromStdString(name)});
    // A variable whose name contains a space is inserted in double quotes. Any other name is
    // inserted as it stands.
    v->setData(0, kInsertRole, QString::fromStdString(name.find(' ') == std::string::npos ? name : "\"" + name + "\""));
  }
  // System variables go into the same Variables group after the report's own, with a fixed meaning
  // text.
  for (const char* name : kSystemVariables) {
    auto* v = new QTreeWidgetItem(vars, {QString::fromLatin1(name), tr("set by the report")});
    v->setData(0, kInsertRole, QString::fromLatin1(name));
  }
  auto* functions = new QTreeWidgetItem(tree_, {tr("Functions")});
  for (const FunctionHelp& f : kFunctions) {
    QString insert = QString::fromLatin1(f.insert);
    auto* item = new QTreeWidgetItem(functions, {insert.left(insert.indexOf('(')), QString::fromLatin1(f.help)});
    item->setData(0, kInsertRole, insert);
  }
  tree_->expandAll();
  edit_ = new QLineEdit(this);
  edit_->setObjectName("expression");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Double-click a field, variable or function to add it:"), this));
  layout->addWidget(tree_);
  layout->addWidget(new QLabel(tr("&Expression:"), this));
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { Insert(item); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TfrExpressionEditor::Expression() const { return edit_->text().trimmed(); }

void TfrExpressionEditor::SetExpression(const QString& text) { edit_->setText(text); }

QString TfrExpressionEditor::MemoText() const {
  QString e = Expression();
  // An expression SUM(x) gives [SUM(x)]. A blank expression gives an empty string rather than
  // "[]".
  return e.isEmpty() ? QString() : "[" + e + "]";
}

void TfrExpressionEditor::Insert(QTreeWidgetItem* item) {
  QString text = item ? item->data(0, kInsertRole).toString() : QString();
  if (text.isEmpty()) return;
  edit_->insert(text);
  // Inside a function's brackets, the cursor waits for its argument.
  int open = text.indexOf('(');
  // insert leaves the cursor after the text, so stepping back by its length and forward past '('
  // lands inside the brackets. For example, inserting "SUM()" (length 5, '(' at 3) at position 0
  // leaves the cursor at 5, and this moves it to 4.
  if (open >= 0) edit_->setCursorPosition(edit_->cursorPosition() - static_cast<int>(text.size()) + open + 1);
  edit_->setFocus();
}

bool TfrExpressionEditor::InsertEntry(const QString& path) {
  // The group is the text before the first '/' and the name is everything after it. Both are
  // compared with the items' shown text, so a function is found by its name before '('. If several
  // groups carry the same text, the first one holding the name wins.
  QString group = path.section('/', 0, 0), name = path.section('/', 1);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree_->topLevelItem(i);
    if (top->text(0) != group) continue;
    for (int j = 0; j < top->childCount(); ++j)
      if (top->child(j)->text(0) == name) {
        tree_->setCurrentItem(top->child(j));
        Insert(top->child(j));
        return true;
      }
  }
  return false;
}

}  // namespace ll::report
