// The English names of months and days, the one table every formatter uses.
#pragma once

namespace ll {

extern const char* const kShortMonthNames[12];
extern const char* const kLongMonthNames[12];
// Sunday first, as DayOfWeek counts (1 = Sunday).
extern const char* const kShortDayNames[7];
extern const char* const kLongDayNames[7];

}  // namespace ll
