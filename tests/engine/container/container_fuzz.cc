// Fuzz target: a mutated container is opened (with the password "fuzz" when it asks for one),
// every internal file is read to its end and the container is checked. Any outcome other than
// success or an ll::Exception is a bug.
#include <cstdint>
#include <vector>

#include "engine/container/container_check.h"
#include "engine/container/single_file_system.h"
#include "framework/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ll::TMemoryVolume volume;
  volume.Put("fuzz.qdb", std::vector<uint8_t>(data, data + size));
  ll::TTarnSingleFileSystem container(volume);
  try {
    container.Open("fuzz.qdb", "fuzz", true);
    std::vector<uint8_t> buffer(1 << 16);
    for (const auto& [path, fileSize] : container.ListFiles()) {
      try {
        int handle = container.FileOpen(path, "fuzz");
        while (container.FileRead(handle, buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
        }
        container.FileClose(handle);
      } catch (const ll::Exception&) {
      }
    }
    ll::CheckContainer(container);
    ll::TTarnFSSearchRec rec;
    int search = container.FindFirst("*.*", rec);
    if (search >= 0) {
      while (container.FindNext(search, rec)) {
      }
      container.FindClose(search);
    }
  } catch (const ll::Exception&) {
  }
  return 0;
}
