/*
 * Turns result rows that point at stored records into the records of a result table. CopyStored
 * moves each column's bytes from a source record image into a result record, normalising Booleans,
 * amounts and dates on the way. TReferencedRecords builds those records lazily from the record
 * numbers of each row. It also listens to every source storage, and before any source changes it
 * has the target realise its supplied records.
 */
#include "engine/sql/referenced_records.h"

#include <cmath>
#include <cstring>

#include "engine/table/byte_io.h"
#include "framework/core/date_time.h"

namespace ll::sql {

// Uses the raw ten-thousandths when scaling back gives d exactly, e.g. 12.5 gives scaled 125000
// and 125000/10000 is 12.5; otherwise it goes through FromDouble.
ll::Currency AmountOfStored(double d) {
  double scaled = std::nearbyint(d * 10000.0);
  if (std::fabs(d) < 1e11 && scaled / 10000.0 == d)
    return ll::Currency::FromRaw(static_cast<int64_t>(scaled));
  return ll::Currency::FromDouble(d);
}

void CopyStored(const TSourceCopies& source, const uint8_t* from, uint8_t* to, int toNulls) {
  // Null flags are bits of the bitmap after the id (record_layout.h).
  auto isNull = [](const uint8_t* image, int nullOffset, int ef) {
    // Flag ef sits in byte ef/8, bit ef%8: for ef 10 that is byte 1, bit 2.
    return (image[nullOffset + ef / 8] >> (ef % 8)) & 1;
  };
  for (const TCopy& c : source.copies) {
    // Value columns are not touched here.
    if (c.how == TCopyKind::kValue) continue;
    uint8_t* b = to + c.toOffset;
    if (c.how == TCopyKind::kId) {
      // The id is never null, so its flag is cleared unconditionally.
      ll::bytes::PutI32(b, source.dm->Layout().Id(from));
      to[toNulls + c.toEf / 8] &= uint8_t(~(1 << (c.toEf % 8)));
      continue;
    }
    // A null source column leaves the result's null flag untouched.
    if (isNull(from, source.fromNulls, c.fromEf)) continue;
    const uint8_t* a = from + c.fromOffset;
    switch (c.how) {
      case TCopyKind::kBytes: std::memcpy(b, a, size_t(c.size)); break;
      case TCopyKind::kString:
        // Copies at most size-1 bytes and stops at the first zero; the bytes after keep what `to`
        // already held.
        std::memcpy(b, a, strnlen(reinterpret_cast<const char*>(a), size_t(c.size - 1)));
        break;
      case TCopyKind::kBoolean: ll::bytes::PutU16(b, ll::bytes::GetU16(a) != 0 ? 1 : 0); break;
      case TCopyKind::kCurrency: {
        double amount = AmountOfStored(AmountOfStored(ll::bytes::GetF64(a)).ToDouble()).ToDouble();
        ll::bytes::PutF64(b, amount);
        break;
      }
      case TCopyKind::kDate: {
        int32_t days = ll::bytes::GetI32(a);
        // A day count of zero or below reads as null, so its flag stays as it was.
        if (days <= 0) continue;  // reads as null
        ll::bytes::PutI32(b, ll::DateTimeToDayCount(ll::DateOf(ll::DayCountToDateTime(days))));
        break;
      }
      case TCopyKind::kId:
      case TCopyKind::kValue: break;
    }
    to[toNulls + c.toEf / 8] &= uint8_t(~(1 << (c.toEf % 8)));
  }
}

namespace {

class TReferencedRecords final : public ll::TRecordSupplier, public ll::TRecordChangeListener {
 public:
  TReferencedRecords(std::vector<TSourceCopies> sources, std::vector<int64_t> records,
                     size_t width, ll::TTarnDataManager& target)
      : sources_(std::move(sources)), records_(std::move(records)), width_(width),
        target_(target), blank_(target.Layout().NewRecord(0)) {}
  ~TReferencedRecords() override {
    for (const TSourceCopies& s : sources_) s.dm->Storage().RemoveChangeListener(this);
  }
  void Listen() {
    for (const TSourceCopies& s : sources_) s.dm->Storage().AddChangeListener(this);
  }
  // Each record starts as a copy of the blank record and gets id firstId+n. With width 2 and n 3,
  // the record numbers come from records_[6] and records_[7]; a negative number skips that source.
  void Supply(int first, int count, int32_t firstId, uint8_t* out) override {
    const ll::TRecordLayout& layout = target_.Layout();
    const size_t size = blank_.size();
    const int toNulls = layout.NullOffset();
    for (int i = 0; i < count; ++i) {
      const int n = first + i;
      uint8_t* to = out + size_t(i) * size;
      std::memcpy(to, blank_.data(), size);
      layout.SetId(to, firstId + n);
      for (size_t k = 0; k < width_; ++k) {
        const int64_t rec = records_[size_t(n) * width_ + k];
        if (rec >= 0) CopyStored(sources_[k], sources_[k].dm->Record(int(rec)), to, toNulls);
      }
    }
  }
  // Realising lets this supplier go: nothing of it is touched after.
  void BeforeRecordsChange() override { target_.Storage().RealiseSupplied(); }

 private:
  const std::vector<TSourceCopies> sources_;
  const std::vector<int64_t> records_;
  const size_t width_;
  ll::TTarnDataManager& target_;
  // An empty record of the target layout, made once in the constructor.
  const std::vector<uint8_t> blank_;
};

}  // namespace

std::shared_ptr<ll::TRecordSupplier> MakeReferencedRecords(std::vector<TSourceCopies> sources,
                                                           std::vector<int64_t> records,
                                                           size_t width,
                                                           ll::TTarnDataManager& target) {
  auto supplier = std::make_shared<TReferencedRecords>(std::move(sources), std::move(records),
                                                       width, target);
  // Listening starts only once the supplier is fully built and owned.
  supplier->Listen();
  return supplier;
}

}  // namespace ll::sql
