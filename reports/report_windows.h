// Connects the report bridge's preview, print and design entry points to the previewer
// window: preview opens it zoomed to the page width with the report's title as caption, print
// sends all pages, one copy, to the current printer without a dialog, design opens the template
// designer on the loaded template (saving writes the template file).
#pragma once

#include "reports/report_bridge.h"

class QWidget;

namespace ll {

class TDialogService;

void ConnectReportWindows(TReportBridge& bridge, TDialogService* dialogs, QWidget* parent = nullptr);

}  // namespace ll
