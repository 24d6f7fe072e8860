#include "app/settings/shown_options.h"

#include "framework/core/format_settings.h"

namespace ll {

TShownOptions ApplyShownOptions(const TAppSettings& settings, const QString& selectedPattern) {
  // The rate is read with either decimal separator, so one stored under another locale holds.
  LoadTaxSettings(settings);
  TShownOptions shown;
  shown.useMapi = settings.UseMapi();
  shown.tips = settings.Tips();
  shown.datePattern = selectedPattern;
  if (shown.datePattern.isEmpty()) {
    std::string_view first = kDateFormatPatterns.front();
    shown.datePattern = QString::fromLatin1(first.data(), static_cast<int>(first.size()));
  }
  Formats().ShortDateFormat = shown.datePattern.toStdString();
  return shown;
}

}  // namespace ll
