// TTarnBlobStream: reads or writes one blob field of a dataset's current record.
//
// The stream works on a memory copy of the blob; opening it for writing empties the copy, and
// freeing a written stream stores the copy in the field (it reaches the table's blob files when
// the record is posted, and is dropped when the edit is cancelled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ll {

class TTarnDataset;
class TField;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TTarnBlobStream {
 public:
  // Raises "Error in TTarnDataset.CreateBlobStream - Dataset is read only!" for a writing
  // stream on a read-only dataset.
  TTarnBlobStream(TTarnDataset* dataSet, TField* field, TBlobStreamMode mode);
  ~TTarnBlobStream();
  TTarnBlobStream(const TTarnBlobStream&) = delete;
  TTarnBlobStream& operator=(const TTarnBlobStream&) = delete;

  size_t Read(void* buffer, size_t count);
  // Raises "Error in TTarnBlobStream.Write - blob stream is read only!" in read mode.
  size_t Write(const void* buffer, size_t count);
  int64_t Seek(int64_t offset, int origin);  // origin 0 begin, 1 current, 2 end
  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const { return position_; }
  void Truncate();
  const std::string& Data() const { return data_; }

 private:
  TTarnDataset* dataSet_;
  TField* field_;
  TBlobStreamMode mode_;
  std::string data_;
  int64_t position_ = 0;
  bool modified_ = false;
};

}  // namespace ll
