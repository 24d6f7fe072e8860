// Draws prepared report pages with QPainter, for the previewer and for printing.
#pragma once

#include <QPainter>

#include "framework/report/prepared_report.h"

namespace ll::report {

// Paints the page with its top-left corner at the painter's origin, `scale` device pixels per
// report unit. `highlight`, when not empty, marks the memo lines containing it (ignoring case).
void PaintPreparedPage(QPainter& painter, const TfrPreparedPage& page, double scale,
                       const QString& highlight = {});
// The page's objects only, without its white background (for the designer, which draws its
// own page and bands first).
void PaintPreparedPageObjects(QPainter& painter, const TfrPreparedPage& page, double scale,
                              const QString& highlight = {});

}  // namespace ll::report
