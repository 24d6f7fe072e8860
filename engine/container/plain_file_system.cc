/*
 * Makes a file's Read and Write all-or-nothing: a negative count or a short transfer raises the
 * fixed read or write error.
 */
#include "engine/container/plain_file_system.h"

#include "framework/core/exceptions.h"

namespace ll {

void TAbstractFile::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw Exception(kReadBufferError);
}

void TAbstractFile::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw Exception(kWriteBufferError);
}

}  // namespace ll
