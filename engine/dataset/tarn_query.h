// TTarnQuery: runs SQL text against the databases of its session.
//
// Open runs the text and opens as a dataset over the cursor its last statement yields; ExecSQL
// runs any statements. The statements themselves are carried out by the SQL engine, which plugs
// in through TTarnSqlEngine (tarn_sql_engine.h); without one both raise
// "TTarnQuery - SQL engine is not available.".
#pragma once

#include <functional>
#include <string>

#include "engine/dataset/tarn_dataset.h"
#include "engine/dataset/tarn_sql_engine.h"
#include "framework/db/data_source.h"
#include "framework/db/params.h"
#include "framework/db/strings.h"

namespace ll {

struct TTarnQueryResult;

class TTarnQuery : public TTarnDataset {
 public:
  explicit TTarnQuery(TComponent* owner = nullptr);
  ~TTarnQuery() override;

  // Published properties, in order.
  bool ParamCheck() const { return paramCheck_; }  // default true
  void SetParamCheck(bool v) { paramCheck_ = v; }
  bool RequestLive() const { return requestLive_; }  // default false
  void SetRequestLive(bool v) { requestLive_ = v; }
  // The statement text; changing it closes the query and (with ParamCheck) rebuilds Params from
  // the ":name" markers, keeping values of parameters that stay.
  TStrings& SQL() { return sql_; }
  const TStrings& SQL() const { return sql_; }
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }
  // Parameters without a value take the same-named field of this source's dataset; the query
  // re-opens when that dataset scrolls. A source whose dataset is this query raises
  // "TTarnDataSet.SetDataSource - Invalid DataSource".
  TDataSource* DataSource() const { return dataLink_.DataSource(); }
  void SetDataSource(TDataSource* source);

  // Runs every statement; the number of rows the last one changed.
  void ExecSQL();
  int RowsAffected() const { return rowsAffected_; }
  // The SQL lines joined with line breaks.
  std::string SQLText() const;

  // Used by the SQL engine while opening: what the query opens over.
  TTarnQueryResult& Result() const { return *result_; }
  // What the SQL engine keeps from one open for the next open of the same text (the statement
  // parsed and bound, for instance); the engine checks that it still fits. Dropped when the
  // text changes.
  std::shared_ptr<void>& Prepared() { return prepared_; }
  bool OpensTemporaryTable() const override;
  // A result copied into a temporary table is held in memory already: its records are read
  // from there instead of being cached a second time.
  bool CursorCacheEnabled() const override { return !OpensTemporaryTable(); }

 protected:
  const std::string& CursorTableName() const override;
  const std::string& CursorDatabaseName() const override;
  const std::string& CursorDatabaseFileName() const override;
  bool CursorInMemory() const override;
  void SelectInitialIndex() override;
  // The table's fields as the result shows them; kept from the last open when the table and
  // the result's shown, hidden and aliased fields are the same.
  void FillFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool DatasetReadOnly() const override;
  // A read-only query over a base table must not open the shared table read-only for the
  // tables and queries that write to it.
  bool StorageReadOnly() const override { return false; }

 private:
  // Re-opens when the data source's dataset moves.
  class ParamsLink : public TDataLink {
   public:
    explicit ParamsLink(TTarnQuery* q) : query_(q) {}
   protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void DataSetScrolled(int distance) override;
   private:
    TTarnQuery* query_;
  };
  friend class ParamsLink;
  // Runs a statement of the SQL engine; a native error raised without a component name is
  // raised again under this query's name.
  void RunNamed(const std::function<void()>& statement);
  void SqlChanged();
  void Reopen();
  bool reopening_ = false;
  void BindParamsFromSource();
  // Applies the result's shown fields, hidden fields and aliases to FieldDefs.
  void ShowResultFields();
  // The result's field lists FieldDefs were last shaped by.
  std::shared_ptr<const TTarnQueryResult::TShownFields> shapedShown_;
  std::vector<std::pair<std::string, std::string>> shapedAliases_;
  std::vector<std::string> shapedHidden_;

  bool paramCheck_ = true;
  bool requestLive_ = false;
  TStrings sql_;
  TParams params_;
  ParamsLink dataLink_{this};
  int rowsAffected_ = 0;
  std::unique_ptr<TTarnQueryResult> result_;
  // The memory database of the copy a live result over a file database's table is open in,
  // when the query runs in memory (as an in-memory table component's open).
  std::string copyDatabase_;
  std::shared_ptr<void> prepared_;
};

}  // namespace ll
