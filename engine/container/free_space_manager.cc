/*
 * Tracks which container pages are free, using bit maps stored in the container itself. PFS pages
 * hold one bit per page, GAM pages one bit per wholly free extent, and SGAM pages one bit per
 * extent that is partly used but has room. Load reads these maps into byte-per-bit vectors and
 * then rebuilds the extent bits from the page bits. GetPages and FreePages change the vectors,
 * remember which map pages they touched, and write only those through SaveChangedMaps. Page 0 lies
 * outside every extent: page p is entry p - 1 and belongs to extent (p - 1) / e_.
 */
#include "engine/container/free_space_manager.h"

#include <algorithm>

#include "framework/core/exceptions.h"

namespace ll {

namespace {

// Bits are numbered from the low bit of each byte: bit 10 is bit 2 of byte 1.
bool Bit(const uint8_t* bytes, uint32_t i) { return (bytes[i / 8] >> (i % 8)) & 1; }
void SetBit(uint8_t* bytes, uint32_t i, bool on) {
  if (on)
    bytes[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  else
    bytes[i / 8] &= static_cast<uint8_t>(~(1u << (i % 8)));
}

}  // namespace

// Copies the first bitCount bits of a map page's data area into target, starting at firstIndex, as
// one byte (0 or 1) per bit. An unreadable page throws with its number appended to what.
void TFreeSpaceManager::LoadBits(uint32_t pageNo, TPageKind kind, const char* what,
                                 uint32_t firstIndex, uint32_t bitCount,
                                 std::vector<uint8_t>& target) {
  std::vector<uint8_t> page(pages_.PageSize());
  if (!pages_.ReadPage(pageNo, kind, page.data(), nullptr, false))
    throw Exception(std::string(what) + std::to_string(pageNo));
  const uint8_t* data = page.data() + page_header::kSize;
  for (uint32_t i = 0; i < bitCount; ++i) target[firstIndex + i] = Bit(data, i) ? 1 : 0;
}

void TFreeSpaceManager::Load() {
  const TContainerHeader& h = pages_.Header();
  e_ = h.extentSize;
  d_ = pages_.DataSize();
  // f_ is the number of extents one PFS page covers, at one bit per page. g_ is the number of
  // extents one GAM page covers, rounded down to a multiple of f_ so that every GAM range starts
  // where a PFS range does. With 4080 data bytes and 8-page extents, f_ = 4080 and g_ = 32640.
  f_ = d_ * 8 / e_;
  g_ = d_ * 8 / f_ * f_;
  // Because page 0 belongs to no extent, 1 + 8n pages hold n extents of 8 pages.
  extentCount_ = (h.totalPageCount - 1) / e_;
  if (static_cast<uint64_t>(h.pfsPageCount) * f_ < extentCount_)
    throw Exception("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
  if (static_cast<uint64_t>(h.gamPageCount) * g_ < extentCount_)
    throw Exception("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
  // More map pages than extents need would lie beyond the container.
  if (h.pfsPageCount != (extentCount_ + f_ - 1) / f_ || h.gamPageCount != (extentCount_ + g_ - 1) / g_)
    throw Exception("TTarnSingleFileSystem.LoadHeader - Invalid TarnFS file, header is corrupted.");
  pageFree_.assign(0, 0);
  // Maps are read one page at a time and memory grows with them, so a header that claims a huge
  // container fails at the first missing page instead of allocating for it.
  for (uint32_t k = 0; k < h.pfsPageCount; ++k) {
    uint32_t firstExtent = k * f_;
    // The last PFS page may cover fewer than f_ extents.
    uint32_t extents = std::min(f_, extentCount_ - firstExtent);
    pageFree_.resize(static_cast<size_t>(firstExtent + extents) * e_);
    LoadBits(PfsPageNo(k), TPageKind::kPfs, "TFreeSpaceManager.LoadPFS - can not load page, pageNo = ",
             firstExtent * e_, extents * e_, pageFree_);
  }
  gam_.assign(extentCount_, 0);
  sgam_.assign(extentCount_, 0);
  for (uint32_t j = 0; j < h.gamPageCount; ++j) {
    uint32_t firstExtent = j * g_;
    uint32_t extents = std::min(g_, extentCount_ - firstExtent);
    LoadBits(GamPageNo(j), TPageKind::kGam, "TFreeSpaceManager.LoadGAM - can not load page, pageNo = ",
             firstExtent, extents, gam_);
    LoadBits(GamPageNo(j) + 1, TPageKind::kSgam,
             "TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = ", firstExtent, extents,
             sgam_);
  }
  // The map pages themselves are always in use, whatever their bits say.
  for (uint32_t p = 1; p < h.totalPageCount; ++p)
    if (IsMapPage(p)) pageFree_[p - 1] = 0;
  Recount();
  changedPfs_.clear();
  changedGam_.clear();
}

// Rebuilds the per-extent free counts and the extent bits from the page bits. GAM survives only on
// an extent whose e_ pages are all free, and SGAM only on one with some free pages and no GAM bit.
// The counters are then the totals of those bits, and the scan restarts at extent 0.
void TFreeSpaceManager::Recount() {
  extentFree_.assign(extentCount_, 0);
  freeExtents_ = mixedExtents_ = 0;
  for (uint32_t x = 0; x < extentCount_; ++x) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < e_; ++i) count += pageFree_[x * e_ + i];
    extentFree_[x] = static_cast<uint16_t>(count);
    // A wholly-free bit over a used page, or a mixed bit over a full extent, is not trusted.
    if (gam_[x] && count != e_) gam_[x] = 0;
    if (sgam_[x] && (count == 0 || gam_[x])) sgam_[x] = 0;
    freeExtents_ += gam_[x];
    mixedExtents_ += sgam_[x];
  }
  scanFrom_ = 0;
}

// Page 0 and pages past the maps are never free.
bool TFreeSpaceManager::IsFree(uint32_t page) const {
  return page >= 1 && page - 1 < pageFree_.size() && pageFree_[page - 1];
}

// A PFS page opens each run of f_ * e_ pages, at 1, 1 + f_ * e_, and so on. A GAM page follows the
// PFS page that opens each run of g_ * e_ pages, with its SGAM page right after it, so pages 2 and
// 3 are the first pair.
bool TFreeSpaceManager::IsMapPage(uint32_t page) const {
  if (page == 0 || f_ == 0) return false;
  uint32_t rel = page - 1;
  if (rel % (f_ * e_) == 0) return true;  // PFS
  uint64_t span = static_cast<uint64_t>(g_) * e_;
  uint64_t off = (page - 2) % span;
  return page >= 2 && off <= 1;  // GAM and SGAM
}

// Returns the highest page still in use, scanning down from the end, or 0 when every page is free.
uint32_t TFreeSpaceManager::LastUsedPage() const {
  for (size_t i = pageFree_.size(); i > 0; --i)
    if (!pageFree_[i - 1]) return static_cast<uint32_t>(i);
  return 0;
}

// Pages in extents that existed before the current GetPages call are logged, together with the
// extent's original bits (GAM in bit 0, SGAM in bit 1). Pages in extents appended during the call
// need no log, because the undo trims those extents away.
void TFreeSpaceManager::Take(uint32_t page, bool uniform, std::vector<uint32_t>& taken) {
  uint32_t x = (page - 1) / e_;
  if (x < undoExtentCount_) {
    undoPages_.push_back(page);
    if (!undoExtents_.count(x)) undoExtents_[x] = static_cast<uint8_t>(gam_[x] | sgam_[x] << 1);
  }
  pageFree_[page - 1] = 0;
  extentFree_[x]--;
  changedPfs_.insert((page - 1) / (f_ * e_));
  // After a uniform take, a formerly wholly free extent has neither bit, so mixed allocations skip
  // it. A mixed take lists the extent as partly used instead.
  if (gam_[x]) {
    gam_[x] = 0;
    freeExtents_--;
    if (!uniform) {
      sgam_[x] = 1;
      mixedExtents_++;
    }
    changedGam_.insert(x / g_);
  }
  // An extent whose last free page is taken leaves the partly used list.
  if (extentFree_[x] == 0 && sgam_[x]) {
    sgam_[x] = 0;
    mixedExtents_--;
    changedGam_.insert(x / g_);
  }
  taken.push_back(page);
}

void TFreeSpaceManager::TakeFromExtent(uint32_t extent, uint32_t& need, bool uniform,
                                       std::vector<uint32_t>& taken) {
  // Takes free pages in page order until need reaches 0 or the extent runs out of free pages.
  for (uint32_t i = 0; i < e_ && need > 0 && extentFree_[extent] > 0; ++i) {
    uint32_t page = 1 + extent * e_ + i;
    if (pageFree_[page - 1]) {
      Take(page, uniform, taken);
      --need;
    }
  }
}

void TFreeSpaceManager::AppendExtents(uint32_t count) {
  TContainerHeader& h = pages_.Header();
  uint32_t first = extentCount_;
  uint32_t last = first + count;  // exclusive
  // A GAM/SGAM pair placed in the batch must lie inside it.
  for (uint32_t x = first; x < last; ++x) {
    // The GAM/SGAM pair sits at offsets 1 and 2 of extent x, so the batch must reach extent x + 2
    // / e_. With 8-page extents that is x itself; with 1-page extents the batch grows to include x
    // + 1 and x + 2.
    if (x % g_ == 0) last = std::max(last, x + 2 / e_ + 1);
  }
  // total is page 0 plus e_ pages per extent, and it must stay below the largest int32_t.
  uint64_t total = 1 + static_cast<uint64_t>(last) * e_;
  if (last <= first || total >= 0x7FFFFFFFu)
    throw Exception("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
  if (static_cast<int64_t>(total) * pages_.PageSize() > pages_.File().Room())
    throw Exception("The container cannot grow beyond its maximum part size of " +
                    std::to_string(pages_.File().MaxPartSize()) + " bytes.");
  h.pfsPageCount = (last + f_ - 1) / f_;
  h.gamPageCount = (last + g_ - 1) / g_;
  h.totalPageCount = static_cast<uint32_t>(total);
  extentCount_ = last;
  // New pages start free and new extents start wholly free; the following Take calls then mark the
  // map pages used.
  pageFree_.resize(static_cast<size_t>(last) * e_, 1);
  extentFree_.resize(last, static_cast<uint16_t>(e_));
  gam_.resize(last, 1);
  sgam_.resize(last, 0);
  freeExtents_ += last - first;
  for (uint32_t x = first; x < last; ++x) {
    changedPfs_.insert(x / f_);
    changedGam_.insert(x / g_);
  }
  std::vector<uint32_t> ignored;
  // The new extents' own map pages are taken as mixed, so any extent that holds a PFS, GAM or SGAM
  // page is listed as partly used.
  for (uint32_t x = first; x < last; ++x) {
    if (x % f_ == 0) Take(PfsPageNo(x / f_), false, ignored);
    if (x % g_ == 0) {
      Take(GamPageNo(x / g_), false, ignored);
      Take(GamPageNo(x / g_) + 1, false, ignored);
    }
  }
}

std::vector<uint32_t> TFreeSpaceManager::GetPages(uint32_t count, uint32_t hint, bool uniform) {
  if (pages_.ReadOnly()) throw Exception("The container is open read-only.");
  changedPfs_.clear();
  changedGam_.clear();
  undoPages_.clear();
  undoExtents_.clear();
  // Each call starts a fresh undo log, and extents at or past undoExtentCount_ count as appended
  // by this call.
  undoExtentCount_ = extentCount_;
  TContainerHeader& h = pages_.Header();
  const uint32_t oldTotal = h.totalPageCount, oldPfs = h.pfsPageCount, oldGam = h.gamPageCount;
  std::vector<uint32_t> taken;
  taken.reserve(count);
  try {
    uint32_t need = count;
    // The hint's extent is tried first whatever its bits say.
    if (hint >= 1 && (hint - 1) / e_ < extentCount_)
      TakeFromExtent((hint - 1) / e_, need, uniform, taken);
    if (need > 0 &&
        ((uniform && freeExtents_ > 0) || (!uniform && freeExtents_ + mixedExtents_ > 0))) {
      for (uint32_t x = scanFrom_; x < extentCount_ && need > 0; ++x) {
        if (gam_[x] || (!uniform && sgam_[x])) TakeFromExtent(x, need, uniform, taken);
        // scanFrom_ moves forward only while the first extent scanned has neither bit, counted
        // after taking from it.
        if (x == scanFrom_ && !gam_[x] && !sgam_[x]) scanFrom_ = x + 1;
      }
    }
    // New extents: their map pages (a PFS page at the start of every range, GAM/SGAM pairs)
    // take room too, so a round that falls short appends again.
    for (int round = 0; need > 0; ++round) {
      if (round == 4)
        throw Exception("TFreeSpaceManager.GetPages - AddExtents appends too small pages.");
      uint32_t first = extentCount_;
      // Round 0 appends ceil(need / e_) extents, and each later round adds one more. Example with
      // 8-page extents and need 20: 3 extents are appended. If one of them starts a GAM range, its
      // PFS, GAM and SGAM pages leave 21 free pages, which is enough.
      AppendExtents((need + e_ - 1) / e_ + (round > 0 ? 1 : 0));
      for (uint32_t x = first; x < extentCount_ && need > 0; ++x)
        TakeFromExtent(x, need, uniform, taken);
    }
    // Maps first, then the header that makes new extents part of the container.
    SaveChangedMaps();
    // The header is rewritten only when the container grew.
    if (h.totalPageCount != oldTotal) pages_.WriteHeader();
  } catch (...) {
    // Back to the state before the call, so memory never claims pages the caller did not get.
    for (uint32_t page : undoPages_) {
      pageFree_[page - 1] = 1;
      extentFree_[(page - 1) / e_]++;
    }
    // Resizing to the old count cuts off the appended extents. Logged extents get their original
    // bits back, the header fields return to their old values, and the counters are summed again
    // from the bits.
    extentCount_ = undoExtentCount_;
    pageFree_.resize(static_cast<size_t>(extentCount_) * e_);
    extentFree_.resize(extentCount_);
    gam_.resize(extentCount_);
    sgam_.resize(extentCount_);
    for (const auto& [x, bits] : undoExtents_) {
      gam_[x] = bits & 1;
      sgam_[x] = (bits >> 1) & 1;
    }
    h.totalPageCount = oldTotal;
    h.pfsPageCount = oldPfs;
    h.gamPageCount = oldGam;
    freeExtents_ = mixedExtents_ = 0;
    for (uint32_t x = 0; x < extentCount_; ++x) {
      freeExtents_ += gam_[x];
      mixedExtents_ += sgam_[x];
    }
    scanFrom_ = 0;
    changedPfs_.clear();
    changedGam_.clear();
    throw;
  }
  return taken;
}

void TFreeSpaceManager::FreePages(const std::vector<uint32_t>& pagesToFree) {
  if (pages_.ReadOnly()) throw Exception("The container is open read-only.");
  changedPfs_.clear();
  changedGam_.clear();
  for (uint32_t page : pagesToFree) {
    // Page 0, pages past the maps, pages that are already free and map pages are all refused.
    if (page == 0 || page - 1 >= pageFree_.size() || pageFree_[page - 1] || IsMapPage(page))
      throw Exception("TFreeSpaceManager.FreePages - invalid page, pageNo = " + std::to_string(page));
    uint32_t x = (page - 1) / e_;
    pageFree_[page - 1] = 1;
    extentFree_[x]++;
    changedPfs_.insert((page - 1) / (f_ * e_));
    // An extent whose pages are all free again becomes wholly free and leaves the partly used
    // list.
    if (extentFree_[x] == e_) {
      gam_[x] = 1;
      freeExtents_++;
      if (sgam_[x]) {
        sgam_[x] = 0;
        mixedExtents_--;
      }
      changedGam_.insert(x / g_);
    } else if (!sgam_[x]) {
      // The extent now has room: offer it to later allocations.
      sgam_[x] = 1;
      mixedExtents_++;
      changedGam_.insert(x / g_);
    }
    // Lowering scanFrom_ lets GetPages's scan reach this extent again.
    scanFrom_ = std::min(scanFrom_, x);
  }
  SaveChangedMaps();
  // CutAfter is given the highest page still in use, or 0 when none is.
  pages_.CutAfter(LastUsedPage());
}

void TFreeSpaceManager::SaveChangedMaps() {
  std::vector<uint8_t> page(pages_.PageSize());
  uint8_t* data = page.data() + page_header::kSize;
  // PFS page k holds the bits of pageFree_ starting at entry k * f_ * e_. The last PFS page is
  // partial, and its remaining bits stay 0.
  for (uint32_t k : changedPfs_) {
    std::fill(page.begin(), page.end(), 0);
    uint32_t firstPage = k * f_ * e_;  // index into pageFree_
    uint32_t bits = std::min<uint32_t>(f_ * e_, static_cast<uint32_t>(pageFree_.size()) - firstPage);
    for (uint32_t i = 0; i < bits; ++i) SetBit(data, i, pageFree_[firstPage + i]);
    if (!pages_.WritePage(PfsPageNo(k), TPageKind::kPfs, kNoPage, page.data(), nullptr))
      throw Exception("TFreeSpaceManager.SavePFS - can not save page, pageNo = " +
                      std::to_string(PfsPageNo(k)));
  }
  for (uint32_t j : changedGam_) {
    uint32_t firstExtent = j * g_;
    uint32_t bits = std::min(g_, extentCount_ - firstExtent);
    // Each changed GAM range writes its GAM page and then the SGAM page after it, both covering
    // the same extents.
    for (int which = 0; which < 2; ++which) {
      std::fill(page.begin(), page.end(), 0);
      const std::vector<uint8_t>& source = which == 0 ? gam_ : sgam_;
      for (uint32_t i = 0; i < bits; ++i) SetBit(data, i, source[firstExtent + i]);
      uint32_t pageNo = GamPageNo(j) + which;
      if (!pages_.WritePage(pageNo, which == 0 ? TPageKind::kGam : TPageKind::kSgam, kNoPage,
                            page.data(), nullptr))
        throw Exception("TFreeSpaceManager.SaveGAM - can not save page, pageNo = " +
                        std::to_string(pageNo));
    }
  }
  changedPfs_.clear();
  changedGam_.clear();
}

}  // namespace ll
