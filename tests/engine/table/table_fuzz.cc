// Opens a table whose files come from the fuzzer's bytes, then reads every record, blob and
// index. Input layout: 4-byte length of the data file, the data file, 4-byte length of the index
// file, the index file, the rest is the blob index file (a blob data file of 4 KiB of pattern
// bytes is added when there is one).
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/container/memory_file_system.h"
#include "engine/index/data_manager.h"
#include "framework/core/exceptions.h"

namespace {

bool Take(const uint8_t*& p, size_t& left, std::vector<uint8_t>& out) {
  if (left < 4) return false;
  uint32_t n;
  std::memcpy(&n, p, 4);
  p += 4;
  left -= 4;
  if (n > left) n = uint32_t(left);
  out.assign(p, p + n);
  p += n;
  left -= n;
  return true;
}

void Put(ll::TMemoryPlainFileSystem& fs, const char* name, const std::vector<uint8_t>& bytes) {
  ll::TAbstractFile* f = fs.OpenFile(name, true, false, false);
  if (!bytes.empty()) f->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  fs.CloseFile(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> dat, idx, bif;
  if (!Take(data, size, dat)) return 0;
  Take(data, size, idx);
  bif.assign(data, data + size);
  ll::TMemoryPlainFileSystem fs;
  Put(fs, "T.dat", dat);
  Put(fs, "T.idx", idx);
  if (!bif.empty()) {
    Put(fs, "T.bif", bif);
    std::vector<uint8_t> bdf(4096);
    for (size_t i = 0; i < bdf.size(); ++i) bdf[i] = uint8_t(i * 7);
    Put(fs, "T.bdf", bdf);
  }
  for (bool readOnly : {true, false}) {
    ll::TTarnDataManager dm(fs, "T");
    ll::TOpenOptions o;
    o.readOnly = readOnly;
    o.password = "pw";
    if (!dm.OpenTable(o).Ok()) continue;
    try {
      int n = dm.RecordCount();
      for (int r = 0; r < n && r < 5000; ++r) {
        const uint8_t* rec = dm.Record(r);
        for (int f = 0; f < dm.Layout().FieldCount(); ++f) {
          if (ll::IsBlobStoredType(dm.Layout().Field(f).type)) {
            try {
              dm.ReadBlob(r, f);
            } catch (const ll::Exception&) {
            }
          } else {
            dm.Layout().GetValue(rec, f);
          }
        }
      }
      for (int i = 0; i < dm.IndexCount(); ++i) {
        dm.IndexList(i);
        if (n > 0) dm.KeySearch(i, dm.Record(0), -1, ll::TSearchMode::smExact);
      }
      if (!readOnly && n > 0) {
        std::vector<uint8_t> rec(dm.Record(0), dm.Record(0) + dm.Layout().RecordSize());
        dm.AppendRecord(rec.data());
        dm.DeleteRecord(0);
      }
      dm.CloseTable();
    } catch (const ll::Exception&) {
    }
  }
  return 0;
}
