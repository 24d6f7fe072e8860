// One page of the main window's page control. The main window builds each page with the data
// module and the services it uses, shows it, and before showing it through the navigation bar
// calls PrepareForNavigation (the menu shows pages without it). A failure there is swallowed by
// the main window: the page then stays as it was.
#pragma once

#include <QWidget>

namespace ll {

class TMainPage : public QWidget {
 public:
  using QWidget::QWidget;
  // The preparation the navigation bar runs before it shows this page.
  virtual void PrepareForNavigation() {}
};

}  // namespace ll
