/*
 * Fills buffers from getrandom, calling it until every requested byte has arrived, and hands out
 * one process-wide system source.
 */
#include "engine/crypt/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "framework/core/exceptions.h"

namespace ll {

void TSystemRandomSource::Fill(uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::getrandom(data + done, size - done, 0);
    // Interrupted calls are retried; any other failure, or a zero return, throws.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw Exception(std::string("The system's random source failed: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

TRandomSource& SystemRandomSource() {
  static TSystemRandomSource source;
  return source;
}

}  // namespace ll
