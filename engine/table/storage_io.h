// Positioned reads and writes of the table's files. Used only by the table storage's sources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/container/plain_file_system.h"

namespace ll {

inline void WriteAt(TAbstractFile* f, int64_t offset, const void* data, size_t size) {
  f->SetPosition(offset);
  f->WriteBuffer(data, static_cast<int64_t>(size));
}

inline void ReadAt(TAbstractFile* f, int64_t offset, void* data, size_t size) {
  f->SetPosition(offset);
  f->ReadBuffer(data, static_cast<int64_t>(size));
}

}  // namespace ll
