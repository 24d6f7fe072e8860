// Restructuring a closed table: rebuilding its files to new field and index definitions while
// keeping every record and id.
//
// The table is renamed to a backup name (name + "_backup", then name + "_backup0", "_backup1" ...
// while such a table exists), a new table of the old name is created from the new definitions
// (index names beginning with "@" left out; automatic indexes when asked), and every record is
// copied. Each source field goes to the new field of the same name; otherwise to the new field at
// the same position when that field's name is not a source field and its type is the source
// field's type (a renamed field); otherwise its values are dropped. Values are carried by kind
// (text, integer, Boolean, float, date-time, blob bytes) and converted to the new type; null
// stays null. Ids are kept and the id counter is carried over. Finally the backup is deleted.
//
// Failures delete the new table, give the backup its name back and raise ETarnError:
// "Error in TTarnDataset.RestructureTable - " + reason while creating, and
// "Error in TTarnDataset.RestructureTable - error while saving data. Restructure aborted. " +
// reason while copying. When the backup cannot be given its name back, the records stay in the
// backup table and the message ends with RestoreFailedNote, which names it.
//
// This is the one restructure of the program: datasets (TTarnTable::RestructureTable) and SQL
// ALTER TABLE come here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/index/data_manager.h"

namespace ll {

struct TRestructureParams {
  std::vector<TFieldDef> fields;   // the new field definitions (an ftAutoInc one names the id column)
  std::vector<TIndexDef> indexes;  // the new index definitions
  bool autoIndexes = false;
  bool keepAutomaticIndexes = false;  // also when the table has automatic indexes now
  TTableCreateOptions options;     // encryption, password, blob compression and block size
  std::string sourcePassword;      // password of the table as it is now
  std::function<void(double percent)> progress;  // rises to 100
};

void RestructureTable(TAbstractPlainFileSystem& fs, const std::string& tableName,
                      const TRestructureParams& params);

// " The table could not be given back its name (" + reason + "); its records are kept in table
// \"" + backup + "\"."
std::string RestoreFailedNote(const std::string& backup, const std::string& reason);

// The backup name RestructureTable uses for `tableName` in `fs`.
std::string RestructureBackupName(TAbstractPlainFileSystem& fs, const std::string& tableName);

}  // namespace ll
