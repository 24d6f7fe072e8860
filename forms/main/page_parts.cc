/*
 * Creates the small widgets the main window's pages share, each with its object name and parent,
 * and returns it for the caller's layout. Minimum widths are multiples of the font's average
 * character width, and the heading and the sub-page tabs get their look from fixed style sheets.
 */
#include "forms/main/page_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace ll {

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // At least twelve average characters wide: with a 7-pixel average width, that is 84 pixels.
  button->setMinimumWidth(button->fontMetrics().averageCharWidth() * 12);
  return button;
}

QLabel* MakeHeading(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  QFont bold = label->font();
  bold.setBold(true);
  // The heading's size is a fixed 14 pixels, whatever the parent's font size.
  bold.setPixelSize(14);
  label->setFont(bold);
  label->setStyleSheet(QStringLiteral(
      "QLabel { color: #1c3f78; padding: 4px 2px; border-bottom: 2px solid #9db8de; }"));
  return label;
}

QLineEdit* MakeSearch(QWidget* parent, const char* name, const QString& hint) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(hint);
  edit->setToolTip(hint);
  edit->setClearButtonEnabled(true);
  // At least 24 average characters wide, for example 168 pixels at a 7-pixel average width.
  edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 24);
  return edit;
}

QTabWidget* MakeButtonTabs(QWidget* parent, const char* name) {
  auto* tabs = new QTabWidget(parent);
  tabs->setObjectName(QString::fromLatin1(name));
  tabs->setDocumentMode(true);
  tabs->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 5px 14px; margin: 2px; border: 1px solid #8ea3c0; border-radius: 3px;"
      " background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:1 #dbe4f0); }"
      "QTabBar::tab:selected { background: #2a5fa8; color: white; border-color: #1c3f78; }"));
  return tabs;
}

}  // namespace ll
