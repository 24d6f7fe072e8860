#include "engine/sql/index_probe.h"

#include <cmath>
#include <limits>

#include "engine/index/data_manager.h"
#include "engine/index/key_compare.h"
#include "framework/core/date_time.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

// ---- conjunct analysis

bool IsConstantTree(TTarnTblExprNode* e) {
  std::vector<TTarnTblExprNodeField*> fields;
  e->CollectFields(fields);
  return fields.empty() && !e->ContainsSubQuery() && !e->ContainsAggregate();
}

std::optional<TTarnValue> ConstantValue(TTarnTblExprNode* e, const TEvalContext& ctx) {
  if (auto* c = dynamic_cast<TTarnTblExprNodeConst*>(e)) {
    if (!c->blobParameter.empty()) return std::nullopt;
    return c->Value();
  }
  if (!IsConstantTree(e)) return std::nullopt;
  try {
    return e->Evaluate(ctx);
  } catch (...) {
    return std::nullopt;  // the evaluator raises it again where the condition is evaluated
  }
}

TTarnTblExprNodeField* PlainField(TTarnTblExprNode* e) {
  auto* f = dynamic_cast<TTarnTblExprNodeField*>(e);
  return f && f->Depth() == 0 && f->Index() >= 0 ? f : nullptr;
}

// ---- key images

// Where a probe's bounds lie, as stored values of the field: records whose stored value lies in
// [low, high] may compare equal to the constant; below `low` they compare less, above `high`
// greater.
struct TKeyBounds {
  ll::TFieldValue low, high;
};

constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

int64_t Clamp(double v, int64_t lo, int64_t hi) {
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

// The stored type of field f (-1: the id column, an integer).
ll::TFieldType StoredType(const ll::TTarnDataManager& dm, int f) {
  return f < 0 ? ll::TFieldType::ftInteger : dm.Layout().Field(f).type;
}

FT SqlType(ll::TFieldType t, int f) {
  return f < 0 ? FT::ftAutoInc : static_cast<FT>(static_cast<int>(t));
}

// The bounds of `value` for field f, or nullopt when the index order does not agree with the
// SQL comparison of the field and this value.
std::optional<TKeyBounds> Bounds(const ll::TTarnDataManager& dm, int f, const TTarnValue& value,
                                 bool equalityOnly, const TSqlFormatSettings& fs) {
  ll::TFieldType st = StoredType(dm, f);
  FT fieldType = SqlType(st, f);
  FT common = CommonType(fieldType, value.type);
  if (common == FT::ftUnknown) return std::nullopt;
  TTarnValue cv;
  try {
    cv = ConvertValue(value, common, fs);
  } catch (...) {
    return std::nullopt;
  }
  if (cv.isNull) return std::nullopt;
  FT vk = ValueKind(value.type);
  switch (st) {
    case ll::TFieldType::ftSmallint:
    case ll::TFieldType::ftWord:
    case ll::TFieldType::ftInteger:
    case ll::TFieldType::ftLargeint: {
      int64_t lo = st == ll::TFieldType::ftSmallint ? -32768
                   : st == ll::TFieldType::ftWord   ? 0
                   : st == ll::TFieldType::ftLargeint ? std::numeric_limits<int64_t>::min()
                                                      : kMin32;
      int64_t hi = st == ll::TFieldType::ftSmallint ? 32767
                   : st == ll::TFieldType::ftWord   ? 65535
                   : st == ll::TFieldType::ftLargeint ? std::numeric_limits<int64_t>::max()
                                                      : kMax32;
      if (IsIntegerType(common)) {
        int64_t k = cv.i < lo ? lo : (cv.i > hi ? hi : cv.i);
        return TKeyBounds{k, k};
      }
      // A float or currency comparison converts the field exactly only while it fits a double's
      // mantissa, which every field but a large integer does.
      if ((common == FT::ftFloat || common == FT::ftCurrency) &&
          st != ll::TFieldType::ftLargeint && std::isfinite(cv.d)) {
        return TKeyBounds{Clamp(std::floor(cv.d), lo, hi), Clamp(std::ceil(cv.d), lo, hi)};
      }
      return std::nullopt;
    }
    case ll::TFieldType::ftFloat:
      if (common != FT::ftFloat || !std::isfinite(cv.d)) return std::nullopt;
      return TKeyBounds{cv.d, cv.d};
    case ll::TFieldType::ftCurrency:
      // Stored values read back rounded to four places, so a stored value within one
      // ten-thousandth of the constant may compare equal.
      if (common != FT::ftCurrency || !std::isfinite(cv.d)) return std::nullopt;
      return TKeyBounds{cv.d - 1e-4, cv.d + 1e-4};
    case ll::TFieldType::ftDate:
    case ll::TFieldType::ftTime:
    case ll::TFieldType::ftDateTime: {
      if (!IsDateTimeType(common) || !(IsTextType(vk) || IsDateTimeType(vk)) || !std::isfinite(cv.d))
        return std::nullopt;
      if (st == ll::TFieldType::ftDate) {
        if (std::fabs(cv.d) > 1e7) return std::nullopt;
        return TKeyBounds{ll::TDateValue{ll::DateTimeToDayCount(std::floor(cv.d))},
                          ll::TDateValue{ll::DateTimeToDayCount(std::ceil(cv.d))}};
      }
      if (st == ll::TFieldType::ftTime) {
        double ms = cv.d * static_cast<double>(ll::kMSecsPerDay);
        if (cv.d < 0 || ms > 2e9) return std::nullopt;
        return TKeyBounds{ll::TTimeValue{static_cast<int32_t>(Clamp(std::floor(ms) - 1, kMin32, kMax32))},
                          ll::TTimeValue{static_cast<int32_t>(Clamp(std::ceil(ms) + 1, kMin32, kMax32))}};
      }
      // Date-times before 30 December 1899 do not count their time of day in the direction of
      // their date, so only constants from that day on are probed; every earlier record then
      // lies entirely on one side of the bound.
      if (cv.d < 0 || cv.d > 1e7) return std::nullopt;
      double ms = ll::DateTimeToMSecs(cv.d);
      return TKeyBounds{ll::TDateTimeValue{ms - 1}, ll::TDateTimeValue{ms + 1}};
    }
    case ll::TFieldType::ftBoolean:
      if (common != FT::ftBoolean) return std::nullopt;
      return TKeyBounds{cv.i != 0, cv.i != 0};
    case ll::TFieldType::ftString:
      if (!equalityOnly || !IsTextType(common)) return std::nullopt;
      return TKeyBounds{cv.s, cv.s};
    case ll::TFieldType::ftWideString: {
      if (!equalityOnly || !IsTextType(common)) return std::nullopt;
      // The same UTF-8 to UTF-16 conversion as the dataset layer's.
      std::u16string w;
      const std::string& s = cv.s;
      for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
          w += static_cast<char16_t>(c);
          ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
          w += static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
          i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
          w += static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                     (s[i + 2] & 0x3F));
          i += 3;
        } else {
          return std::nullopt;
        }
      }
      return TKeyBounds{w, w};
    }
    default:
      return std::nullopt;
  }
}

bool NullableByBit(ll::TFieldType st) {
  switch (st) {
    case ll::TFieldType::ftSmallint: case ll::TFieldType::ftWord: case ll::TFieldType::ftInteger:
    case ll::TFieldType::ftLargeint: case ll::TFieldType::ftFloat:
    case ll::TFieldType::ftCurrency: case ll::TFieldType::ftBoolean:
      return true;
    default:
      return false;
  }
}

// The first index whose first key field is f, ascending; for string fields a case-sensitive
// one is preferred, a case-insensitive one serves equality (its equal run holds every equal
// string).
int ChooseIndex(const ll::TTarnDataManager& dm, int f) {
  int folded = -1;
  bool isString = f >= 0 && (StoredType(dm, f) == ll::TFieldType::ftString ||
                             StoredType(dm, f) == ll::TFieldType::ftWideString);
  for (int i = 0; i < dm.IndexCount(); ++i) {
    const ll::TIndexHeader& h = dm.IndexHeader(i);
    if (h.FieldCount() < 1 || h.fields[0] != f || !h.IsAscending(0)) continue;
    if (isString && h.IsCaseInsensitive(0)) {
      if (folded < 0) folded = i;
      continue;
    }
    return i;
  }
  return folded;
}

}  // namespace

std::optional<TIndexProbe> AnalyseConjunct(TTarnTblExprNode* e, const TEvalContext& ctx) {
  if (!e) return std::nullopt;
  if (auto* cmp = dynamic_cast<TTarnTblExprNodeComparison*>(e)) {
    if (cmp->Children().size() != 2) return std::nullopt;
    TTarnTblExprNode* a = cmp->Children()[0].get();
    TTarnTblExprNode* b = cmp->Children()[1].get();
    bool swapped = false;
    TTarnTblExprNodeField* f = PlainField(a);
    std::optional<TTarnValue> v;
    if (f) {
      v = ConstantValue(b, ctx);
    } else if ((f = PlainField(b))) {
      v = ConstantValue(a, ctx);
      swapped = true;
    }
    if (!f || !v) return std::nullopt;
    TIndexProbe p;
    p.column = f->Index();
    p.value = *v;
    p.valueLiteral = dynamic_cast<const TTarnTblExprNodeConst*>(swapped ? a : b);
    switch (cmp->Op()) {
      case opEQ: p.op = TProbeOp::poEqual; break;
      case opLT: p.op = swapped ? TProbeOp::poGreater : TProbeOp::poLess; break;
      case opLE: p.op = swapped ? TProbeOp::poGreaterEqual : TProbeOp::poLessEqual; break;
      case opGT: p.op = swapped ? TProbeOp::poLess : TProbeOp::poGreater; break;
      case opGE: p.op = swapped ? TProbeOp::poLessEqual : TProbeOp::poGreaterEqual; break;
      default: return std::nullopt;
    }
    return p;
  }
  auto* b = dynamic_cast<TTarnTblExprNodeBoolean*>(e);
  if (!b) return std::nullopt;
  auto& ch = b->Children();
  if (b->Op() == opISNULL && ch.size() == 1) {
    TTarnTblExprNodeField* f = PlainField(ch[0].get());
    if (!f) return std::nullopt;
    TIndexProbe p;
    p.column = f->Index();
    p.op = TProbeOp::poIsNull;
    return p;
  }
  if (b->Op() == opUNKNOWN && ch.size() == 3) {
    TTarnTblExprNodeField* f = PlainField(ch[0].get());
    if (!f) return std::nullopt;
    // BETWEEN and a two-value IN list share their shape; the text tells them apart.
    std::string head = ch[0]->Describe() + " BETWEEN ";
    if (b->Describe().compare(0, head.size(), head) != 0) return std::nullopt;
    std::optional<TTarnValue> lo = ConstantValue(ch[1].get(), ctx);
    std::optional<TTarnValue> hi = ConstantValue(ch[2].get(), ctx);
    if (!lo || !hi) return std::nullopt;
    TIndexProbe p;
    p.column = f->Index();
    p.op = TProbeOp::poBetween;
    p.value = *lo;
    p.high = *hi;
    p.valueLiteral = dynamic_cast<const TTarnTblExprNodeConst*>(ch[1].get());
    p.highLiteral = dynamic_cast<const TTarnTblExprNodeConst*>(ch[2].get());
    return p;
  }
  return std::nullopt;
}

std::vector<TIndexProbe> AnalyseCondition(TTarnTblExprNode* where, const TEvalContext& ctx) {
  std::vector<TTarnTblExprNode*> parts;
  SplitConjuncts(where, parts);
  std::vector<TIndexProbe> out;
  for (auto* p : parts)
    if (auto probe = AnalyseConjunct(p, ctx)) out.push_back(*probe);
  return out;
}

std::optional<int> StoredFieldOfColumn(const ll::TTarnDataManager& dm, int column) {
  int stored = dm.Layout().FieldCount();
  if (column >= 0 && column < stored) return column;
  if (column == stored && dm.IdColumnVisible()) return -1;
  return std::nullopt;
}

std::optional<TProbeRange> ProbeRange(ll::TTarnDataManager& dm, int field, TProbeOp op,
                                      const TTarnValue& value, const TTarnValue& high,
                                      const TSqlFormatSettings& fs) {
  if (field >= dm.Layout().FieldCount()) return std::nullopt;
  int index = ChooseIndex(dm, field);
  if (index < 0) return std::nullopt;
  // The whole list is loaded once: the binary searches of this and every later probe then read
  // memory instead of one index-file entry per step.
  dm.IndexList(index);
  const ll::TRecordLayout& layout = dm.Layout();
  ll::TFieldType st = StoredType(dm, field);
  bool isString = st == ll::TFieldType::ftString || st == ll::TFieldType::ftWideString;
  bool folded = dm.IndexHeader(index).IsCaseInsensitive(0);
  TProbeRange r;
  r.indexNo = index;
  int n = dm.RecordCount();
  // One key image serves every search: each sets the key field afresh (a record image with
  // every field null; only the key field is compared).
  std::vector<uint8_t> keyImage = layout.NewRecord(0);
  auto key = [&](const ll::TFieldValue& v) {
    if (field < 0) layout.SetId(keyImage.data(), static_cast<int32_t>(std::get<int64_t>(v)));
    else layout.SetValue(keyImage.data(), field, v);
    return keyImage.data();
  };
  if (op == TProbeOp::poIsNull) {
    if (field < 0) return TProbeRange{index, 0, 0};  // the id column is never null
    if (!NullableByBit(st)) return std::nullopt;
    r.first = 0;
    r.last = dm.UpperBound(index, keyImage.data(), 1);
    return r;
  }
  if (value.isNull || (op == TProbeOp::poBetween && high.isNull)) return TProbeRange{index, 0, 0};
  if (isString && (op != TProbeOp::poEqual)) return std::nullopt;
  if (folded && !isString) return std::nullopt;
  std::optional<TKeyBounds> b = Bounds(dm, field, value, op == TProbeOp::poEqual, fs);
  if (!b) return std::nullopt;
  // Records whose field is null sort first and satisfy no comparison (equality never needs it:
  // its bounds are values, which nulls sort before).
  int nonNull = field < 0 || op == TProbeOp::poEqual ? 0 : dm.UpperBound(index, keyImage.data(), 1);
  try {
    switch (op) {
      case TProbeOp::poEqual: {
        r.first = dm.LowerBound(index, key(b->low), 1);
        const ll::TIndexHeader& h = dm.IndexHeader(index);
        if (b->low == b->high && h.IsUnique() && h.FieldCount() == 1) {
          // A unique index on the field alone holds at most one record of a key: the run is
          // that record when its key equals, else empty.
          r.last = r.first;
          if (r.first < n) {
            ll::TKeyComparer cmp(layout, h);
            if (cmp.Compare(dm.Record(dm.RecordAt(index, r.first)), keyImage.data(), 1) == 0)
              r.last = r.first + 1;
          }
        } else {
          r.last = dm.UpperBound(index, key(b->high), 1);
        }
        break;
      }
      case TProbeOp::poLess:
      case TProbeOp::poLessEqual:
        r.first = nonNull;
        r.last = dm.UpperBound(index, key(b->high), 1);
        break;
      case TProbeOp::poGreater:
      case TProbeOp::poGreaterEqual:
        r.first = std::max(nonNull, dm.LowerBound(index, key(b->low), 1));
        r.last = n;
        break;
      case TProbeOp::poBetween: {
        std::optional<TKeyBounds> h = Bounds(dm, field, high, false, fs);
        if (!h) return std::nullopt;
        r.first = std::max(nonNull, dm.LowerBound(index, key(b->low), 1));
        r.last = dm.UpperBound(index, key(h->high), 1);
        break;
      }
      default:
        return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;  // a value the field cannot hold: scan instead
  }
  if (r.last < r.first) r.last = r.first;
  return r;
}

std::vector<int32_t> RangeRecords(ll::TTarnDataManager& dm, const TProbeRange& range) {
  std::vector<int32_t> out;
  if (range.Size() <= 0) return out;
  out.reserve(static_cast<size_t>(range.Size()));
  const ll::TIndexList& list = dm.IndexList(range.indexNo);
  out.assign(list.begin() + range.first, list.begin() + range.last);
  return out;
}

std::optional<TCandidateRecords> NarrowestCandidates(ll::TTarnDataManager& dm,
                                                     const std::vector<TIndexProbe>& probes,
                                                     const TSqlFormatSettings& fs) {
  std::optional<TProbeRange> best;
  for (const TIndexProbe& p : probes) {
    std::optional<int> field = StoredFieldOfColumn(dm, p.column);
    if (!field) continue;
    std::optional<TProbeRange> r = ProbeRange(dm, *field, p.op, p.value, p.high, fs);
    if (r && (!best || r->Size() < best->Size())) best = r;
    if (best && best->Size() == 0) break;
  }
  if (!best) return std::nullopt;
  TCandidateRecords out;
  out.indexNo = best->indexNo;
  out.records = RangeRecords(dm, *best);
  return out;
}

std::optional<std::vector<int32_t>> MatchingByIndex(ll::TTarnDataManager& dm, int field,
                                                    const TTarnValue& value,
                                                    const TSqlFormatSettings& fs) {
  std::optional<TProbeRange> r = ProbeRange(dm, field, TProbeOp::poEqual, value, value, fs);
  if (!r) return std::nullopt;
  return RangeRecords(dm, *r);
}

}  // namespace ll::sql
