// Types shared by the engine's session, database and dataset components.
#pragma once

#include <functional>
#include <string>

#include "engine/container/pfs_manager.h"       // TDatabaseFileMode (dfmCompact, dfmNormal, dfmLarge)
#include "engine/container/plain_file_system.h"  // TStoreMode (smFolder .. smTemporary)
#include "engine/crypt/compression.h"            // TCompressionLevel (clNone .. clMax)
#include "framework/db/component.h"

namespace ll {

class TTarnDataset;

// The engine version as CurrentVersion reads it (two decimals, a point, one trailing blank).
inline constexpr const char* kTarnCurrentVersion = "6.03 ";

// Which long operation a progress event reports.
enum TzqProgressProcess : int {
  ppImport = 0,
  ppExport = 1,
  ppRestructure = 2,
  ppCopy = 3,
  ppRepair = 4,
  ppCompact = 5,
};

using TTarnTblPasswordEvent = std::function<void(TComponent* sender, bool& continueOpen)>;
using TProgressEvent = std::function<void(TComponent* sender, double percentDone,
                                          TzqProgressProcess process, bool& cancel)>;
using TzqProgressEvent =
    std::function<void(TTarnDataset* sender, double percentDone, TzqProgressProcess process)>;
using TBuildIndexesProgressEvent =
    std::function<void(TTarnDataset* sender, double percentDone, bool start, bool finish)>;

enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
using TUpdateRecordEvent =
    std::function<void(TTarnDataset* dataSet, TUpdateKind kind, TUpdateAction& action)>;

}  // namespace ll
