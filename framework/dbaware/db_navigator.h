// TDBNavigator: a row of record buttons over a data source: first, prior, next, last, insert,
// delete, edit, post, cancel, refresh. Buttons are enabled as the dataset's position and state
// allow (no moving back at the first record, post and cancel only while editing, ...). Delete
// asks "Delete record?" through the dialog service first (unless ConfirmDelete is off). A
// failing operation shows its message through the dialog service.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "framework/db/data_source.h"

class QToolButton;

namespace ll {

enum TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh,
};
inline constexpr int kNavigateButtonCount = nbRefresh + 1;
using TNavigateButtons = unsigned;  // bit (1 << TNavigateBtn) per button shown
inline constexpr TNavigateButtons kAllNavigateButtons = (1u << kNavigateButtonCount) - 1;
inline constexpr TNavigateButtons kMoveButtons =
    (1u << nbFirst) | (1u << nbPrior) | (1u << nbNext) | (1u << nbLast);

class TDBNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TNavigateButtons VisibleButtons() const { return visible_; }
  void SetVisibleButtons(TNavigateButtons buttons);
  bool ConfirmDelete() const { return confirmDelete_; }
  void SetConfirmDelete(bool v) { confirmDelete_ = v; }

  QToolButton* Button(TNavigateBtn button) const { return buttons_[button]; }
  // Does what the button does (as a click), if it is enabled.
  void BtnClick(TNavigateBtn button);

 private:
  class Link;
  friend class Link;
  void UpdateButtons();

  std::unique_ptr<Link> link_;
  std::array<QToolButton*, kNavigateButtonCount> buttons_{};
  TNavigateButtons visible_ = kAllNavigateButtons;
  bool confirmDelete_ = true;
};

}  // namespace ll
