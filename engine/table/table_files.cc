// The table's files as a whole: copying, deleting and renaming them.
#include <algorithm>

#include "engine/table/table_errors.h"
#include "engine/table/table_messages.h"
#include "engine/table/table_storage.h"

namespace ll {

namespace {

// Copies `size` bytes from the start of `from` into `to`, in pieces of 1 MB.
void CopyBytes(TAbstractFile& from, TAbstractFile& to, int64_t size) {
  // The buffer holds min(size, 1 MB), so a 3 MB + 100 byte copy reads three 1 MB pieces and then
  // one of 100 bytes; for size 0 the buffer is empty and the loop does not run.
  std::vector<uint8_t> buffer(size_t(std::min<int64_t>(size, int64_t{1} << 20)));
  from.SetPosition(0);
  to.SetPosition(0);
  for (int64_t done = 0; done < size;) {
    int64_t n = std::min<int64_t>(int64_t(buffer.size()), size - done);
    from.ReadBuffer(buffer.data(), n);
    to.WriteBuffer(buffer.data(), n);
    done += n;
  }
  // A target that was already longer than `size` is cut to exactly the copied length, so nothing
  // of its earlier contents stays behind the copy.
  if (to.Size() != size) to.SetSize(size);
  to.Flush();
}

// Writes `size` bytes of `from` as the file `name` of `fs`, replacing it.
void WriteFileCopy(TAbstractFile& from, int64_t size, TAbstractPlainFileSystem& fs,
                   const std::string& name) {
  TAbstractFile* out = fs.OpenFile(name, true, true, false);
  try {
    CopyBytes(from, *out, size);
  } catch (...) {
    fs.CloseFile(out);
    throw;
  }
  fs.CloseFile(out);
}

}  // namespace

void TTableStorage::WriteCopy(TAbstractPlainFileSystem& to, const std::string& toName) {
  if (!IsOpen()) throw ETarnError("Error in TTarnDataManager - table is not opened.");
  Flush();
  // Flush runs first so that pending bulk records, supplied records and the header are in the
  // file. Only the bytes up to the end of the last record are copied, which leaves out any tail
  // left by deletes. The index file is not copied here.
  WriteFileCopy(*dat_, RecordOffset(recordCount_), to, toName + kDataExt);
  if (bif_ && bdf_) {
    WriteFileCopy(*bif_, bif_->Size(), to, toName + kBlobIndexExt);
    WriteFileCopy(*bdf_, bdf_->Size(), to, toName + kBlobDataExt);
  } else {
    // A table without blob files removes the target's old blob files, so the copy is not paired
    // with blobs of an earlier table of that name.
    for (const char* ext : {kBlobIndexExt, kBlobDataExt})
      if (to.FileExists(toName + ext)) to.DeleteFile(toName + ext);
  }
}

void TTableStorage::CopyTableFiles(TAbstractPlainFileSystem& from, const std::string& tableName,
                                   TAbstractPlainFileSystem& to, const std::string& toName) {
  for (const char* ext : {kDataExt, kIndexExt, kBlobIndexExt, kBlobDataExt}) {
    std::string source = tableName + ext, target = toName + ext;
    // A file missing in the source also removes the target's file of that extension, so the target
    // ends with the same set of files as the source.
    if (!from.FileExists(source)) {
      if (to.FileExists(target) && !to.DeleteFile(target))
        throw ETarnError(msg::DeleteFileFailed(target));
      continue;
    }
    TAbstractFile* in = from.OpenFile(source, false, false, true);
    try {
      WriteFileCopy(*in, in->Size(), to, target);
    } catch (...) {
      from.CloseFile(in);
      throw;
    }
    from.CloseFile(in);
  }
}

void TTableStorage::DeleteTableFiles(TAbstractPlainFileSystem& fs, const std::string& tableName) {
  for (const char* ext : {kDataExt, kIndexExt, kBlobIndexExt, kBlobDataExt}) {
    std::string file = tableName + ext;
    // Missing files are skipped. A failed delete throws at once, and files of earlier extensions
    // in the list are already gone by then.
    if (fs.FileExists(file) && !fs.DeleteFile(file)) throw ETarnError(msg::DeleteFileFailed(file));
  }
}

void TTableStorage::RenameTableFiles(TAbstractPlainFileSystem& fs, const std::string& oldName,
                                     const std::string& newName) {
  for (const char* ext : {kDataExt, kIndexExt, kBlobIndexExt, kBlobDataExt}) {
    std::string from = oldName + ext, to = newName + ext;
    if (!fs.FileExists(from)) continue;
    // A rename that only changes the letter case (for example Orders.dat to ORDERS.dat) finds the
    // target existing and is still allowed, because it is the same file. Any other existing target
    // refuses the rename.
    if (!SameText(from, to) && fs.FileExists(to)) throw ETarnError(msg::RenameOverwrite(to));
    if (!fs.RenameFile(from, to)) throw ETarnError(msg::RenameFailed(from));
  }
}

}  // namespace ll
