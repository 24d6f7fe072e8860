// A small dataset over an in-memory list of records, for testing the dataset contract apart
// from the storage engine.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "framework/db/dataset.h"

namespace ll::testing {

// Rows live in a public vector that tests may fill directly; pos_ is the cursor, -1 before the
// first row and rows.size() after the last, and edits go through a separate buffer copied in on
// post.
class MemoryDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  ~MemoryDataSet() override { CloseWithoutEvents(); }

  struct Row {
    int32_t id;
    std::vector<TVariant> values;
  };
  std::vector<Row> rows;
  // Runs before a post stores the record; may raise to refuse it.
  std::function<void()> postHook;
  // Counted before the hook runs, so refused posts count too.
  int postAttempts = 0;

 protected:
  void InternalOpen() override { open_ = true; }
  void InternalClose() override { open_ = false; }
  bool IsCursorOpen() const override { return open_; }
  void InternalFirst() override { pos_ = -1; }
  void InternalLast() override { pos_ = static_cast<int>(rows.size()); }
  // gmPrior first pulls a cursor past the end back to size, so after InternalLast it lands on the
  // last row; gmCurrent outside the rows reports grError.
  TGetResult GetRecord(TGetMode mode) override {
    int size = static_cast<int>(rows.size());
    int target;
    if (mode == gmCurrent) {
      if (pos_ < 0 || pos_ >= size) return grError;
      target = pos_;
    } else if (mode == gmNext) {
      if (pos_ + 1 >= size) return grEOF;
      target = pos_ + 1;
    } else {
      if (pos_ > size) pos_ = size;
      if (pos_ - 1 < 0) return grBOF;
      target = pos_ - 1;
    }
    pos_ = target;
    return grOK;
  }
  void InternalInsert() override {
    // The new row takes nextId_ and one null per field definition.
    edit_ = Row{nextId_, std::vector<TVariant>(FieldDefs().Count(), TVariant::Null())};
    editing_ = inserting_ = true;
  }
  void InternalEdit() override {
    edit_ = rows.at(pos_);
    editing_ = true;
    inserting_ = false;
  }
  void InternalPost() override {
    ++postAttempts;
    // A throwing hook leaves the buffer and the editing flags untouched, so the record can be
    // posted again or cancelled.
    if (postHook) postHook();
    if (inserting_) {
      rows.push_back(edit_);
      // Ids only grow, so a deleted row's id never comes back and its bookmark stays invalid.
      ++nextId_;
      pos_ = static_cast<int>(rows.size()) - 1;
    } else {
      rows.at(pos_) = edit_;
    }
    editing_ = inserting_ = false;
  }
  void InternalCancel() override { editing_ = inserting_ = false; }
  void InternalDelete() override {
    rows.erase(rows.begin() + pos_);
    // The cursor moves to the new last row when the deleted one was last, or to -1 when none
    // remain.
    if (pos_ >= static_cast<int>(rows.size())) pos_ = static_cast<int>(rows.size()) - 1;
  }
  TVariant GetFieldData(const TField& field) const override {
    // While editing, reads come from the buffer, so fields show values not yet posted.
    const Row* r = editing_ ? &edit_ : (pos_ >= 0 && pos_ < static_cast<int>(rows.size()) ? &rows[pos_] : nullptr);
    if (!r || field.FieldNo() < 1) return TVariant::Null();
    // FieldNo is 1-based, hence the minus one.
    return r->values.at(field.FieldNo() - 1);
  }
  void SetFieldData(const TField& field, const TVariant& value) override {
    edit_.values.at(field.FieldNo() - 1) = value;
  }
  TBookmark InternalGetBookmark() const override {
    // The bookmark is the row's 4-byte id, found by search rather than by position, so it survives
    // deletes of other rows.
    TBookmark b(4);
    std::memcpy(b.data(), &rows.at(pos_).id, 4);
    return b;
  }
  bool InternalGotoBookmark(const TBookmark& b) override {
    int32_t id;
    std::memcpy(&id, b.data(), 4);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == id) {
        pos_ = static_cast<int>(i);
        return true;
      }
    return false;
  }
  bool InternalBookmarkValid(const TBookmark& b) const override {
    int32_t id;
    std::memcpy(&id, b.data(), 4);
    for (const Row& r : rows)
      if (r.id == id) return true;
    return false;
  }

 public:
  int RecordCount() const override { return static_cast<int>(rows.size()); }
  // Reported 1-based, and 0 when there are no rows.
  int RecNo() const override { return IsEmpty() ? 0 : pos_ + 1; }

 private:
  bool open_ = false;
  int pos_ = -1;
  Row edit_;
  bool editing_ = false, inserting_ = false;
  int32_t nextId_ = 1;
};

}  // namespace ll::testing
