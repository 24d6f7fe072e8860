#include "engine/container/container_check.h"

#include <algorithm>
#include <map>

#include "framework/core/exceptions.h"

namespace ll {

namespace {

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
    for (uint32_t k = 0; k < h.pfsPageCount; ++k) Claim(1 + k * space_.ExtentsPerPfs() * h.extentSize, "PFS");
    for (uint32_t j = 0; j < h.gamPageCount; ++j) {
      uint32_t gam = 2 + j * space_.ExtentsPerGam() * h.extentSize;
      Claim(gam, "GAM");
      Claim(gam + 1, "SGAM");
    }
    for (uint32_t page : c_.Directory().Pages()) {
      Claim(page, "directory");
      Read(page, TPageKind::kDirectory, pages_.ContainerKey(), pages_.Encrypted(), "directory page");
    }
    CheckFiles();
    CheckMaps();
    return problems_;
  }

 private:
  void Problem(std::string text) { problems_.push_back(std::move(text)); }

  void CheckHeaderPage() {
    std::vector<uint8_t> page(pages_.PageSize());
    if (!pages_.File().Read(0, page.data(), page.size())) {
      Problem("The header page cannot be read.");
      return;
    }
    TContainerHeader header;
    if (!header.Decode(page.data())) Problem("The header checksum does not match.");
    if (std::any_of(page.begin() + container_header::kSize, page.end(), [](uint8_t b) { return b; }))
      Problem("The header page holds data after the header.");
  }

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

  void Read(uint32_t page, TPageKind kind, const TTarnKey* key, bool encrypted, const std::string& what) {
    bool ok = key ? pages_.ReadPage(page, kind, page_.data(), key, false)
                  : pages_.ReadRawPage(page, kind, page_.data(), encrypted);
    if (!ok)
      Problem("The " + what + " " + std::to_string(page) + " is damaged (error " +
              std::to_string(pages_.LastError()) + ").");
  }

  void CheckFiles() {
    TDIRManager& dir = c_.Directory();
    for (int i = 0; i < dir.Count(); ++i) {
      const TDirEntry& e = dir.Item(i);
      if (e.deleted || e.isDirectory) continue;
      std::string path = c_.EntryPath(i);
      try {
        const TFileMap& map = c_.Maps().GetMaps(i, e);
        for (uint32_t page : map.mapPages) {
          Claim(page, "the map of \"" + path + "\"");
          Read(page, TPageKind::kFileMap, nullptr, false, "map page");
        }
        bool encrypted = e.hasPassword || pages_.Encrypted();
        const TTarnKey* key = c_.EntryKey(i);
        for (uint32_t page : map.dataPages) {
          Claim(page, "\"" + path + "\"");
          Read(page, TPageKind::kFileData, key, encrypted, "data page");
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
    const uint32_t extents = (total_ - 1) / e;
    std::vector<uint8_t> free(total_, 0);
    for (uint32_t k = 0; k < h.pfsPageCount; ++k) {
      uint32_t pageNo = 1 + k * f * e;
      if (!pages_.ReadPage(pageNo, TPageKind::kPfs, page_.data(), nullptr, false)) {
        Problem("The PFS page " + std::to_string(pageNo) + " is damaged.");
        return;
      }
      for (uint32_t i = 0; i < f * e && pageNo + i < total_; ++i)
        free[pageNo + i] = Bit(page_.data() + page_header::kSize, i);
    }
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
        for (uint32_t i = 0; i < g && j * g + i < extents; ++i)
          (which ? sgam : gam)[j * g + i] = Bit(page_.data() + page_header::kSize, i);
      }
    }
    for (uint32_t x = 0; x < extents; ++x) {
      uint32_t freePages = 0;
      for (uint32_t i = 0; i < e; ++i) freePages += free[1 + x * e + i];
      if (gam[x] != (freePages == e))
        Problem("Extent " + std::to_string(x) + " has a wrong GAM bit.");
      if (sgam[x] && (freePages == 0 || freePages == e))
        Problem("Extent " + std::to_string(x) + " has a wrong SGAM bit.");
    }
  }

  TTarnSingleFileSystem& c_;
  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  std::vector<uint8_t> page_;
  uint32_t total_ = 0;
  std::vector<std::string> owner_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> CheckContainer(TTarnSingleFileSystem& container) {
  return TChecker(container).Run();
}

}  // namespace ll
