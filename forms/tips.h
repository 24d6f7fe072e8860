// The tips the tips dialog shows at start-up, its caption and heading.
#pragma once

#include <QStringList>

namespace ll {

inline constexpr const char* kTipsCaption = "Ledgerlark Tips...";
inline constexpr const char* kTipsHeading = "Did You Know ... ?";

// The seventeen tips, in order.
QStringList Tips();

}  // namespace ll
