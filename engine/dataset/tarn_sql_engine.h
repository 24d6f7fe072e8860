// The seam through which the SQL engine plugs into TTarnQuery.
//
// The engine registers one TTarnSqlEngine at start-up. Opening a query asks it to run the text
// and describe the table the query then opens over (a temporary result table, or the base table
// of a live single-table query, with its view restrictions); ExecSQL asks it to run statements.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ll {

class TTarnDataManager;
class TTarnQuery;
class TTarnDataset;

// Records an index found for a live query's WHERE: every record that can satisfy it (a
// superset; the SQL filter still decides), as physical record numbers in the order of index
// IndexNo.
struct TTarnSqlCandidates {
  std::vector<int32_t> Records;
  int IndexNo = -1;
};

// What an opened query shows.
struct TTarnQueryResult {
  std::string TableName;         // table to open
  std::string DatabaseName;      // empty with InMemory for temporary result tables
  std::string DatabaseFileName;
  bool InMemory = false;
  bool Temporary = false;        // a result table that vanishes when the query closes
  std::string IndexName;         // index to run in; empty for the first index
  int WindowSkip = 0;            // TOP n, m: start with the m-th qualifying record (0: none)
  int WindowMax = -1;            // at most this many records (-1: no limit)
  std::string DistinctFields;    // ";"-separated; equal consecutive keys show once
  // Record test of a live single-table query's WHERE part (null: none). Called with the
  // dataset positioned on a candidate record's values.
  std::function<bool(const TTarnDataset& dataSet, int recordNo)> SqlFilter;
  // The records worth testing with SqlFilter, when an index can tell (nullopt: all of them).
  std::function<std::optional<TTarnSqlCandidates>(const TTarnDataset& dataSet)> SqlCandidates;
  // Puts the qualifying records (in IndexName order) into the query's final order where the
  // index alone cannot: text sorts by the locale in SQL, by character code in an index. Must be
  // stable, so records with equal keys stay in index order (by id). Null: the index order is
  // final.
  std::function<void(const TTarnDataset& dataSet, std::vector<int32_t>& records)> SqlOrder;
  // The fields shown, in order: stored field name -> shown name. Null or empty: every stored
  // field in table order, less HiddenFields, renamed by Aliases. Shared, so a query opened again
  // over the same description neither copies nor compares it.
  using TShownFields = std::vector<std::pair<std::string, std::string>>;
  std::shared_ptr<const TShownFields> ShownFields;
  std::vector<std::string> HiddenFields;                      // not shown as fields
  std::vector<std::pair<std::string, std::string>> Aliases;   // field name -> shown name
  bool Live = false;             // writes go to the table
  std::shared_ptr<void> KeepAlive;  // whatever the SQL engine must keep while the query is open
  // Fills the temporary table once the query has opened it, before its records are read (the
  // engine may leave filling to then: see DeferReferencedRows); called at most once. Null: the
  // table is filled already.
  std::function<void(TTarnDataManager& table)> FillOnOpen;
};

class TTarnSqlEngine {
 public:
  virtual ~TTarnSqlEngine() = default;
  // Runs the query's text; the last statement must yield a cursor, described in `result`.
  virtual void Open(TTarnQuery& query, TTarnQueryResult& result) = 0;
  // Runs the query's text; returns the rows the last statement changed.
  virtual int ExecSQL(TTarnQuery& query) = 0;
};

// The registered engine (nullptr when none). Registration does not take ownership.
TTarnSqlEngine* SqlEngine();
void RegisterSqlEngine(TTarnSqlEngine* engine);

}  // namespace ll
