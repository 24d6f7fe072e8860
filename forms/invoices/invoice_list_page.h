// TInvoiceListPage: the Invoices page of the main window. Lists the open invoices or all
// quotations (the review query, reloaded by "Refresh" and by the navigation bar), leads to the
// editor for review or a new invoice, and shows the view window.
//
// Accelerators: the main menu holds Alt+F, C, I, N, A, O and H, so this page's controls use
// other letters: "Open Invoice&s", "All &Quotes", "R&efresh", "&Review", "Add Ne&w", "&View All".
#pragma once

#include "forms/common/main_page.h"

class QPushButton;
class QRadioButton;

namespace ll {

class TDataModule1;
class TDBGrid;
class TDBNavigator;
class TfrmInvoices;
class TfrmView;

inline constexpr const char* kNoInvoiceToReviewMessage =
    "No invoice is selected or there are no open invoices for review.";

class TInvoiceListPage : public TMainPage {
  Q_OBJECT
 public:
  TInvoiceListPage(TDataModule1& dm, TfrmInvoices& editor, TfrmView& view,
                   QWidget* parent = nullptr);

  // The navigation bar shows the page: the list is reloaded.
  void PrepareForNavigation() override { btnRefreshInvoiceListClick(); }

  void btnRefreshInvoiceListClick();
  void btnReviewInvoiceClick();
  void btnAddInvoiceClick();
  void View1Click();

  QRadioButton* rbOpenInvoices() const { return open_; }
  QRadioButton* rbAllQuotes() const { return quotes_; }
  TDBGrid* grid() const { return grid_; }

 private:
  TDataModule1& dm_;
  TfrmInvoices& editor_;
  TfrmView& view_;
  QRadioButton* open_;
  QRadioButton* quotes_;
  TDBGrid* grid_;
  TDBNavigator* navigator_;
};

}  // namespace ll
