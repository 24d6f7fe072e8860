// File dates in the packed MS-DOS form the archive stores: the date in the high 16 bits (year
// minus 1980 in bits 25-31, month in bits 21-24, day in bits 16-20) and the local time in the low
// 16 bits (hour in bits 11-15, minute in bits 5-10, seconds / 2 in bits 0-4).
//
// Packed values of valid dates order like the date-times they stand for, so "earlier" is a plain
// comparison of the unsigned values. Seconds are kept to two-second steps.
#pragma once

#include <cstdint>
#include <ctime>

namespace ll::archive {

// Packs a time as local time. Times before 1980 pack as 1980-01-01 00:00:00 and times after
// 2107 as the last representable moment.
int32_t PackDosDate(time_t t);

// Unpacks a packed date read as local time; false when the fields are no valid date.
bool DosDateToTime(int32_t packed, time_t* out);

// True when packed date `a` is earlier than `b`.
inline bool DosDateEarlier(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

}  // namespace ll::archive
