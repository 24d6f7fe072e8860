// The designer's page: the template's bands stacked under their captions, the objects drawn as
// they print, a grid, and the selection with its resize handle. The mouse selects, moves
// (drag) and resizes (drag the handle at the bottom-right corner) objects; the arrow keys move
// the selection by a grid step, with Shift they resize it, Delete removes it. Every change
// goes through the template editor, so it can be undone.
#pragma once

#include <QWidget>

#include "framework/report/template_editor.h"

namespace ll::report {

class TfrDesignCanvas : public QWidget {
  Q_OBJECT
 public:
  TfrDesignCanvas(TfrTemplateEditor& editor, QWidget* parent = nullptr);

  // Device-independent pixels per report unit.
  double Scale() const { return scale_; }
  void SetScale(double scale);
  // Where a design-page point lies in the widget, and back.
  QPoint ToWidget(int x, int y) const;
  QPoint ToPage(QPoint widgetPoint) const;
  // The handle that resizes the selection, in widget coordinates.
  QRect ResizeHandle() const;
  // Call after the template changed outside the canvas.
  void TemplateChanged();

 signals:
  // The selection or the template changed through the canvas.
  void SelectionChanged();
  void Edited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Drag { None, Move, Resize };
  static constexpr int kPad = 12;  // pixels around the page

  TfrTemplateEditor& editor_;
  double scale_ = 1;
  Drag drag_ = Drag::None;
  QPoint pressPage_;
  TfrDesignRect start_;
};

}  // namespace ll::report
