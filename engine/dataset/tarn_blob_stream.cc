/*
 * Gives stream access to one blob field through a memory copy. The constructor loads the field's
 * contents unless the mode is write-only. Read, Write, Seek and Truncate work on that copy with a
 * signed position. The destructor stores the copy back into the field only when write mode, Write
 * or Truncate marked it modified.
 */
#include "engine/dataset/tarn_blob_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/dataset/tarn_dataset.h"

namespace ll {

TTarnBlobStream::TTarnBlobStream(TTarnDataset* dataSet, TField* field, TBlobStreamMode mode)
    : dataSet_(dataSet), field_(field), mode_(mode) {
  if (mode != bmRead && !dataSet->CanModify())
    throw Exception("Error in TTarnDataset.CreateBlobStream - Dataset is read only!");
  if (mode == bmWrite) {
    modified_ = true;  // opening for writing empties the blob
  } else {
    data_ = dataSet->GetBlobData(*field);
  }
}

TTarnBlobStream::~TTarnBlobStream() {
  if (!modified_) return;
  try {
    dataSet_->SetBlobData(*field_, data_);
  } catch (...) {
    // A destructor cannot report; the edit buffer keeps its previous contents.
  }
}

size_t TTarnBlobStream::Read(void* buffer, size_t count) {
  if (position_ >= Size()) return 0;
  size_t n = std::min<size_t>(count, static_cast<size_t>(Size() - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TTarnBlobStream::Write(const void* buffer, size_t count) {
  if (mode_ == bmRead) throw Exception("Error in TTarnBlobStream.Write - blob stream is read only!");
  // A position past the end, left there by Seek, is first padded with zero bytes: size 3, position
  // 5 and a 2-byte write give size 7, with bytes 3 and 4 zero.
  if (position_ > Size()) data_.resize(static_cast<size_t>(position_), '\0');
  size_t end = static_cast<size_t>(position_) + count;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
  modified_ = true;
  return count;
}

int64_t TTarnBlobStream::Seek(int64_t offset, int origin) {
  int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : Size();
  int64_t p = base + offset;
  // Only negative results are clamped; a position past the end stays, so Read returns 0 there and
  // Write pads.
  if (p < 0) p = 0;
  position_ = p;
  return position_;
}

void TTarnBlobStream::Truncate() {
  if (mode_ == bmRead) throw Exception("Error in TTarnBlobStream.Write - blob stream is read only!");
  data_.resize(static_cast<size_t>(std::min<int64_t>(position_, Size())));
  modified_ = true;
}

}  // namespace ll
