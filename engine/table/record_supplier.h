// Records a table shows without holding them, and the notice a table gives before its own
// records change.
//
// A temporary table (a query's result) may be given its records by a supplier instead of having
// them written: the table then reads each record image from the supplier when it first needs it,
// as it would read it from its data file (see TTableStorage::Supply). A supplier that builds its
// images from other tables' records listens to those tables (TTableStorage::AddChangeListener)
// and has its records written for good before any of them changes.
#pragma once

#include <cstdint>

namespace ll {

class TRecordSupplier {
 public:
  virtual ~TRecordSupplier() = default;
  // Writes the plain images of records first .. first + count - 1 to `out`, one record size
  // apart, each with its id set to `firstId` plus its record number.
  virtual void Supply(int first, int count, int32_t firstId, uint8_t* out) = 0;
};

class TRecordChangeListener {
 public:
  virtual ~TRecordChangeListener() = default;
  // Called before a record of the table changes or goes (update, delete, blob write, a repair
  // on open) and before the table closes, while every record still reads as before. Appends
  // leave the existing records as they are and are not announced. The listener may remove
  // itself (and other listeners) from the table while being called.
  virtual void BeforeRecordsChange() = 0;
};

}  // namespace ll
