/*
 * Maps an error code to its fixed message text, which is used when a failed run is reported. None
 * and any value outside the enumeration yield an empty text.
 */
#include "archive/archive_format.h"

namespace ll::archive {

std::string_view ArchiveErrorText(int32_t code) {
  // The integer is cast to the enum, so a code that names no enumerator matches no case and falls
  // through to the empty return.
  switch (static_cast<TArchiveError>(code)) {
    case TArchiveError::CannotReadFile: return "Cannot read file";
    case TArchiveError::OverwritingFailed: return "Overwriting file failed";
    case TArchiveError::CannotReadArchive: return "Cannot read archive";
    case TArchiveError::CannotWriteArchive: return "Cannot write to archive";
    case TArchiveError::InvalidArchiveType: return "Invalid archive type";
    case TArchiveError::CompressionError: return "Compression error";
    case TArchiveError::CannotCreateTempFile: return "Cannot create temporary file to save the file IDs";
    case TArchiveError::UnsafeEntryName: return "Archive entry name points outside the target folder";
    case TArchiveError::None: break;
  }
  return "";
}

}  // namespace ll::archive
