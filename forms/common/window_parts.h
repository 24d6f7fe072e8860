// Small builders the invoice windows share: a named push button and the bottom row of a
// window that browses a grid (record navigator on the left, Close on the right).
#pragma once

class QLayout;
class QPushButton;
class QWidget;

namespace ll {

class TDataSource;
class TDBNavigator;

// A push button with its caption and object name. It never becomes the default button by
// getting the focus, so Enter in a grid or an edit box does not press it.
QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name);

// A navigator "DBNavigator1" over `source` with the buttons that move between records only.
TDBNavigator* MoveNavigator(QWidget* parent, TDataSource* source);

// Lays `window` out as a band of controls over a stretching grid over a bottom row with
// `navigator` on the left and `close` on the right.
void LayOutGridWindow(QWidget* window, QLayout* band, QWidget* grid, QWidget* navigator,
                      QWidget* close);

}  // namespace ll
