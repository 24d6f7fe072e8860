// The product version the windows show after "Version:".
#pragma once

#include <QString>

namespace ll {

// The version the program was built as ("4.0.3").
QString ProductVersion();

}  // namespace ll
