// Page allocation of a container (`TFreeSpaceManager`): the PFS, GAM and SGAM maps.
//
// Extents are runs of E pages counted from page 1 (extent x holds pages 1 + xE .. xE + E).
//  - PFS pages (kind 4): one bit per page, 1 = free. One PFS page covers F = floor(D*8 / E)
//    extents; PFS page k is page 1 + kFE, the first page of its range.
//  - GAM pages (kind 2): one bit per extent, 1 = wholly free. One GAM page covers G extents, G
//    being D*8 rounded down to a multiple of F; GAM page j is page 2 + jGE and its SGAM page
//    (kind 3: 1 = mixed extent with free pages) the page after it.
// Bit i of a map is bit (i mod 8) of byte (i div 8).
//
// All maps are held in memory; pages are taken by the per-page free bits, so a map that
// disagrees with them can never hand out a used page. Changed map pages are written at the end
// of every operation.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/container/page_file_manager.h"

namespace ll {

class TFreeSpaceManager {
 public:
  explicit TFreeSpaceManager(TPageFileManager& pages) : pages_(pages) {}

  // Reads every map page into memory; raises the load messages on damaged maps.
  void Load();

  // Takes `count` pages, preferring the extent of `hint`, then (uniform) wholly free extents or
  // (not uniform) free and mixed extents, then new extents appended to the container.
  std::vector<uint32_t> GetPages(uint32_t count, uint32_t hint, bool uniform);
  // Frees pages (each must be in use) and cuts the file after the last used page.
  void FreePages(const std::vector<uint32_t>& pagesToFree);

  // Geometry.
  uint32_t ExtentsPerPfs() const { return f_; }
  uint32_t ExtentsPerGam() const { return g_; }
  uint32_t ExtentCount() const { return extentCount_; }
  bool IsFree(uint32_t page) const;
  bool IsMapPage(uint32_t page) const;
  bool GamBit(uint32_t extent) const { return gam_[extent] != 0; }
  bool SgamBit(uint32_t extent) const { return sgam_[extent] != 0; }
  uint32_t FreeExtentCount() const { return freeExtents_; }
  uint32_t MixedExtentCount() const { return mixedExtents_; }
  // The highest page in use (0 when only the header is).
  uint32_t LastUsedPage() const;

 private:
  uint32_t PfsPageNo(uint32_t k) const { return 1 + k * f_ * e_; }
  uint32_t GamPageNo(uint32_t j) const { return 2 + j * g_ * e_; }
  void LoadBits(uint32_t pageNo, TPageKind kind, const char* what, uint32_t firstIndex,
                uint32_t bitCount, std::vector<uint8_t>& target);
  void AppendExtents(uint32_t count);
  void Take(uint32_t page, bool uniform, std::vector<uint32_t>& taken);
  void TakeFromExtent(uint32_t extent, uint32_t& need, bool uniform, std::vector<uint32_t>& taken);
  void SaveChangedMaps();
  void Recount();

  TPageFileManager& pages_;
  uint32_t e_ = 0, d_ = 0, f_ = 0, g_ = 0;
  uint32_t extentCount_ = 0;
  std::vector<uint8_t> pageFree_;      // per page 1.., index page - 1
  std::vector<uint16_t> extentFree_;   // free pages per extent
  std::vector<uint8_t> gam_, sgam_;    // per extent
  uint32_t freeExtents_ = 0, mixedExtents_ = 0;
  uint32_t scanFrom_ = 0;              // no extent before it is wholly free or mixed with room
  std::set<uint32_t> changedPfs_, changedGam_;
  // What the running GetPages changed in extents that existed before it, to undo on failure.
  std::vector<uint32_t> undoPages_;
  std::map<uint32_t, uint8_t> undoExtents_;
  uint32_t undoExtentCount_ = 0;
};

}  // namespace ll
