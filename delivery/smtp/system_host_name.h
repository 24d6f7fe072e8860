// The local host name, as this machine reports it; used in HELO and in message ids.
#pragma once

#include <string>

namespace ll {

// The system's host name, or "localhost" when it cannot be read.
std::string SystemHostName();

}  // namespace ll
