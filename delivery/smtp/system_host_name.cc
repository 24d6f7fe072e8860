/*
 * Reads the host name into a zeroed buffer one byte short, so it stays terminated.
 */
#include "delivery/smtp/system_host_name.h"

#include <unistd.h>

namespace ll {

std::string SystemHostName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return "localhost";
  return buffer;
}

}  // namespace ll
