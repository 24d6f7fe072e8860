// Report datasets: the named record sources a template reaches by name (DB_Invoice."Number").
//
// TfrDBDataSet reads a data source's dataset of the framework's dataset contract, as that
// dataset stands: the program opens and positions it, the report only moves through it while
// it drives a data band, and puts the cursor back where it was afterwards. TfrUserDataset holds
// rows in memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/db/variant.h"

namespace ll {
class TDataSource;
class TDataSet;
}  // namespace ll

namespace ll::report {

class TfrDataset {
 public:
  explicit TfrDataset(std::string name) : name_(std::move(name)) {}
  virtual ~TfrDataset() = default;
  const std::string& Name() const { return name_; }

  // Called before and after the report drives a band over the dataset.
  virtual void BeginIteration() {}
  virtual void EndIteration() {}
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  // False when the dataset has no field of that name (names compare ignoring case).
  virtual bool HasField(const std::string& field) const = 0;
  // The current record's value; only asked for fields that exist.
  virtual TVariant FieldValue(const std::string& field) const = 0;
  // A field's number, for reading it by FieldValueAt without a search by name each time; -1
  // when there is no such field or the dataset does not number its fields. The number holds
  // while the report is prepared.
  virtual int FieldIndex(const std::string& field) const { return -1; }
  virtual TVariant FieldValueAt(int index) const { return TVariant::Null(); }
  virtual std::vector<std::string> FieldNames() const = 0;

 private:
  std::string name_;
};

class TfrDBDataSet : public TfrDataset {
 public:
  TfrDBDataSet(std::string name, TDataSource* source) : TfrDataset(std::move(name)), source_(source) {}
  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source) { source_ = source; }

  void BeginIteration() override;
  void EndIteration() override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  bool HasField(const std::string& field) const override;
  TVariant FieldValue(const std::string& field) const override;
  int FieldIndex(const std::string& field) const override;
  TVariant FieldValueAt(int index) const override;
  std::vector<std::string> FieldNames() const override;

 private:
  TDataSet* Set() const;
  TDataSource* source_;
  std::vector<uint8_t> bookmark_;
  bool restore_ = false;
};

class TfrUserDataset : public TfrDataset {
 public:
  TfrUserDataset(std::string name, std::vector<std::string> fields)
      : TfrDataset(std::move(name)), fields_(std::move(fields)) {}
  void AddRow(std::vector<TVariant> row) { rows_.push_back(std::move(row)); }
  void Clear() { rows_.clear(); }
  size_t RowCount() const { return rows_.size(); }

  void First() override { row_ = 0; }
  void Next() override {
    if (row_ < rows_.size()) ++row_;
  }
  bool Eof() const override { return row_ >= rows_.size(); }
  bool HasField(const std::string& field) const override { return Column(field) >= 0; }
  TVariant FieldValue(const std::string& field) const override;
  int FieldIndex(const std::string& field) const override { return Column(field); }
  TVariant FieldValueAt(int index) const override;
  std::vector<std::string> FieldNames() const override { return fields_; }

 private:
  int Column(const std::string& field) const;
  std::vector<std::string> fields_;
  std::vector<std::vector<TVariant>> rows_;
  size_t row_ = 0;
};

}  // namespace ll::report
