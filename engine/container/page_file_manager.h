// Pages of a container (`TPageFileManager`): the container header, reading and writing pages with
// their checksums and encryption, and the growth of the file.
//
// Reading a page checks everything that can be checked in it: the page header fields (kind,
// cipher, checksum kind, reserved bytes) and the checksum of the stored data bytes; then the data
// are decrypted unless raw bytes were asked for. Failures return false and record the page-level
// error number (-7 header read, -9 data read, -11 checksum or header mismatch, -12 decrypt,
// -8/-10 writes, -13 encrypt); the layers above turn them into their messages.
//
// Page journal. A page is rewritten in place, and a process killed while the system copies a
// write into the file may leave only part of it: the page lies 280 bytes off the system's own
// page boundaries, so one page write spans two of them and can be cut between the two. A page
// cut that way fails its checksum, and a directory or space-map page cut that way makes the
// whole container unreadable. So every page write of a writable container is first written
// whole into the journal file beside it (the container's name + "_journal") as one record:
//   magic "ZQPJRNL1" (8); page size (4); first page (4); page count n (4); identity (4):
//   CRC-32 of the container's password block; reserved zero (4); CRC-32 (4) of the whole
//   record with these 4 bytes zero; then the n pages exactly as they go into the container.
// Each record replaces the one before it, so the record is always the last page write. Opening
// a container whose journal holds a whole record of the same page size and identity writes its
// pages into place again (a read-only open reads them from the journal instead): that repeats
// the last write when it completed, and completes it when it was cut. A record cut while it
// was written fails its CRC and is ignored: the container was not touched yet. The first page
// write makes the journal; a writable open (once the pages are back in place) and a clean close
// remove it. The header page (256 bytes within one system page) is not journalled, nor are
// pages written `fresh` (see WritePages).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/container_format.h"
#include "engine/container/huge_file.h"
#include "engine/crypt/tarn_cipher.h"

namespace ll {

class TPageFileManager {
 public:
  explicit TPageFileManager(TContainerVolume& volume) : volume_(volume), file_(volume) {}

  // Creates a new container file with an empty header. An empty password means no password.
  // Raises "TPageFileManager.Create - page size should be >= 2048bytes ." and
  // "TPageFileManager.Create - extent page count should be >= 1 Page." for bad sizes.
  void Create(const std::string& path, uint32_t pageSize, uint32_t extentSize,
              const std::string& password,
              int64_t maxPartSize = part_header::kDefaultMaxPartSize, bool exclusive = false);
  // Creates a container whose password block, cipher and data key are copied from another one.
  void CreateWithBlock(const std::string& path, uint32_t pageSize, uint32_t extentSize,
                       const TPasswordBlock& block, uint8_t cipher, const std::string& keyText,
                       int64_t maxPartSize, bool exclusive = false);
  // Opens and checks the header; raises the header and password messages.
  void Open(const std::string& path, const std::string& password, bool readOnly);
  void Close();

  TContainerHeader& Header() { return header_; }
  // Writes page 0; raises on failure (nothing is written on a read-only container).
  void WriteHeader();

  // `page` is a buffer of PageSize() bytes: the 32-byte page header then the data.
  // `key` is the key of the data bytes (nullptr when they are stored plain).
  bool ReadPage(uint32_t pageNo, TPageKind kind, uint8_t* page, const TTarnKey* key, bool raw);
  // Reads and checks a page whose data are stored encrypted or not, without decrypting.
  bool ReadRawPage(uint32_t pageNo, TPageKind kind, uint8_t* page, bool encrypted);
  // Reads `count` consecutive pages (count * PageSize() bytes) with one transfer, checking and
  // decrypting each; false at the first bad page.
  bool ReadPages(uint32_t firstPage, uint32_t count, TPageKind kind, uint8_t* pages,
                 const TTarnKey* key);
  // Fills, encrypts and writes `count` consecutive pages with one transfer. `fresh`: the pages
  // hold nothing anyone reads yet (file pages past the file's end), so a cut write of them loses
  // nothing and they skip the journal.
  bool WritePages(uint32_t firstPage, uint32_t count, TPageKind kind, uint8_t* pages,
                  const TTarnKey* key, bool fresh = false);
  // Fills the page header, encrypts the data bytes in place when `key` is given, sets the
  // checksum and writes the whole page.
  bool WritePage(uint32_t pageNo, TPageKind kind, int32_t next, uint8_t* page, const TTarnKey* key);
  // Writes a page whose data are already in stored form (used when copying encrypted pages).
  bool WriteRawPage(uint32_t pageNo, TPageKind kind, int32_t next, uint8_t* page, bool encrypted);

  // Sets the total page count, growing or shrinking the logical container, and rewrites the
  // header. Raises when the part cannot hold that many pages.
  void SetTotalPages(uint32_t total);
  // Cuts the physical file after page `lastUsed` (page data beyond it are free).
  void CutAfter(uint32_t lastUsed);

  int LastError() const { return lastError_; }
  uint32_t PageSize() const { return header_.pageSize; }
  uint32_t DataSize() const { return header_.pageSize - page_header::kSize; }
  uint32_t ExtentSize() const { return header_.extentSize; }
  uint32_t TotalPages() const { return header_.totalPageCount; }
  bool ReadOnly() const { return readOnly_; }
  bool Encrypted() const { return header_.cipher != 0; }
  const TTarnKey* ContainerKey() const { return key_.get(); }
  const std::string& ContainerKeyText() const { return keyText_; }
  const std::string& Path() const { return path_; }
  TTarnFSHugeFile& File() { return file_; }
  static std::string JournalPath(const std::string& path) { return path + "_journal"; }

 private:
  void CheckSizes(uint32_t pageSize, uint32_t extentSize);
  bool CheckPage(const uint8_t* page, TPageKind kind, bool encrypted);
  void FillHeader(uint8_t* page, TPageKind kind, int32_t next, bool encrypted);
  void WriteNewHeaderPage();
  uint32_t Identity() const;
  // Reads the journal of the container just opened: its pages are written into place (or kept
  // to be read from, when read-only). Then a writable container starts an empty journal.
  void RecoverJournal();
  std::vector<uint8_t> ReadJournalRecord();
  // The journal file is made by the first page write and removed by Close.
  void StartJournal();
  void CloseJournal(bool remove);
  // Writes the record of `count` pages about to be written from `pages` at `firstPage`.
  bool Journal(uint32_t firstPage, uint32_t count, const uint8_t* pages);
  bool WriteToFile(uint32_t firstPage, uint32_t count, const uint8_t* pages);

  TContainerVolume& volume_;
  TTarnFSHugeFile file_;
  std::unique_ptr<TPhysicalFile> journal_;
  bool journalWanted_ = false;
  std::vector<uint8_t> journalRecord_;
  // Pages of a journal record found by a read-only open: read from here, not from the file.
  std::map<uint32_t, std::vector<uint8_t>> journalPages_;
  TContainerHeader header_;
  std::string path_;
  std::string keyText_;
  std::shared_ptr<const TTarnKey> key_;
  bool readOnly_ = false;
  int lastError_ = kErrNone;
};

}  // namespace ll
