/*
 * Builds a row of tool buttons, one per navigation enum value, and keeps their enabled state in
 * step with the linked dataset. Every link notification (active, editing, dataset change, scroll)
 * recomputes all buttons. A click, or a direct BtnClick call, runs the matching dataset operation
 * only when its button is enabled, hands any exception to ShowException, and then recomputes the
 * buttons.
 */
#include "framework/dbaware/db_navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <exception>

#include "framework/dialogs/dialog_service.h"

namespace ll {

class TDBNavigator::Link : public TDataLink {
 public:
  explicit Link(TDBNavigator* nav) : nav_(nav) {}

 protected:
  void ActiveChanged() override { nav_->UpdateButtons(); }
  void EditingChanged() override { nav_->UpdateButtons(); }
  void DataSetChanged() override { nav_->UpdateButtons(); }
  void DataSetScrolled(int) override { nav_->UpdateButtons(); }

 private:
  TDBNavigator* nav_;
};

namespace {

// Entries of kButtons are indexed by TNavigateBtn, because the constructor casts the loop index to
// that enum, so their order must follow the enum.
struct ButtonInfo {
  const char* name;
  const char* glyph;
  const char* hint;
};

// Glyphs are text, so they scale with the font at every screen scaling.
constexpr ButtonInfo kButtons[kNavigateButtonCount] = {
    {"nbFirst", "|\u25C0", "First record"},   {"nbPrior", "\u25C0", "Prior record"},
    {"nbNext", "\u25B6", "Next record"},     {"nbLast", "\u25B6|", "Last record"},
    {"nbInsert", "+", "Insert record"},      {"nbDelete", "\u2212", "Delete record"},
    {"nbEdit", "\u25B2", "Edit record"},     {"nbPost", "\u2714", "Post edit"},
    {"nbCancel", "\u2716", "Cancel edit"},   {"nbRefresh", "\u21BB", "Refresh data"},
};

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent), link_(std::make_unique<Link>(this)) {
  setObjectName(QStringLiteral("DBNavigator"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(kButtons[i].name));
    b->setText(QString::fromUtf8(kButtons[i].glyph));
    b->setToolTip(QString::fromLatin1(kButtons[i].hint));
    b->setAccessibleName(QString::fromLatin1(kButtons[i].hint));
    // Buttons take no focus, so a click leaves keyboard focus on the widget being edited.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
    layout->addWidget(b);
    buttons_[i] = b;
  }
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() { link_->SetDataSource(nullptr); }

TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavigateButtons buttons) {
  visible_ = buttons;
  // Bit i of the mask shows button i; for example, kMoveButtons (bits 0 to 3) shows only first,
  // prior, next and last.
  for (int i = 0; i < kNavigateButtonCount; ++i) buttons_[i]->setVisible(visible_ & (1u << i));
}

void TDBNavigator::UpdateButtons() {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  bool active = ds != nullptr;
  bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
  bool canModify = active && ds->CanModify() && !link_->ReadOnly();
  // An inactive dataset counts as empty, so Delete is off; Insert depends only on canModify and
  // stays on for an empty dataset.
  bool empty = !active || ds->IsEmpty();
  // At the first record Bof is true, so First and Prior are off; Eof likewise turns off Next and
  // Last at the end.
  bool upEnable = active && !ds->Bof() && !empty;
  bool downEnable = active && !ds->Eof() && !empty;
  buttons_[nbFirst]->setEnabled(upEnable);
  buttons_[nbPrior]->setEnabled(upEnable);
  buttons_[nbNext]->setEnabled(downEnable);
  buttons_[nbLast]->setEnabled(downEnable);
  buttons_[nbInsert]->setEnabled(canModify);
  buttons_[nbDelete]->setEnabled(canModify && !empty);
  buttons_[nbEdit]->setEnabled(canModify && !editing);
  buttons_[nbPost]->setEnabled(canModify && editing);
  buttons_[nbCancel]->setEnabled(canModify && editing);
  buttons_[nbRefresh]->setEnabled(active);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  // The enabled check makes a programmatic call obey the same rules as a click.
  if (!ds || !buttons_[button]->isEnabled()) return;
  try {
    switch (button) {
      case nbFirst: ds->First(); break;
      case nbPrior: ds->Prior(); break;
      case nbNext: ds->Next(); break;
      case nbLast: ds->Last(); break;
      case nbInsert: ds->Insert(); break;
      case nbDelete:
        // The console dialog service answers an OK/Cancel question with Cancel, so nothing is
        // deleted there unless confirmation is turned off.
        if (!confirmDelete_ ||
            Dialogs().Confirm(QStringLiteral("Delete record?"), mbOKCancel) == mrOk)
          ds->Delete();
        break;
      case nbEdit: ds->Edit(); break;
      case nbPost: ds->Post(); break;
      case nbCancel: ds->Cancel(); break;
      case nbRefresh: ds->Refresh(); break;
    }
  } catch (...) {
    ShowException(std::current_exception());
  }
  // Buttons are recomputed whether the operation succeeded or threw.
  UpdateButtons();
}

}  // namespace ll
