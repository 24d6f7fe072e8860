// What showing the main window takes from the options: the tax values (into the process-wide
// TaxRate and TaxInclusive), the short date format, the e-mail transport and whether the tips
// are shown. The window passes the date pattern its option list shows and sets its controls
// from the result.
#pragma once

#include <QString>

#include "app/settings/app_settings.h"

namespace ll {

struct TShownOptions {
  bool useMapi = true;
  bool tips = true;
  // The short date pattern now in force: the one passed, or the first offered when none was.
  QString datePattern;
};

TShownOptions ApplyShownOptions(const TAppSettings& settings, const QString& selectedPattern);

}  // namespace ll
