// The cursor of one dataset (internal to the engine's dataset layer and the SQL engine).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/search_parser.h"
#include "engine/dataset/tarn_sql_engine.h"
#include "engine/index/data_manager.h"

namespace ll {

class TTarnDatabase;
class TTarnDatabaseManager;
class TTarnDataset;

struct TTarnCursor {
  // Connection.
  TTarnDatabase* database = nullptr;              // the component found or made
  std::unique_ptr<TTarnDatabase> ownDatabase;     // made when no component names the database
  TTarnDatabaseManager* dbManager = nullptr;
  TTarnDataManager* dm = nullptr;
  std::string tableName;
  bool readOnly = false;

  // Fields: per FieldDefs entry, the stored field number (-1: the id column).
  std::vector<int> fieldMap;
  // What FieldDefs and fieldMap hold: filled from the data manager of this serial (0: nothing
  // known), reshaped by a query's result or not, and FieldDefs' version right after. An open of
  // the same table that finds all three unchanged keeps them instead of filling them again.
  uint64_t defsSerial = 0;
  bool defsShaped = false;
  uint64_t defsVersion = 0;

  // The view.
  int indexNo = 0;
  TIndexList list;            // physical record numbers in visible order
  int pos = -1;               // -1 before the first; list.size() after the last
  uint32_t seenCounter = 0;
  bool building = false;
  bool probing = false;       // OnFilterRecord is looking at a candidate

  // Current record.
  std::vector<uint8_t> current;
  bool hasCurrent = false;
  int32_t currentId = 0;

  // Editing.
  std::vector<uint8_t> edit;
  bool editing = false;
  bool inserting = false;
  std::map<int, std::string> blobEdits;  // stored field number -> new contents

  // Filter cache.
  std::string parsedFilter;
  unsigned parsedOptions = 0;
  std::unique_ptr<TSearchNode> filterTree;

  // Range over the current index.
  bool rangeActive = false;
  std::vector<uint8_t> rangeStart, rangeEnd;
  int rangeStartFields = 0, rangeEndFields = 0;
  bool startExclusive = false, endExclusive = false;

  // Set by the SQL engine for query results.
  std::function<bool(const TTarnDataset&, int)> sqlFilter;
  std::function<std::optional<TTarnSqlCandidates>(const TTarnDataset&)> sqlCandidates;
  std::function<void(const TTarnDataset&, std::vector<int32_t>&)> sqlOrder;
  int windowSkip = 0;
  int windowMax = -1;
  std::string distinctFields;

  // FindFirst / FindNext.
  std::vector<int32_t> findList;

  bool Open() const { return dm != nullptr; }
};

}  // namespace ll
