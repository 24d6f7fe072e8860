/*
 * Sets the bridge's three handlers. Each builds its window locally over the bridge's report, so
 * the window lasts only for that call. Printing uses a fresh QPrinter set to one copy, and a
 * preview window with no dialog service.
 */
#include "reports/report_windows.h"

#include <QPrinter>
#include <QWidget>

#include "framework/report_ui/report_designer.h"
#include "framework/report_ui/report_preview.h"

namespace ll {

void ConnectReportWindows(TReportBridge& bridge, TDialogService* dialogs, QWidget* parent) {
  bridge.OnShowPrepared = [dialogs, parent](report::TfrReport& report) {
    report::TfrPreviewWindow window(report, dialogs, parent);
    window.SetZoomText("Page width");
    window.exec();
  };
  bridge.OnPrintPrepared = [](report::TfrReport& report) {
    QPrinter printer;
    printer.setCopyCount(1);
    report::TfrPreviewWindow window(report, nullptr);
    window.PrintTo(printer);
  };
  bridge.OnDesign = [dialogs, parent](report::TfrReport& report, const std::string& fileName) {
    report::TfrDesignerWindow window(report, fileName, dialogs, parent);
    window.exec();
  };
}

}  // namespace ll
