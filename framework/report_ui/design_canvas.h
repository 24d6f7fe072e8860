// The designer's page: the template's bands stacked under their captions, the objects drawn as
// they print, a grid, and the selection with the anchor's resize handle. Every change goes
// through the template editor, so it can be undone.
//
// Mouse: a click selects an object, Shift+click or Ctrl+click adds it to the selection or
// takes it out, a drag from empty page area selects every object the rectangle touches (with
// Shift or Ctrl, in addition to the selection). Dragging a selected object moves the whole
// selection (a click on it without moving selects it alone); dragging the handle at the
// anchor's bottom-right corner resizes the whole selection.
// Keys (kKeyHint): Tab and Shift+Tab select the next and previous object in reading order,
// Escape clears the selection (with nothing selected it goes to the window), the arrows move
// the selection by a grid step, Ctrl+arrows by one unit, Shift+arrows resize by a grid step,
// Ctrl+Shift+arrows by one unit; Ctrl+Tab leaves the page for the next control.
#pragma once

#include <QWidget>

#include "framework/report/template_editor.h"

namespace ll::report {

class TfrDesignCanvas : public QWidget {
  Q_OBJECT
 public:
  TfrDesignCanvas(TfrTemplateEditor& editor, QWidget* parent = nullptr);

  // The keys, for the window's status line.
  static const char* const kKeyHint;

  // Device-independent pixels per report unit.
  double Scale() const { return scale_; }
  void SetScale(double scale);
  // Where a design-page point lies in the widget, and back.
  QPoint ToWidget(int x, int y) const;
  QPoint ToPage(QPoint widgetPoint) const;
  // The handle that resizes the selection (at the anchor), in widget coordinates.
  QRect ResizeHandle() const;
  // The rubber band being dragged, in widget coordinates (empty when none).
  QRect RubberBand() const;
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
  // Tab and Shift+Tab stay on the page: they go from object to object.
  bool focusNextPrevChild(bool next) override;

 private:
  enum class Drag { None, Move, Resize, Rubber };
  static constexpr int kPad = 12;  // pixels around the page

  TfrTemplateEditor& editor_;
  double scale_ = 1;
  Drag drag_ = Drag::None;
  QPoint pressPage_;
  QPoint pressWidget_, rubberEnd_;
  bool rubberAdds_ = false;
  TfrObjectRef clickedAlone_;  // pressed while one of several selected
};

}  // namespace ll::report
