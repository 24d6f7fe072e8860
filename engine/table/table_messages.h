// The fixed failure texts of table storage. Callers and users see exactly these.
#pragma once

#include <string>

namespace ll::msg {

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

inline const char* const kUnsupportedType =
    "Error in TTarnDataManager.CreateTable - Unsupported DB type!";
inline const char* const kEmptyFieldName = "TTarnDataManager.CreateTable - field name is empty.";
inline const char* const kIllegalStringSize =
    "Error in TTarnDataManager.CreateTable - illegal string size !";
inline const char* const kIllegalWideStringSize =
    "Error in TTarnDataManager.CreateTable - illegal wide string size !";
inline const char* const kIllegalBytesSize =
    "Error in TTarnDataManager.CreateTable - illegal ftBytes size !";
inline const char* const kEmptyIndexName =
    "Index name cannot be not blank. Please set non-blank index name.";

// The 253 in this text is a literal and does not follow kMaxNameLength, so changing the limit also
// means changing both texts.
inline std::string FieldNameTooLong(const std::string& name) {
  return "Field name must have <= 253 chars. Please shorten field name \"" + name + "\"";
}
inline std::string IndexNameTooLong(const std::string& name) {
  return "Index name must have <= 253 chars. Please shorten index name \"" + name + "\"";
}
// The prefix brings its own trailing space. With prefix "Invalid field name " and name a.b the
// text starts: Invalid field name "a.b". Make sure.
inline std::string InvalidName(const char* prefix, const std::string& name) {
  return std::string(prefix) + "\"" + name + "\". " +
         "Make sure that the name doen't contain a period (.)," +
         "bracket ([]) leading or trailing space, or non-printable " +
         "character such as a carriage return";
}
inline std::string InvalidFieldName(const std::string& name) {
  return InvalidName("Invalid field name ", name);
}
inline std::string InvalidIndexName(const std::string& name) {
  return InvalidName("Invalid index name ", name);
}
inline std::string FieldNotFound(const std::string& name) {
  return "Error in TTarnDataManager.InternalGetFieldNo - field \"" + name + "\" not found!";
}
// ReadHeaders passes "NAN" or the version with two decimals.
inline std::string InvalidOldVersion(const std::string& v) {
  return "Error opening table - invalid version = " + v;
}
// With table orders, v 5.00 and engine 4.50 this gives "... in file orders.dat (version = 5.00,
// internalCurrentVersion = 4.50) !". The ".dat" is written as a literal here, not taken from
// kDataExt.
inline std::string InvalidNewVersion(const std::string& table, const std::string& v,
                                     const std::string& engine) {
  return "Error in TTarnDataManager.OpenTable - Invalid db engine version in file " + table +
         ".dat" + " (version = " + v + ", internalCurrentVersion = " + engine + ") !";
}
// ReadHeaders returns this for a file of an older version that was opened read-only.
inline const char* const kConvertReadOnly =
    "Error in TTarnDataManager.ConvertToCurrentTable - table is in ReadOnly mode!";
inline const char* const kNoFreePages = "TzqRecordsArray.GetPageToUse - There are no free pages.";
// StoreBlob passes the first block and the block count of the run whose write failed.
inline std::string BlobFlushError(long long a, long long b) {
  return "TzqBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
         std::to_string(a) + ", bc = " + std::to_string(b);
}
// StoreBlob passes -1 for both sizes when the blob exceeds 0x7FFFFFFF bytes. In every other case
// it passes the byte count and 0.
inline std::string CompressError(int level, long long original, long long result) {
  return "Error in TTarnDataManager.zqWriteBLOBValue - zqCompress compressing error! mode = " +
         std::to_string(level) + ", tSize = " + std::to_string(original) +
         ", hSize = " + std::to_string(result);
}
inline const char* const kBlobNoPassword =
    "Error in TTarnDataManager.zqWriteBLOBValue - no password specified.";
// For `run`, ReadBlob passes the index of the run that read short, 0 when the stored length cannot
// give the original length, or the run count when nothing decompresses.
inline std::string DecompressError(int level, long long run, long long length, long long out) {
  return "Error in TTarnDataManager.zqReadBLOBValue - zqDecompress decompressing error! mode = " +
         std::to_string(level) + ", k = " + std::to_string(run) +
         ", tSize = " + std::to_string(length) + ", hSize = " + std::to_string(out);
}
inline const char* const kBlobVersionTooOld =
    "Error in TTarnDataManager.zqReadBLOBValue - table version too old. Try to open it by "
    "TarnTable version 2.20";
// ReadBlob raises this when the decompressed bytes do not match the check stored in the blob
// header.
inline const char* const kBlobCrcError = "Error in TTarnDataManager.zqReadBLOBValue - crc error";
inline std::string UnsupportedCompression(int level) {
  return "Error in TTarnDataManager.zqReadBLOBValue - decompressing error, mode=" +
         std::to_string(level) + ".";
}
// Close raises this after closing the files when the blob header count differs from the record
// count.
inline const char* const kCloseBlobCount =
    "TTarnDataManager.CloseTable - tableHeader.RecordCount <> blobFileHeader.RecordCount";
inline const char* const kCloseFlushFailed =
    "TTarnDataManager.CloseTable - Cannot flush changes. Probably the table is opened by other "
    "application.";
// The argument is the full file name, extension included.
inline std::string DeleteFileFailed(const std::string& file) {
  return "Error in TTarnDataManager.DeleteTable - " + file + " file cannot be deleted.";
}
inline std::string RenameOverwrite(const std::string& file) {
  return "Error in TTarnDataManager.RenameTable - " + file + " file cannot be overwritten";
}
inline std::string RenameFailed(const std::string& file) {
  return "Error in TTarnDataManager.RenameTable - " + file + " file cannot be renamed.";
}
// Create passes created = true. Opening passes false together with the table's read-only flag.
inline std::string OpenFileFailed(const std::string& file, bool created, bool readOnly) {
  return "TTarnDataManager.OpenFiles - can not open file \"" + file + "\", bCreated = " +
         (created ? "True" : "False") + ", ReadOnly = " + (readOnly ? "True" : "False");
}
inline std::string DeleteRecordPos(long long n) {
  return "TTarnDataManager.zqDeleteRecord - invalid record Number, recPos = " + std::to_string(n);
}
inline std::string DeleteRecordLast(long long n) {
  return "TTarnDataManager.zqDeleteRecord - invalid record Number, last = " + std::to_string(n);
}
inline const char* const kBlobMapCount =
    "TTarnDataManager.zqAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount";
// This is used only when the blob index failed to decompress. Other faults in the index are
// reported through Damaged.
inline std::string BlobHeadersCorrupted(const std::string& table) {
  return "Table is corrupted - blob headers cannot be decompressed. TableName = " + table;
}
// Raised when an encrypted table needs its cipher (to read records, seal images or read blobs) and
// has none.
inline const char* const kCryptBufferNil =
    "Error in TTarnDataManager.ChangeBufferEncryption - buffer 0 pointer.";
// LoadRecords raises this when a decrypted record does not match its own record check.
inline const char* const kCryptCrcDecoding =
    "Error in TTarnDataManager.ChangeBufferEncryption - crc error, decoding";
// Blob stream texts (raised by the dataset layer's blob streams).
inline const char* const kBlobStreamReadOnlyDataset =
    "Error in TTarnBlobStream.Create - Dataset is read only!";
inline const char* const kBlobStreamReadOnly =
    "Error in TTarnBlobStream.Write - blob stream is read only!";

// Damage found while opening, for which the engine has no fixed text of its own.
inline std::string Damaged(const std::string& table, const std::string& what) {
  // `what` is a lowercase phrase without a final period, for example: Table "orders" is damaged:
  // unknown id column kind
  return "Table \"" + table + "\" is damaged: " + what;
}

}  // namespace ll::msg
