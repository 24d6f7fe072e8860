// Small builders the main window's pages share: buttons, headings, search boxes and the
// button-style sub-page controls, all sized by their text so they scale with the font.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ll {

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name);
// A heading strip over a page.
QLabel* MakeHeading(QWidget* parent, const QString& text);
QLineEdit* MakeSearch(QWidget* parent, const char* name, const QString& hint);
// Sub-pages shown as a row of buttons.
QTabWidget* MakeButtonTabs(QWidget* parent, const char* name);

}  // namespace ll
