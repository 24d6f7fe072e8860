// The on-disk layout of a table's data file (".dat") and blob files (".bif", ".bdf").
//
// All integers are little-endian. The data file is: table header (284 bytes), F field headers of
// 267 bytes, then R fixed-size records of S bytes. See docs/formats/table.md for the byte tables.
#pragma once

#include <cstdint>

#include "engine/crypt/compression.h"  // TCompressionLevel, stored in the table header
#include "framework/core/field_type.h"   // TFieldType, stored in field headers

namespace ll {

// How the id column is shown: kind 240 when a table was created with an AutoInc field (the id
// column is that field), 252 when the id column is hidden.
enum class TIdColumnKind : uint8_t { ikVisible = 240, ikHidden = 252 };

inline constexpr double kTableFormatVersion = 4.5;
// The engine version written in messages about unreadable versions.
inline constexpr double kEngineVersion = 4.5;

// Table header.
inline constexpr int kTableHeaderSize = 284;
inline constexpr int kHdrLastId = 0;            // int32
inline constexpr int kHdrIdColumnName = 4;      // 256-byte length-prefixed string
inline constexpr int kHdrFieldCount = 260;      // int32, id column not counted
inline constexpr int kHdrRecordCount = 264;     // int32
inline constexpr int kHdrVersion = 268;         // double
inline constexpr int kHdrOldVersion = 40;       // double, files of versions before 4.5
inline constexpr int kHdrIdColumnKind = 276;    // byte
inline constexpr int kHdrBlobCompression = 277; // byte
inline constexpr int kHdrEncrypted = 278;       // byte
inline constexpr int kHdrCounterCopy = 279;     // byte: low byte of the change counter
inline constexpr int kHdrChangeCounter = 280;   // uint32

// Field header.
inline constexpr int kFieldHeaderSize = 267;
inline constexpr int kFhName = 0;       // 256-byte length-prefixed string
inline constexpr int kFhType = 256;     // byte
inline constexpr int kFhSize = 259;     // int32 stored size
inline constexpr int kFhRequired = 263; // byte

inline constexpr int kNameFieldSize = 256;  // length byte + 255 characters
inline constexpr int kMaxNameLength = 253;  // longest field or index name accepted

// Record trailer: id (4), null bitmap (B), record check (13), padded to at least 32 bytes.
inline constexpr int kIdSize = 4;
inline constexpr int kRecordCheckSize = 13;
inline constexpr int kMinTrailerSize = 32;

// Blob index file image (stored as 4-byte length + zlib stream).
inline constexpr int kBlobFileHeaderSize = 24;
inline constexpr int kBlobHeaderSize = 32;
inline constexpr int kBlobRunSize = 8;
inline constexpr int kBlobCheckSize = 16;
inline constexpr int32_t kDefaultBlobBlockSize = 512;

// Index file header: change counter, index count, version.
inline constexpr int kIndexFileHeaderSize = 16;

// Framework index options as stored (a byte of set bits).
inline constexpr uint8_t kIxPrimary = 1;
inline constexpr uint8_t kIxUnique = 2;
inline constexpr uint8_t kIxDescending = 4;
inline constexpr uint8_t kIxCaseInsensitive = 8;

inline constexpr const char* kDataExt = ".dat";
inline constexpr const char* kIndexExt = ".idx";
inline constexpr const char* kBlobIndexExt = ".bif";
inline constexpr const char* kBlobDataExt = ".bdf";

// The framework's graphic stream header that graphic blobs are stored without.
inline constexpr int kGraphicHeaderSize = 8;

}  // namespace ll
