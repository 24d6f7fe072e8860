/*
 * Builds the pieces shared by the grid-browsing windows. Callers create the band, grid, navigator
 * and close button themselves, then pass them to LayOutGridWindow, which arranges them in one
 * vertical layout.
 */
#include "forms/common/window_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/dbaware/db_navigator.h"

namespace ll {

QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

TDBNavigator* MoveNavigator(QWidget* parent, TDataSource* source) {
  auto* navigator = new TDBNavigator(parent);
  navigator->setObjectName(QStringLiteral("DBNavigator1"));
  navigator->SetDataSource(source);
  // Only kMoveButtons are shown, so editing is not offered from this navigator.
  navigator->SetVisibleButtons(kMoveButtons);
  return navigator;
}

void LayOutGridWindow(QWidget* window, QLayout* band, QWidget* grid, QWidget* navigator,
                      QWidget* close) {
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(navigator);
  bottom->addStretch(1);
  bottom->addWidget(close);

  // Constructing the layout with `window` installs it as that window's layout, so the window must
  // not already have one.
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(band);
  // Stretch factor 1 gives the grid all the spare height; the band and the bottom row keep their
  // natural height.
  layout->addWidget(grid, 1);
  layout->addLayout(bottom);
}

}  // namespace ll
