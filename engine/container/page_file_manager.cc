/*
 * Reads and writes fixed-size pages of a container stored through TTarnFSHugeFile, with page 0
 * holding the container header. Open validates that header, derives the key from the password, and
 * deals with a leftover journal before journaling starts. Each page carries a small header
 * recording kind, cipher flag, checksum kind, next page and checksum over the data area, and reads
 * reject pages whose header disagrees. When the volume keeps a page journal, every journaled write
 * first stores its pages as a single CRC-protected record. A cut write can then be replayed on the
 * next writable open, or overlaid in memory on a read-only one.
 */
#include "engine/container/page_file_manager.h"

#include <algorithm>
#include <vector>

#include "engine/crypt/checksums.h"
#include "framework/core/exceptions.h"

namespace ll {

namespace {

const char* const kCorruptHeader =
    "TTarnSingleFileSystem.LoadHeader - Invalid TarnFS file, header is corrupted.";

// The checksum kind byte of a page selects the function: kCrc16 uses Crc16Arc, anything else
// XorWords; CheckPage accepts kinds 0 and 1 only.
uint32_t DataChecksum(TChecksumKind kind, const uint8_t* data, size_t size) {
  return kind == TChecksumKind::kCrc16 ? Crc16Arc(data, size) : XorWords(data, size);
}

// Journal record layout: magic (8 bytes), page size at 8, first page at 12, page count at 16,
// Identity() at 20, zero at 24, CRC32C at 28, then the page images from byte 32.
constexpr char kJournalMagic[8] = {'Z', 'Q', 'P', 'J', 'R', 'N', 'L', '1'};
constexpr size_t kJournalHead = 32;
constexpr size_t kJournalCrcOffset = 28;

}  // namespace

// Example: page size 4096 with 8-page extents passes; a page size of 1000 fails either the minimum
// or the multiple-of-512 test; an extent of 2000 pages fails the 1024 limit.
void TPageFileManager::CheckSizes(uint32_t pageSize, uint32_t extentSize) {
  if (pageSize < kMinPageSize)
    throw Exception("TPageFileManager.Create - page size should be >= " +
                    std::to_string(kMinPageSize) + "bytes .");
  if (extentSize < 1)
    throw Exception("TPageFileManager.Create - extent page count should be >= 1 Page.");
  if (pageSize > kMaxPageSize || pageSize % 512 != 0 || extentSize > 1024)
    throw Exception("TPageFileManager.Create - unsupported page size " + std::to_string(pageSize) +
                    " or extent size " + std::to_string(extentSize) + ".");
}

void TPageFileManager::WriteNewHeaderPage() {
  // Page 0 is written as a full zero-filled page, so the file holds whole pages from the start.
  std::vector<uint8_t> page(header_.pageSize, 0);
  header_.Encode(page.data());
  if (!file_.Write(0, page.data(), static_cast<int64_t>(page.size()))) {
    file_.Close();
    throw Exception("TTarnFSHugeFile.WriteBuffer - Stream write error");
  }
}

void TPageFileManager::Create(const std::string& path, uint32_t pageSize, uint32_t extentSize,
                              const std::string& password, int64_t maxPartSize,
                              bool exclusive) {
  CheckSizes(pageSize, extentSize);
  TPasswordBlock block{};
  std::string keyText;
  // With a password the cipher byte becomes 1 and the key text comes from checking the password
  // against the block just made from it.
  if (!password.empty()) {
    block = MakePasswordBlock(password);
    keyText = *CheckPassword(block, password);
  }
  CreateWithBlock(path, pageSize, extentSize, block, password.empty() ? 0 : 1, keyText,
                  maxPartSize, exclusive);
}

void TPageFileManager::CreateWithBlock(const std::string& path, uint32_t pageSize,
                                       uint32_t extentSize, const TPasswordBlock& block,
                                       uint8_t cipher, const std::string& keyText,
                                       int64_t maxPartSize, bool exclusive) {
  // Sizes are checked again because CreateWithBlock can be called directly with a supplied block.
  CheckSizes(pageSize, extentSize);
  header_ = TContainerHeader{};
  header_.pageSize = pageSize;
  header_.extentSize = extentSize;
  header_.passwordBlock = block;
  header_.cipher = cipher;
  keyText_ = keyText;
  // A key is built only when cipher is nonzero; otherwise key_ stays null and pages are written
  // unencrypted.
  key_ = cipher ? KeyForText(keyText_) : nullptr;
  path_ = path;
  readOnly_ = false;
  CloseJournal(false);
  journalPages_.clear();
  // A journal left by an earlier container of this name must not be replayed into this one.
  if (volume_.KeepsPageJournal() && !volume_.RemoveStale(JournalPath(path)))
    throw Exception("Cannot create file \"" + path + "\". \"" + JournalPath(path) +
                    "\" cannot be removed.");
  file_.Create(path, maxPartSize, exclusive);
  WriteNewHeaderPage();
  StartJournal();
}

void TPageFileManager::Open(const std::string& path, const std::string& password, bool readOnly) {
  readOnly_ = readOnly;
  path_ = path;
  // file_.Open may turn readOnly_ to true when the file cannot be written.
  file_.Open(path, readOnly_);
  uint8_t bytes[container_header::kSize];
  TContainerHeader header;
  if (!file_.Read(0, bytes, sizeof bytes) || !header.Decode(bytes)) {
    file_.Close();
    throw Exception(kCorruptHeader);
  }
  // Values no writer produces would break the page arithmetic: refuse them here.
  uint64_t pageSize = header.pageSize, extent = header.extentSize;
  bool sane = pageSize >= kMinPageSize && pageSize <= kMaxPageSize && pageSize % 512 == 0 &&
              extent >= 1 && extent <= 1024 && header.firstMappedPage == 1 &&
              header.totalPageCount >= 1 && (header.totalPageCount - 1) % extent == 0 &&
              header.cipher <= 1 &&
              std::memcmp(bytes + container_header::kVersionOffset,
                          container_header::kVersionBytes, 4) == 0 &&
              std::all_of(bytes + container_header::kCipherOffset + 1,
                          bytes + container_header::kSize, [](uint8_t b) { return b == 0; });
  if (!sane) {
    file_.Close();
    throw Exception(kCorruptHeader);
  }
  header_ = header;
  keyText_.clear();
  key_.reset();
  // Either a cipher flag or a non-empty password block demands a matching password, and a block
  // paired with cipher 0 is refused even when the password matches.
  if (header_.cipher != 0 || !IsEmptyPasswordBlock(header_.passwordBlock)) {
    auto keyText = CheckPassword(header_.passwordBlock, password);
    if (!keyText || header_.cipher == 0) {
      file_.Close();
      throw Exception("TTarnSingleFileSystem.Create - invalid password specified, file name = \"" +
                      path + "\"");
    }
    keyText_ = *keyText;
    key_ = KeyForText(keyText_);
  }
  journalPages_.clear();
  // Recovery runs before StartJournal, so the leftover record is read, and on a writable open
  // removed, before any new record could overwrite it.
  RecoverJournal();
  StartJournal();
}

void TPageFileManager::Close() {
  // Everything written is in the file: the journal is no longer needed.
  CloseJournal(true);
  journalPages_.clear();
  file_.Close();
  key_.reset();
  keyText_.clear();
}

uint32_t TPageFileManager::Identity() const {
  // Stored in each journal record, this ties the record to the password block of the container it
  // came from.
  return Crc32(header_.passwordBlock.data(), header_.passwordBlock.size());
}

void TPageFileManager::RecoverJournal() {
  if (!volume_.KeepsPageJournal() || !volume_.Exists(JournalPath(path_))) return;
  std::vector<uint8_t> record = ReadJournalRecord();
  // A writable open is done with the journal once its pages are in place.
  if (record.empty()) {
    if (!readOnly_) volume_.Remove(JournalPath(path_));
    return;
  }
  const uint32_t pageSize = header_.pageSize, first = GetU32(record.data() + 12);
  const uint32_t count = GetU32(record.data() + 16);
  const uint8_t* pages = record.data() + kJournalHead;
  // Pages past the container's end belonged to extents the header never took in.
  uint32_t usable = first >= header_.totalPageCount ? 0
                                                     : std::min(count, header_.totalPageCount - first);
  if (readOnly_) {
    // Read-only opens cannot write, so the pages are kept in journalPages_, which ReadRawPage and
    // ReadPages prefer over the file.
    for (uint32_t i = 0; i < usable; ++i)
      journalPages_[first + i].assign(pages + size_t(i) * pageSize,
                                      pages + size_t(i + 1) * pageSize);
  } else {
    // Replay goes through WriteToFile directly, so it is never journaled itself.
    if (usable > 0 && !WriteToFile(first, usable, pages)) {
      file_.Close();
      throw Exception(kCorruptHeader);
    }
    volume_.Remove(JournalPath(path_));
  }
}

std::vector<uint8_t> TPageFileManager::ReadJournalRecord() {
  std::string error;
  std::unique_ptr<TPhysicalFile> journal =
      volume_.Open(JournalPath(path_), TPhysicalOpenMode::kReadOnly, error);
  if (!journal) return {};
  const int64_t size = journal->Size();
  uint8_t head[kJournalHead];
  if (size < static_cast<int64_t>(kJournalHead) ||
      journal->ReadAt(0, head, kJournalHead) != static_cast<int64_t>(kJournalHead))
    return {};
  const uint32_t pageSize = GetU32(head + 8), first = GetU32(head + 12), count = GetU32(head + 16);
  // The size test is done in 64 bits, so a large count times page size cannot wrap and pass.
  if (std::memcmp(head, kJournalMagic, 8) != 0 || pageSize != header_.pageSize || count == 0 ||
      first == 0 || GetU32(head + 20) != Identity() ||
      static_cast<int64_t>(kJournalHead) + static_cast<int64_t>(count) * pageSize > size)
    return {};
  std::vector<uint8_t> record(kJournalHead + static_cast<size_t>(count) * pageSize);
  if (journal->ReadAt(0, record.data(), static_cast<int64_t>(record.size())) !=
      static_cast<int64_t>(record.size()))
    return {};
  const uint32_t stored = GetU32(record.data() + kJournalCrcOffset);
  // The CRC was computed with its own field zeroed, so the field is zeroed again before checking.
  PutU32(record.data() + kJournalCrcOffset, 0);
  // A record cut while it was written: the container was not touched yet.
  if (Crc32c(record.data(), record.size()) != stored) return {};
  return record;
}

void TPageFileManager::StartJournal() {
  // Journaling is enabled only for writable opens on volumes that keep a journal; Journal is a
  // no-op otherwise.
  journalWanted_ = !readOnly_ && volume_.KeepsPageJournal();
}

void TPageFileManager::CloseJournal(bool remove) {
  // With remove false the journal file stays on disk, as CreateWithBlock needs before it deals
  // with a stale one itself.
  journalWanted_ = false;
  if (!journal_) return;
  journal_.reset();
  if (remove) volume_.Remove(JournalPath(path_));
}

bool TPageFileManager::Journal(uint32_t firstPage, uint32_t count, const uint8_t* pages) {
  if (!journalWanted_) return true;
  // The journal file is opened lazily on the first journaled write and kept open until
  // CloseJournal.
  if (!journal_) {
    std::string error;
    journal_ = volume_.Open(JournalPath(path_), TPhysicalOpenMode::kCreate, error);
    if (!journal_) return false;
  }
  const size_t bytes = static_cast<size_t>(count) * header_.pageSize;
  journalRecord_.resize(kJournalHead + bytes);
  uint8_t* head = journalRecord_.data();
  std::memcpy(head, kJournalMagic, 8);
  PutU32(head + 8, header_.pageSize);
  PutU32(head + 12, firstPage);
  PutU32(head + 16, count);
  // Each record is written at offset 0 and replaces the previous one, so only the latest batch of
  // pages can be replayed. Bytes left beyond a shorter record are ignored because the count bounds
  // the read.
  PutU32(head + 20, Identity());
  PutU32(head + 24, 0);
  PutU32(head + kJournalCrcOffset, 0);
  std::memcpy(head + kJournalHead, pages, bytes);
  PutU32(head + kJournalCrcOffset, Crc32c(head, journalRecord_.size()));
  return journal_->WriteAt(0, head, static_cast<int64_t>(journalRecord_.size())) ==
         static_cast<int64_t>(journalRecord_.size());
}

bool TPageFileManager::WriteToFile(uint32_t firstPage, uint32_t count, const uint8_t* pages) {
  const int64_t pageSize = header_.pageSize;
  // Page n starts at byte n * pageSize of the logical container; the product is formed in 64 bits
  // because pageSize is int64_t.
  return file_.Write(static_cast<int64_t>(firstPage) * pageSize, pages, count * pageSize);
}

void TPageFileManager::WriteHeader() {
  // A read-only manager leaves the header untouched without error; the header write is not
  // journaled.
  if (readOnly_) return;
  uint8_t bytes[container_header::kSize];
  header_.Encode(bytes);
  if (!file_.Write(0, bytes, sizeof bytes)) {
    lastError_ = kErrHeaderWrite;
    throw Exception("TTarnFSHugeFile.WriteBuffer - Stream write error");
  }
}

bool TPageFileManager::ReadPage(uint32_t pageNo, TPageKind kind, uint8_t* page,
                                const TTarnKey* key, bool raw) {
  if (!ReadRawPage(pageNo, kind, page, key != nullptr)) return false;
  // With raw set, the page is checked against the encrypted flag but its data area is left
  // encrypted.
  if (key && !raw) key->Decrypt(page + page_header::kSize, DataSize());
  return true;
}

bool TPageFileManager::CheckPage(const uint8_t* page, TPageKind kind, bool encrypted) {
  uint8_t checksumKind = page[page_header::kChecksumKindOffset];
  bool reservedZero = std::all_of(page + page_header::kChecksumKindOffset + 1,
                                  page + page_header::kSize, [](uint8_t b) { return b == 0; });
  // The checksum covers only the data area as stored, which is still encrypted, so it is checked
  // before any decryption.
  if (page[page_header::kKindOffset] != static_cast<uint8_t>(kind) ||
      page[page_header::kCipherOffset] != (encrypted ? 1 : 0) || checksumKind > 1 || !reservedZero ||
      GetU32(page + page_header::kChecksumOffset) !=
          DataChecksum(static_cast<TChecksumKind>(checksumKind), page + page_header::kSize,
                       DataSize())) {
    lastError_ = kErrChecksum;
    return false;
  }
  return true;
}

bool TPageFileManager::ReadRawPage(uint32_t pageNo, TPageKind kind, uint8_t* page,
                                   bool encrypted) {
  if (!page) throw Exception("TPageFileManager.ReadPage - pData is nil.");
  // Page 0 is the container header and cannot be read as a page; pages at or past totalPageCount
  // are refused too.
  if (pageNo == 0 || pageNo >= header_.totalPageCount) {
    lastError_ = kErrHeaderRead;
    return false;
  }
  int64_t got;
  auto journalled = journalPages_.find(pageNo);
  if (journalled != journalPages_.end()) {
    std::memcpy(page, journalled->second.data(), header_.pageSize);
    got = header_.pageSize;
  } else {
    got = file_.ReadSome(static_cast<int64_t>(pageNo) * header_.pageSize, page, header_.pageSize);
  }
  if (got < static_cast<int64_t>(header_.pageSize)) {
    // A read shorter than the page header reports kErrHeaderRead; a complete header with short
    // data reports kErrDataRead.
    lastError_ = got < static_cast<int64_t>(page_header::kSize) ? kErrHeaderRead : kErrDataRead;
    return false;
  }
  return CheckPage(page, kind, encrypted);
}

bool TPageFileManager::ReadPages(uint32_t firstPage, uint32_t count, TPageKind kind,
                                 uint8_t* pages, const TTarnKey* key) {
  if (!pages) throw Exception("TPageFileManager.ReadPage - pData is nil.");
  // The count bound is written as totalPageCount - firstPage so the sum cannot overflow.
  if (firstPage == 0 || count == 0 || firstPage >= header_.totalPageCount ||
      count > header_.totalPageCount - firstPage) {
    lastError_ = kErrHeaderRead;
    return false;
  }
  const int64_t pageSize = header_.pageSize;
  int64_t got = file_.ReadSome(firstPage * pageSize, pages, count * pageSize);
  // Journaled pages overwrite the bytes read from the file, and got is raised to cover the last of
  // them.
  for (auto it = journalPages_.lower_bound(firstPage);
       it != journalPages_.end() && it->first < firstPage + count; ++it) {
    std::memcpy(pages + (it->first - firstPage) * pageSize, it->second.data(), pageSize);
    got = std::max(got, (it->first - firstPage + 1) * pageSize);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* page = pages + i * pageSize;
    // Pages are checked in order and the loop stops at the first bad one, leaving earlier pages
    // already decrypted in the buffer.
    if (got < (i + 1) * pageSize) {
      lastError_ = got < i * pageSize + static_cast<int64_t>(page_header::kSize) ? kErrHeaderRead
                                                                                : kErrDataRead;
      return false;
    }
    if (!CheckPage(page, kind, key != nullptr)) return false;
    if (key) key->Decrypt(page + page_header::kSize, DataSize());
  }
  return true;
}

void TPageFileManager::FillHeader(uint8_t* page, TPageKind kind, int32_t next, bool encrypted) {
  // The page header is rebuilt from zero: the checksum always uses XorWords over the current data
  // area, which WritePage has already encrypted, and reserved bytes stay zero as CheckPage
  // requires.
  std::memset(page, 0, page_header::kSize);
  PutI32(page + page_header::kNextOffset, next);
  PutU32(page + page_header::kChecksumOffset, XorWords(page + page_header::kSize, DataSize()));
  page[page_header::kKindOffset] = static_cast<uint8_t>(kind);
  page[page_header::kCipherOffset] = encrypted ? 1 : 0;
  page[page_header::kChecksumKindOffset] = static_cast<uint8_t>(TChecksumKind::kXorWords);
}

bool TPageFileManager::WritePage(uint32_t pageNo, TPageKind kind, int32_t next, uint8_t* page,
                                 const TTarnKey* key) {
  // Encryption happens in place, so the caller's buffer holds encrypted data after the call.
  if (key) key->Encrypt(page + page_header::kSize, DataSize());
  return WriteRawPage(pageNo, kind, next, page, key != nullptr);
}

bool TPageFileManager::WriteRawPage(uint32_t pageNo, TPageKind kind, int32_t next, uint8_t* page,
                                    bool encrypted) {
  if (readOnly_ || pageNo == 0 || pageNo >= header_.totalPageCount) {
    lastError_ = kErrHeaderWrite;
    return false;
  }
  FillHeader(page, kind, next, encrypted);
  // The journal record is written before the page itself, so a write cut short can be replayed
  // from the record; a failure in either step reports kErrDataWrite.
  if (!Journal(pageNo, 1, page) || !WriteToFile(pageNo, 1, page)) {
    lastError_ = kErrDataWrite;
    return false;
  }
  return true;
}

bool TPageFileManager::WritePages(uint32_t firstPage, uint32_t count, TPageKind kind,
                                  uint8_t* pages, const TTarnKey* key, bool fresh) {
  if (readOnly_ || firstPage == 0 || firstPage >= header_.totalPageCount ||
      count > header_.totalPageCount - firstPage) {
    lastError_ = kErrHeaderWrite;
    return false;
  }
  const int64_t pageSize = header_.pageSize;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* page = pages + i * pageSize;
    // Every page of the batch is encrypted and given a header with next set to kNoPage before
    // anything is written.
    if (key) key->Encrypt(page + page_header::kSize, DataSize());
    FillHeader(page, kind, kNoPage, key != nullptr);
  }
  // With fresh set, the batch is written without a journal record.
  if ((!fresh && !Journal(firstPage, count, pages)) || !WriteToFile(firstPage, count, pages)) {
    lastError_ = kErrDataWrite;
    return false;
  }
  return true;
}

void TPageFileManager::SetTotalPages(uint32_t total) {
  if (readOnly_) throw Exception("The container is open read-only.");
  // Example: 4096-byte pages and a total of 1000 need 4,096,000 bytes of Room(); more throws
  // before the header changes. The file itself is not extended here.
  if (static_cast<int64_t>(total) * header_.pageSize > file_.Room())
    throw Exception("The container cannot grow beyond its maximum part size of " +
                    std::to_string(file_.MaxPartSize()) + " bytes.");
  uint32_t old = header_.totalPageCount;
  header_.totalPageCount = total;
  try {
    WriteHeader();
  } catch (...) {
    // If the header write fails, the old count is restored so the in-memory header matches the
    // file.
    header_.totalPageCount = old;
    throw;
  }
}

void TPageFileManager::CutAfter(uint32_t lastUsed) {
  if (readOnly_) return;
  // Example: lastUsed 16 with 4096-byte pages keeps 17 pages, 69,632 bytes; the file is only
  // shortened, never extended, and totalPageCount is left unchanged.
  int64_t size = static_cast<int64_t>(lastUsed + 1) * header_.pageSize;
  if (file_.Size() > size) file_.SetSize(size);
}

}  // namespace ll
