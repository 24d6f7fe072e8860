/*
 * Checks an open container for consistency and returns every problem found as text, without
 * throwing for what it finds. A TChecker runs once through Run in a fixed order: the raw header
 * page, then the PFS, GAM and SGAM pages at their computed places, then the directory chain, then
 * each live file's map and data pages, and last the space maps. Each page any structure refers to
 * is recorded in owner_ by Claim, so a page used twice is caught. The final pass compares the PFS
 * bits with owner_ and needs every claim made first. The page_ buffer is shared by all page reads.
 */
#include "engine/container/container_check.h"

#include <algorithm>
#include <climits>
#include <map>

#include "framework/core/exceptions.h"

namespace ll {

namespace {

// Bits are taken lowest first within each byte: i = 10 reads byte 1, bit 2.
bool Bit(const uint8_t* bytes, uint32_t i) { return (bytes[i / 8] >> (i % 8)) & 1; }

class TChecker {
 public:
  explicit TChecker(TTarnSingleFileSystem& c)
      : c_(c), pages_(c.Pages()), space_(c.Space()), page_(pages_.PageSize()) {}

  std::vector<std::string> Run() {
    CheckHeaderPage();
    total_ = pages_.TotalPages();
    owner_.assign(total_, std::string());
    const TContainerHeader& h = pages_.Header();
    // Each PFS page covers ExtentsPerPfs * extentSize pages, starting with itself at page 1. The
    // next PFS page sits right after that run.
    for (uint32_t k = 0; k < h.pfsPageCount; ++k) Claim(1 + k * space_.ExtentsPerPfs() * h.extentSize, "PFS");
    for (uint32_t j = 0; j < h.gamPageCount; ++j) {
      // GAM page j sits at 2 + j * ExtentsPerGam * extentSize, and its SGAM page follows it
      // directly.
      uint32_t gam = 2 + j * space_.ExtentsPerGam() * h.extentSize;
      Claim(gam, "GAM");
      Claim(gam + 1, "SGAM");
    }
    const std::vector<uint32_t>& dirPages = c_.Directory().Pages();
    for (size_t i = 0; i < dirPages.size(); ++i) {
      Claim(dirPages[i], "directory");
      // The link each directory page must hold is the next page in the chain, or kNoPage for the
      // last one.
      int32_t next = i + 1 < dirPages.size() ? static_cast<int32_t>(dirPages[i + 1]) : kNoPage;
      Read(dirPages[i], TPageKind::kDirectory, pages_.ContainerKey(), pages_.Encrypted(),
           "directory page", next);
    }
    CheckFiles();
    CheckMaps();
    return problems_;
  }

 private:
  void Problem(std::string text) { problems_.push_back(std::move(text)); }

  void CheckHeaderPage() {
    // Page 0 is read as plain bytes because it has no page header, checksum or cipher.
    std::vector<uint8_t> page(pages_.PageSize());
    if (!pages_.File().Read(0, page.data(), page.size())) {
      Problem("The header page cannot be read.");
      return;
    }
    TContainerHeader header;
    if (!header.Decode(page.data())) Problem("The header checksum does not match.");
    // Only the first container_header::kSize bytes may be non-zero; the rest of page 0 must stay
    // zero.
    if (std::any_of(page.begin() + container_header::kSize, page.end(), [](uint8_t b) { return b; }))
      Problem("The header page holds data after the header.");
  }

  // Page 0 can never be claimed. The first claimant keeps the page, and any later claimant is
  // reported against it.
  void Claim(uint32_t page, const std::string& who) {
    if (page == 0 || page >= total_) {
      Problem(who + " refers to page " + std::to_string(page) + " outside the container.");
      return;
    }
    if (!owner_[page].empty())
      Problem("Page " + std::to_string(page) + " is used twice: by " + owner_[page] + " and by " + who + ".");
    else
      owner_[page] = who;
  }

  // Stands for the next-page number of a file's last map page.
  static constexpr int32_t kLastMapPage = INT32_MIN;

  // Reads and checks a page; `next` is the next-page number it must hold.
  bool Read(uint32_t page, TPageKind kind, const TTarnKey* key, bool encrypted, const std::string& what,
            int32_t next) {
    // With a key the page is decrypted through ReadPage; without one it is read raw, and
    // `encrypted` says whether it should be. The result lands in page_.
    bool ok = key ? pages_.ReadPage(page, kind, page_.data(), key, false)
                  : pages_.ReadRawPage(page, kind, page_.data(), encrypted);
    if (!ok) {
      Problem("The " + what + " " + std::to_string(page) + " is damaged (error " +
              std::to_string(pages_.LastError()) + ").");
      return false;
    }
    // The stored link is the next-page number at the start of the page header.
    const int32_t stored = GetI32(page_.data() + page_header::kNextOffset);
    // A stray link on a file's last map page is reported, but the page still counts as read. Its
    // slots are then checked as well.
    if (next == kLastMapPage) {
      // A stop between chaining a new map page and growing the entry, or between shortening
      // the entry and cutting the chain, leaves a link that the file's size no longer reaches.
      if (stored != kNoPage)
        Problem("The " + what + " " + std::to_string(page) + " links past the end of the file.");
      return true;
    }
    // On a wrong link the caller skips the slot check for this map page.
    if (stored != next) {
      Problem("The " + what + " " + std::to_string(page) + " links to the wrong page.");
      return false;
    }
    return true;
  }

  void CheckFiles() {
    TDIRManager& dir = c_.Directory();
    // Deleted entries and directories have no pages to check.
    for (int i = 0; i < dir.Count(); ++i) {
      const TDirEntry& e = dir.Item(i);
      if (e.deleted || e.isDirectory) continue;
      std::string path = c_.EntryPath(i);
      try {
        // GetMaps may throw for a broken map. The catch below turns that into one problem and
        // skips the rest of this file.
        const TFileMap& map = c_.Maps().GetMaps(i, e);
        const uint32_t perMap = c_.Maps().SlotsPerMapPage();
        for (size_t m = 0; m < map.mapPages.size(); ++m) {
          Claim(map.mapPages[m], "the map of \"" + path + "\"");
          int32_t next = m + 1 < map.mapPages.size() ? static_cast<int32_t>(map.mapPages[m + 1]) : kLastMapPage;
          if (!Read(map.mapPages[m], TPageKind::kFileMap, nullptr, false, "map page", next)) continue;
          // Slots past the file's pages hold -1.
          for (size_t k = 0; k < perMap; ++k) {
            // Slots are numbered across the whole map: with 500 slots per page, page 2 slot 3 is
            // slot 1003.
            size_t slot = m * perMap + k;
            int32_t value = GetI32(page_.data() + page_header::kSize + 4 * k);
            // Only the first offending slot of a page is reported.
            if (slot >= map.dataPages.size() && value != kNoPage) {
              Problem("The map page " + std::to_string(map.mapPages[m]) + " of \"" + path +
                      "\" names pages past the end of the file.");
              break;
            }
          }
        }
        // A data page is expected to be encrypted when either the entry or the whole container has
        // a password. When EntryKey gives no key, Read falls back to a raw read with this flag.
        bool encrypted = e.hasPassword || pages_.Encrypted();
        const TTarnKey* key = c_.EntryKey(i);
        for (uint32_t page : map.dataPages) {
          Claim(page, "\"" + path + "\"");
          // A data page must carry no link.
          Read(page, TPageKind::kFileData, key, encrypted, "data page", kNoPage);
        }
      } catch (const Exception& error) {
        Problem("\"" + path + "\": " + error.what());
      }
    }
  }

  // The space maps as stored, against what the directory and the file maps use.
  void CheckMaps() {
    const TContainerHeader& h = pages_.Header();
    const uint32_t e = h.extentSize, f = space_.ExtentsPerPfs(), g = space_.ExtentsPerGam();
    // Only whole extents after page 0 are counted: 17 pages with extents of 8 give 2 extents,
    // covering pages 1 to 16.
    const uint32_t extents = (total_ - 1) / e;
    std::vector<uint8_t> free(total_, 0);
    for (uint32_t k = 0; k < h.pfsPageCount; ++k) {
      uint32_t pageNo = 1 + k * f * e;
      // A damaged PFS page ends the space-map check, since the comparisons below would be
      // meaningless.
      if (!pages_.ReadPage(pageNo, TPageKind::kPfs, page_.data(), nullptr, false)) {
        Problem("The PFS page " + std::to_string(pageNo) + " is damaged.");
        return;
      }
      // A set bit means free. Pages no PFS page covers keep 0 and so count as used.
      for (uint32_t i = 0; i < f * e && pageNo + i < total_; ++i)
        free[pageNo + i] = Bit(page_.data() + page_header::kSize, i);
    }
    // A page is flagged when it is both claimed and marked free, or when it is unclaimed yet
    // marked used.
    for (uint32_t p = 1; p < total_; ++p) {
      bool used = !owner_[p].empty();
      if (used && free[p])
        Problem("Page " + std::to_string(p) + " is used by " + owner_[p] + " but marked free.");
      if (!used && !free[p]) Problem("Page " + std::to_string(p) + " is marked used but nothing uses it.");
    }
    std::vector<uint8_t> gam(extents), sgam(extents);
    for (uint32_t j = 0; j < h.gamPageCount; ++j) {
      uint32_t pageNo = 2 + j * g * e;
      for (int which = 0; which < 2; ++which) {
        if (!pages_.ReadPage(pageNo + which, which ? TPageKind::kSgam : TPageKind::kGam, page_.data(),
                             nullptr, false)) {
          Problem("The " + std::string(which ? "SGAM" : "GAM") + " page " + std::to_string(pageNo + which) +
                  " is damaged.");
          return;
        }
        // GAM or SGAM page j holds the bits of extents j*g up to j*g + g - 1.
        for (uint32_t i = 0; i < g && j * g + i < extents; ++i)
          (which ? sgam : gam)[j * g + i] = Bit(page_.data() + page_header::kSize, i);
      }
    }
    for (uint32_t x = 0; x < extents; ++x) {
      uint32_t freePages = 0;
      // Extent x spans pages 1 + x*e to x*e + e; with e = 8, extent 1 is pages 9 to 16.
      for (uint32_t i = 0; i < e; ++i) freePages += free[1 + x * e + i];
      // The GAM bit must be set exactly when all e pages of the extent are free.
      if (gam[x] != (freePages == e))
        Problem("Extent " + std::to_string(x) + " has a wrong GAM bit.");
      // A set SGAM bit is wrong on an extent that is fully used or fully free. A cleared SGAM bit
      // is not checked.
      if (sgam[x] && (freePages == 0 || freePages == e))
        Problem("Extent " + std::to_string(x) + " has a wrong SGAM bit.");
    }
  }

  TTarnSingleFileSystem& c_;
  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  // A scratch buffer of one page size, reused by every read and holding only the last page read.
  std::vector<uint8_t> page_;
  uint32_t total_ = 0;
  // Indexed by page number; an empty string means no structure has claimed the page.
  std::vector<std::string> owner_;
  std::vector<std::string> problems_;
};

}  // namespace

// A new checker is built for each call, so no state carries over between checks.
std::vector<std::string> CheckContainer(TTarnSingleFileSystem& container) {
  return TChecker(container).Run();
}

}  // namespace ll
