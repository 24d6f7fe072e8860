// String, date, system, CAST, aggregate and sub-query nodes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/sql/expr_node.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/syntax.h"
#include "framework/core/calendar_names.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

// Byte offsets of the characters of a UTF-8 text, plus its length at the end.
std::vector<size_t> CharStarts(const std::string& s) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, and every other byte starts one. "aé"
  // (bytes 61 C3 A9) gives {0, 1, 3}; an empty text gives {0}.
  std::vector<size_t> starts;
  for (size_t k = 0; k < s.size(); ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) starts.push_back(k);
  starts.push_back(s.size());
  return starts;
}

int64_t CharCount(const std::string& s) { return static_cast<int64_t>(CharStarts(s).size()) - 1; }

// These two arrays and the messages they feed are indexed by kind_, so their order must follow the
// Kind enumerators.
const char* const kStringFunctionNames[] = {"UPPER", "LOWER", "TRIM",   "LTRIM",
                                            "RTRIM", "SUBSTRING", "LENGTH", "POS"};
const int kStringFunctionCodes[] = {2097, 2098, 2099, 2100, 2101, 2102, 2121, 2122};

}  // namespace

// ---- string functions

TTarnTblExprNodeStringFunction::TTarnTblExprNodeStringFunction(Kind kind)
    : TTarnTblExprNode(kind == kUpper   ? opUPPER
                       : kind == kLower ? opLOWER
                       : kind == kTrim  ? opTRIM
                       : kind == kLTrim ? opLTRIM
                       : kind == kRTrim ? opRTRIM
                                        : opUNKNOWN),
      kind_(kind) {}

// Types are checked here only when they are already known; an ftUnknown argument passes, and
// Evaluate checks the text arguments again on each call. Functions returning text keep a
// wide-string argument wide (anything else gives ftString) and take the first argument's size.
void TTarnTblExprNodeStringFunction::Bind(TBindContext& bc) {
  TTarnTblExprNode::Bind(bc);
  auto needString = [&](size_t k) {
    FT t = children_[k]->ResultType();
    if (t != FT::ftUnknown && !IsTextType(ValueKind(t)))
      RaiseNative(kStringFunctionCodes[kind_], {std::string(kStringFunctionNames[kind_])});
  };
  auto needInteger = [&](size_t k) {
    FT t = children_[k]->ResultType();
    if (t != FT::ftUnknown && !IsIntegerType(t)) RaiseNative(2107);
  };
  switch (kind_) {
    case kSubstring:
      needString(0);
      for (size_t k = 1; k < children_.size(); ++k) needInteger(k);
      type_ = ValueKind(children_[0]->ResultType()) == FT::ftWideString ? FT::ftWideString
                                                                        : FT::ftString;
      size_ = children_[0]->ResultSize();
      break;
    case kLength:
      needString(0);
      type_ = FT::ftInteger;
      break;
    case kPos:
      needString(0);
      needString(1);
      type_ = FT::ftInteger;
      break;
    default:
      needString(0);
      type_ = ValueKind(children_[0]->ResultType()) == FT::ftWideString ? FT::ftWideString
                                                                        : FT::ftString;
      size_ = children_[0]->ResultSize();
      break;
  }
}

TTarnValue TTarnTblExprNodeStringFunction::Evaluate(const TEvalContext& ctx) {
  std::vector<TTarnValue> args;
  for (auto& c : children_) {
    args.push_back(c->Evaluate(ctx));
    // Any null argument makes the whole result null of the bound type, before any type check runs.
    if (args.back().isNull) return TTarnValue::Null(type_);
  }
  for (size_t k = 0; k < args.size(); ++k) {
    // Only the first argument must be text, plus the second one for POS.
    bool wantString = k == 0 || kind_ == kPos;
    if (wantString && !IsTextType(ValueKind(args[k].type)))
      RaiseNative(kStringFunctionCodes[kind_], {std::string(kStringFunctionNames[kind_])});
  }
  std::string s = args[0].s;
  switch (kind_) {
    case kUpper:
      // The case is changed byte by byte with the C library, so in the default C locale only ASCII
      // letters change.
      for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return TTarnValue::String(s, type_);
    case kLower:
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return TTarnValue::String(s, type_);
    case kTrim:
    case kLTrim:
    case kRTrim: {
      // Only the space character is trimmed; tabs and other blanks stay.
      size_t a = 0, b = s.size();
      if (kind_ != kRTrim)
        while (a < b && s[a] == ' ') ++a;
      if (kind_ != kLTrim)
        while (b > a && s[b - 1] == ' ') --b;
      return TTarnValue::String(s.substr(a, b - a), type_);
    }
    // Positions count characters from 1. "abcdef" with from 2 and length 3 gives first 2 and last
    // min(6, 4) = 4, so "bcd". From 0 with length 3 gives first 1 and last 2, so "ab": positions
    // before 1 use up length. Without a length, from 3 gives "cdef". A start past the end or a
    // length of 0 or less gives "".
    case kSubstring: {
      if (!IsIntegerType(ValueKind(args[1].type))) RaiseNative(2107);
      std::vector<size_t> starts = CharStarts(s);
      int64_t n = static_cast<int64_t>(starts.size()) - 1;
      int64_t from = args[1].i;
      int64_t len = n;
      if (args.size() > 2) {
        if (!IsIntegerType(ValueKind(args[2].type))) RaiseNative(2107);
        len = args[2].i;
      }
      int64_t first = std::max<int64_t>(from, 1);
      int64_t last = args.size() > 2 ? std::min<int64_t>(n, from + len - 1) : n;
      if (len <= 0 || first > last) return TTarnValue::String("", type_);
      return TTarnValue::String(s.substr(starts[first - 1], starts[last] - starts[first - 1]),
                                type_);
    }
    case kLength:
      return TTarnValue::Integer(CharCount(s));
    case kPos: {
      // The first argument is searched for in the second. The byte offset found is turned into a
      // character position: POS('c', 'aéc') finds byte 3, and CharCount("aé") + 1 gives 3. An
      // empty needle gives 1; a miss gives 0.
      const std::string& hay = args[1].s;
      size_t at = hay.find(s);
      if (at == std::string::npos) return TTarnValue::Integer(0);
      return TTarnValue::Integer(CharCount(hay.substr(0, at)) + 1);
    }
  }
  return TTarnValue::Null(type_);
}

std::string TTarnTblExprNodeStringFunction::Describe() const {
  std::string s = std::string(kStringFunctionNames[kind_]) + "(";
  for (size_t k = 0; k < children_.size(); ++k) s += (k ? ", " : "") + children_[k]->Describe();
  return s + ")";
}

// ---- TODATE / TOSTRING formats

namespace {

// Indexed by Element, so the order of the names must match the enum.
const char* const kElementNames[26] = {"YYYY", "YY",  "YEAR", "Q",    "MONTH", "MON",  "MM",
                                       "M",    "RM",  "DDD",  "DD",   "DAY",   "DY",   "DW",
                                       "D",    "HH12", "HH24", "HH",  "H12",   "H24",  "H",
                                       "NN",   "N",   "SS",   "S",    "AMPM"};
enum Element {
  eYYYY, eYY, eYEAR, eQ, eMONTH, eMON, eMM, eM, eRM, eDDD, eDD, eDAY, eDY, eDW, eD, eHH12,
  eHH24, eHH, eH12, eH24, eH, eNN, eN, eSS, eS, eAMPM
};

std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

const char* const kRoman[12] = {"I",   "II", "III", "IV", "V",  "VI",
                                "VII", "VIII", "IX", "X", "XI", "XII"};

int ParseDigits(const std::string& text) {
  if (text.empty()) throw ll::Exception("'' is not a valid integer value");
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      throw ll::Exception("'" + text + "' is not a valid integer value");
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// At each position the longest element name matching case-insensitively wins, so "HH24" beats "HH"
// and "H", and "MONTH" beats "MON" and "M". Text in single or double quotes is literal, and an
// unclosed quote runs to the end. Other characters become literals, and adjacent literals merge.
// Example: "DD.MM.YYYY" gives DD, ".", MM, ".", YYYY.
std::vector<TDateFormatElement> ParseDateFormat(const std::string& format) {
  std::vector<TDateFormatElement> out;
  auto addLiteral = [&](const std::string& s) {
    if (s.empty()) return;
    if (!out.empty() && out.back().element < 0)
      out.back().literal += s;
    else
      out.push_back({-1, s});
  };
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '\'' || c == '"') {
      size_t end = format.find(c, i + 1);
      if (end == std::string::npos) end = format.size();
      addLiteral(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    int best = -1;
    size_t bestLen = 0;
    for (int e = 0; e < 26; ++e) {
      size_t len = std::char_traits<char>::length(kElementNames[e]);
      // Names no longer than the current best, and names running past the end of the format, are
      // skipped.
      if (len <= bestLen || i + len > format.size()) continue;
      bool eq = true;
      for (size_t k = 0; k < len && eq; ++k)
        eq = std::toupper(static_cast<unsigned char>(format[i + k])) == kElementNames[e][k];
      if (eq) {
        best = e;
        bestLen = len;
      }
    }
    if (best < 0) {
      addLiteral(std::string(1, c));
      ++i;
    } else {
      out.push_back({best, {}});
      i += bestLen;
    }
  }
  return out;
}

// A fixed width per element sizes TOSTRING's result: MONTH 9, DAY 12, four-digit years 4, MON and
// DDD 3, Q 1, literals their byte length, and every other element 2. Example: "DD.MM.YYYY" gives 2
// + 1 + 2 + 1 + 4 = 10.
int ElementsWidth(const std::vector<TDateFormatElement>& elements) {
  int w = 0;
  for (const auto& e : elements) {
    switch (e.element) {
      case -1: w += static_cast<int>(e.literal.size()); break;
      case eYYYY: case eYEAR: w += 4; break;
      case eQ: w += 1; break;
      case eMONTH: w += 9; break;
      case eMON: case eDDD: w += 3; break;
      case eDAY: w += 12; break;
      default: w += 2; break;
    }
  }
  return w;
}

// The value is decoded once and each element appends its part. For 5 March 2024 14:07:09,
// "DD.MM.YYYY HH24:NN" gives "05.03.2024 14:07", Q gives "1" and RM gives "III".
std::string FormatWithElements(const std::vector<TDateFormatElement>& elements,
                               double dateTime, const TSqlFormatSettings& fs) {
  int y, m, d, h, n, s, ms;
  DecodeDate(dateTime, y, m, d);
  DecodeTime(dateTime, h, n, s, ms);
  std::string out;
  char b[16];
  for (const auto& e : elements) {
    switch (e.element) {
      case -1: out += e.literal; break;
      case eYYYY:
      case eYEAR:
        std::snprintf(b, sizeof b, "%04d", y);
        out += b;
        break;
      case eYY: out += TwoDigits(y % 100); break;
      // Months 1-3 give quarter 1 and 4-6 give quarter 2: March gives (3 - 1) / 3 + 1 = 1.
      case eQ: out += std::to_string((m - 1) / 3 + 1); break;
      case eMONTH: out += kLongMonthNames[m - 1]; break;
      case eMON: out += kShortMonthNames[m - 1]; break;
      case eMM: out += TwoDigits(m); break;
      case eM: out += std::to_string(m); break;
      case eRM: out += kRoman[m - 1]; break;
      case eDDD: out += std::to_string(DayOfYear(dateTime)); break;
      case eDD: out += TwoDigits(d); break;
      case eD: out += std::to_string(d); break;
      // The % 7 turns Monday..Saturday into 1..6 and Sunday into 0.
      case eDAY: out += kLongDayNames[DayOfWeekMonday1(dateTime) % 7]; break;
      case eDY: out += kShortDayNames[DayOfWeekMonday1(dateTime) % 7]; break;
      case eDW: out += std::to_string(DayOfWeekMonday1(dateTime)); break;
      case eHH12: case eHH: out += TwoDigits(h % 12); break;
      case eHH24: out += TwoDigits(h); break;
      case eH12: case eH: out += std::to_string(h % 12); break;
      case eH24: out += std::to_string(h); break;
      case eNN: out += TwoDigits(n); break;
      case eN: out += std::to_string(n); break;
      case eSS: out += TwoDigits(s); break;
      case eS: out += std::to_string(s); break;
      case eAMPM: out += h < 12 ? fs.timeAMString : fs.timePMString; break;
    }
  }
  return out;
}

// Reads by position: each element takes a fixed number of characters and each literal skips its
// own length, so the text must line up with the format. ParseDigits throws on an empty or
// non-digit part. Fields the format lacks stay 0. "05.03.2024" with "DD.MM.YYYY" gives d 5, mo 3
// and y 2024, that is 5 March 2024 at 00:00.
double ReadWithElements(const std::vector<TDateFormatElement>& elements,
                        const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  size_t pos = 0;
  // Past the end this returns an empty part, on which ParseDigits throws. Near the end substr
  // returns fewer than n characters; in both cases pos still advances by n.
  auto take = [&](size_t n) {
    std::string part = pos < text.size() ? text.substr(pos, n) : std::string();
    pos += n;
    return part;
  };
  // Takes two characters only when the next one is a digit: with M, "5/3" reads "5" and "12/3"
  // reads "12".
  auto oneOrTwo = [&]() {
    size_t n = (pos + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[pos + 1])))
                   ? 2 : 1;
    return ParseDigits(take(n));
  };
  for (const auto& e : elements) {
    switch (e.element) {
      case -1: pos += e.literal.size(); break;
      case eYYYY: case eYEAR: y = ParseDigits(take(4)); break;
      // Two digits are taken as they stand, so "24" is year 24; unlike TryTextToDate, no century
      // is added.
      case eYY: y = ParseDigits(take(2)); break;
      case eQ: {
        // A quarter stands for its first month.
        int q = ParseDigits(take(1));
        mo = q >= 1 && q <= 4 ? 3 * q - 2 : 0;
        break;
      }
      case eMM: mo = ParseDigits(take(2)); break;
      case eDD: d = ParseDigits(take(2)); break;
      case eNN: mi = ParseDigits(take(2)); break;
      case eSS: s = ParseDigits(take(2)); break;
      case eM: mo = oneOrTwo(); break;
      case eD: d = oneOrTwo(); break;
      case eN: mi = oneOrTwo(); break;
      case eS: s = oneOrTwo(); break;
      // Two characters are consumed either way, but the hour is set only when the second one is a
      // digit.
      case eHH12: case eHH24: case eHH: {
        std::string part = take(2);
        if (part.size() == 2 && std::isdigit(static_cast<unsigned char>(part[1])))
          h = ParseDigits(part);
        break;
      }
      case eH12: case eH24: case eH: h = oneOrTwo(); break;
      case eAMPM: {
        std::string part = take(2);
        std::string up = part;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // PM adds 12 to the hour read so far, so this element must follow the hour: "03 PM" with
        // "HH AMPM" gives 15.
        if (up == "PM") h += 12;
        else if (up != "AM") RaiseNative(2146, {part});
        break;
      }
      // Name, day-of-year, weekday and Roman-month elements are not read. They skip as many
      // characters as their own name has: MONTH skips 5 and DY skips 2.
      default:
        pos += std::char_traits<char>::length(kElementNames[e.element]);
        break;
    }
  }
  if (h > 23 || mi > 59 || s > 59) throw ll::Exception("Invalid argument to time encode");
  double date = 0;
  // The date part is encoded only when year, month and day are all non-zero. Otherwise the result
  // is a time of day on day 0: "14:30" with "HH24:NN" gives 14.5 / 24.
  if (y != 0 && mo != 0 && d != 0) {
    if (!TryEncodeDate(y, mo, d, date)) throw ll::Exception("Invalid argument to date encode");
  }
  return date + EncodeTime(h, mi, s, 0);
}

// ---- date functions

TTarnTblExprNodeDateFunction::TTarnTblExprNodeDateFunction(Kind kind, std::string format)
    : kind_(kind), format_(std::move(format)) {
  // The format is parsed once and reused for every row; format_ is kept for Describe.
  if (kind_ == kToDate || kind_ == kToString) elements_ = ParseDateFormat(format_);
}

void TTarnTblExprNodeDateFunction::Bind(TBindContext& bc) {
  TTarnTblExprNode::Bind(bc);
  switch (kind_) {
    case kNow: type_ = FT::ftDateTime; break;
    case kCurrentDate: type_ = FT::ftDate; break;
    case kCurrentTime: type_ = FT::ftTime; break;
    case kToDate: type_ = FT::ftDateTime; break;
    case kToString:
      type_ = FT::ftString;
      size_ = ElementsWidth(elements_);
      break;
  }
}

TTarnValue TTarnTblExprNodeDateFunction::Evaluate(const TEvalContext& ctx) {
  // All three take the same ctx.env->now. A now of 45000.75 gives the date 45000.0 and the time
  // 0.75 (18:00).
  double now = ctx.env->now;
  switch (kind_) {
    case kNow: return TTarnValue::Date(now, FT::ftDateTime);
    case kCurrentDate: return TTarnValue::Date(std::floor(now), FT::ftDate);
    case kCurrentTime: return TTarnValue::Date(now - std::floor(now), FT::ftTime);
    case kToDate: {
      TTarnValue v = children_[0]->Evaluate(ctx);
      if (v.isNull) return TTarnValue::Null(FT::ftDateTime);
      return TTarnValue::Date(ReadWithElements(elements_, ValueText(v, *ctx.env->fs)),
                              FT::ftDateTime);
    }
    case kToString: {
      TTarnValue v = children_[0]->Evaluate(ctx);
      if (v.isNull) return TTarnValue::Null(FT::ftString);
      // An argument of any type goes through ConvertValue to a date-time before the parsed
      // elements format it.
      TTarnValue dt = ConvertValue(v, FT::ftDateTime, *ctx.env->fs);
      return TTarnValue::String(FormatWithElements(elements_, dt.d, *ctx.env->fs));
    }
  }
  return TTarnValue::Null(type_);
}

std::string TTarnTblExprNodeDateFunction::Describe() const {
  switch (kind_) {
    case kNow: return "NOW";
    case kCurrentDate: return "CURRENT_DATE";
    case kCurrentTime: return "CURRENT_TIME";
    case kToDate: return "TODATE(" + children_[0]->Describe() + ", '" + format_ + "')";
    case kToString: return "TOSTRING(" + children_[0]->Describe() + ", '" + format_ + "')";
  }
  return {};
}

// ---- LASTAUTOINC

void TTarnTblExprNodeSystem::Bind(TBindContext& bc) { type_ = FT::ftInteger; }

TTarnValue TTarnTblExprNodeSystem::Evaluate(const TEvalContext& ctx) {
  // The catalog is asked on each evaluation, so the value follows inserts made earlier in the same
  // run.
  return TTarnValue::Integer(ctx.env->catalog->LastAutoInc(table_));
}

std::string TTarnTblExprNodeSystem::Describe() const {
  return "LASTAUTOINC(" + table_.name + ")";
}

// ---- CAST

void TTarnTblExprNodeCast::Bind(TBindContext& bc) {
  TTarnTblExprNode::Bind(bc);
  type_ = target_;
  // An explicit size wins. A text target without one takes the child's size, but at least 30: a
  // child of size 10 gives 30. Other targets get 0.
  size_ = targetSize_ > 0 ? targetSize_
          : IsTextType(target_) ? std::max(children_[0]->ResultSize(), 30)
                                  : 0;
}

TTarnValue TTarnTblExprNodeCast::Evaluate(const TEvalContext& ctx) {
  return ConvertValue(children_[0]->Evaluate(ctx), target_, *ctx.env->fs);
}

std::string TTarnTblExprNodeCast::Describe() const {
  return "CAST(" + children_[0]->Describe() + " AS " + FieldTypeName(target_) + ")";
}

// ---- aggregates

void TTarnTblExprNodeAggregated::Bind(TBindContext& bc) {
  TTarnTblExprNode::Bind(bc);
  // Falls back to the shared defaults when the bind context has no environment or no settings.
  fs_ = bc.env && bc.env->fs ? bc.env->fs : DefaultSqlFormats().get();
  for (auto& c : children_)
    if (c->ContainsAggregate()) RaiseNative(53, {Describe(), int64_t(0)});
  // COUNT(*) has no child and is treated as having an integer argument.
  FT arg = children_.empty() ? FT::ftInteger : ValueKind(children_[0]->ResultType());
  switch (op_) {
    case opSUM:
    case opAVG: {
      // An unknown type passes. AVG always returns a float. SUM returns a float for float or
      // unknown input, currency for currency, and a largeint for integer input.
      bool numeric = arg == FT::ftUnknown || IsIntegerType(arg) || arg == FT::ftFloat ||
                     arg == FT::ftCurrency;
      if (!numeric) RaiseNative(2109, {std::string(op_ == opSUM ? "sum" : "avg")});
      if (op_ == opAVG) type_ = FT::ftFloat;
      else if (arg == FT::ftFloat || arg == FT::ftUnknown) type_ = FT::ftFloat;
      else if (arg == FT::ftCurrency) type_ = FT::ftCurrency;
      else type_ = FT::ftLargeint;
      break;
    }
    case opMIN:
    case opMAX:
      type_ = children_[0]->ResultType();
      // MIN and MAX over an auto-increment column return a plain integer.
      if (type_ == FT::ftAutoInc) type_ = FT::ftInteger;
      size_ = children_[0]->ResultSize();
      break;
    default:
      type_ = FT::ftInteger;
      break;
  }
}

// Must run after Bind, because best_ takes the bound type, and before each group's Accumulate
// calls, since it clears the counters and the distinct set.
void TTarnTblExprNodeAggregated::Reset() {
  count_ = 0;
  intSum_ = 0;
  floatSum_ = 0;
  intOverflow_ = false;
  best_ = TTarnValue::Null(type_);
  seen_.clear();
}

// Called once per row of a group, with Evaluate reading the totals afterwards. COUNT(*) counts
// every row; any other aggregate skips a null value entirely.
void TTarnTblExprNodeAggregated::Accumulate(const TEvalContext& ctx) {
  if (op_ == opCOUNTSTAR) {
    ++count_;
    return;
  }
  TTarnValue v = children_[0]->Evaluate(ctx);
  if (v.isNull) return;
  const TSqlFormatSettings& fs = *ctx.env->fs;
  if (distinct_) {
    auto less = [&](const TTarnValue& a, const TTarnValue& b) {
      return CompareForSort(a, b, fs) < 0;
    };
    // seen_ stays sorted under CompareForSort and a binary search places each new value. A
    // duplicate returns before counting: DISTINCT over 3, 1, 3 leaves seen_ {1, 3} and count 2.
    auto it = std::lower_bound(seen_.begin(), seen_.end(), v, less);
    if (it != seen_.end() && CompareForSort(*it, v, fs) == 0) return;
    seen_.insert(it, v);
  }
  ++count_;
  switch (op_) {
    case opSUM:
    case opAVG:
      if (IsTextType(ValueKind(v.type)))
        RaiseNative(2109, {std::string(op_ == opSUM ? "sum" : "avg")});
      // Integers and booleans go both into the exact sum (whose overflow flag, once set, stays
      // set) and into the float sum. Other numbers go only into the float sum, which AVG and float
      // SUM use.
      if (IsIntegerType(ValueKind(v.type)) || v.type == FT::ftBoolean) {
        if (__builtin_add_overflow(intSum_, v.i, &intSum_)) intOverflow_ = true;
        floatSum_ += static_cast<double>(v.i);
      } else {
        floatSum_ += v.d;
      }
      break;
    case opMIN:
    case opMAX:
      if (best_.isNull) {
        best_ = v;
      } else {
        // MIN and MAX compare with CompareValues, while DISTINCT uses CompareForSort.
        int c = CompareValues(v, best_, fs);
        if ((op_ == opMIN && c < 0) || (op_ == opMAX && c > 0)) best_ = v;
      }
      break;
    default:
      break;
  }
}

// The context is unused; the result comes only from the state Accumulate built since the last
// Reset.
TTarnValue TTarnTblExprNodeAggregated::Evaluate(const TEvalContext&) {
  switch (op_) {
    case opCOUNT:
    case opCOUNTSTAR:
      return TTarnValue::Integer(count_);
    case opSUM:
      // SUM over no non-null values is null, whereas COUNT gives 0.
      if (count_ == 0) return TTarnValue::Null(type_);
      if (type_ == FT::ftLargeint) {
        if (intOverflow_) throw ll::Exception("Integer overflow");
        return TTarnValue::Integer(intSum_, FT::ftLargeint);
      }
      if (type_ == FT::ftCurrency)
        return TTarnValue::Float(std::round(floatSum_ * 10000.0) / 10000.0, FT::ftCurrency);
      return TTarnValue::Float(floatSum_);
    case opAVG:
      if (count_ == 0) return TTarnValue::Null(FT::ftFloat);
      return TTarnValue::Float(floatSum_ / static_cast<double>(count_));
    case opMIN:
    case opMAX: {
      TTarnValue r = best_;
      // The kept value takes the bound type, so a value from an auto-increment column comes back
      // as ftInteger.
      if (!r.isNull) r.type = type_;
      return r;
    }
    default:
      return TTarnValue::Null(type_);
  }
}

std::string TTarnTblExprNodeAggregated::Describe() const {
  if (op_ == opCOUNTSTAR) return "COUNT(*)";
  return std::string(OperatorName(op_)) + "(" + (distinct_ ? "DISTINCT " : "") +
         (children_.empty() ? std::string() : children_[0]->Describe()) + ")";
}

// ---- sub-queries

TTarnTblExprNodeSubQuery::TTarnTblExprNodeSubQuery(std::unique_ptr<TSetQuery> query)
    : query_(std::move(query)) {}

TTarnTblExprNodeSubQuery::~TTarnTblExprNodeSubQuery() = default;

void TTarnTblExprNodeSubQuery::CollectFields(std::vector<TTarnTblExprNodeField*>&) {}

// correlated_ and cached_ are cleared before planning, so a rebind starts uncached. The planner
// receives the current scope and this node. The node takes the type and size of the plan's first
// column.
void TTarnTblExprNodeSubQuery::Bind(TBindContext& bc) {
  TTarnTblExprNode::Bind(bc);
  if (!bc.planner) RaiseNative(55);
  correlated_ = false;
  cached_ = false;
  plan_ = bc.planner->Plan(*query_, bc.scope, this);
  if (plan_->Columns().empty()) RaiseNative(65);
  type_ = plan_->Columns()[0].type;
  size_ = plan_->Columns()[0].size;
}

// If the node is not correlated, the plan runs once and its result is reused for later rows. If it
// is correlated, the plan runs again on every call, with ctx passed so it can read the outer row.
// The cache lasts until the next Bind.
const TRelation& TTarnTblExprNodeSubQuery::Rows(const TEvalContext& ctx) {
  if (!plan_) RaiseNative(55);
  if (correlated_ || !cached_) {
    cache_ = plan_->Run(&ctx);
    cached_ = true;
  }
  return cache_;
}

TTarnValue TTarnTblExprNodeSubQuery::Evaluate(const TEvalContext& ctx) {
  const TRelation& r = Rows(ctx);
  // A scalar sub-query must give exactly one row: none raises 56 and more than one raises 57. Only
  // the first column is read.
  if (r.rows.empty()) RaiseNative(56);
  if (r.rows.size() > 1) RaiseNative(57);
  return r.rows[0][0];
}

std::string TTarnTblExprNodeSubQuery::Describe() const { return "(SELECT ...)"; }

TTarnTblExprNodeSubQueryIN::TTarnTblExprNodeSubQueryIN(TExprPtr value,
                                                       std::unique_ptr<TSetQuery> query,
                                                       bool negated)
    : TTarnTblExprNodeSubQuery(std::move(query)), negated_(negated) {
  AddChild(std::move(value));
}

// Only the tested value's fields are collected; the sub-query's own fields are not.
void TTarnTblExprNodeSubQueryIN::CollectFields(std::vector<TTarnTblExprNodeField*>& out) {
  children_[0]->CollectFields(out);
}

void TTarnTblExprNodeSubQueryIN::Bind(TBindContext& bc) {
  TTarnTblExprNodeSubQuery::Bind(bc);
  FT a = children_[0]->ResultType();
  // Raises when both types are known and they have no common type.
  if (a != FT::ftUnknown && type_ != FT::ftUnknown && CommonType(a, type_) == FT::ftUnknown)
    RaiseNative(25);
  type_ = FT::ftBoolean;
}

// An empty sub-query gives false for IN and true for NOT IN, even when the value is null.
// Otherwise a null value gives null and a match decides at once. With no match, a null in the list
// gives null: 2 IN (1, NULL) and 2 NOT IN (1, NULL) are both null.
TTarnValue TTarnTblExprNodeSubQueryIN::Evaluate(const TEvalContext& ctx) {
  TTarnValue x = children_[0]->Evaluate(ctx);
  const TRelation& r = Rows(ctx);
  if (r.columns.empty()) RaiseNative(65);
  if (r.rows.empty()) return TTarnValue::Boolean(negated_);
  if (x.isNull) return TTarnValue::Null(FT::ftBoolean);
  bool sawNull = false;
  for (const auto& row : r.rows) {
    if (row[0].isNull) {
      sawNull = true;
      continue;
    }
    if (CompareValues(x, row[0], *ctx.env->fs) == 0) return TTarnValue::Boolean(!negated_);
  }
  if (sawNull) return TTarnValue::Null(FT::ftBoolean);
  return TTarnValue::Boolean(negated_);
}

std::string TTarnTblExprNodeSubQueryIN::Describe() const {
  return children_[0]->Describe() + (negated_ ? " NOT IN " : " IN ") + "(SELECT ...)";
}

TTarnTblExprNodeSubQueryExists::TTarnTblExprNodeSubQueryExists(std::unique_ptr<TSetQuery> query,
                                                               bool negated)
    : TTarnTblExprNodeSubQuery(std::move(query)), negated_(negated) {}

void TTarnTblExprNodeSubQueryExists::Bind(TBindContext& bc) {
  TTarnTblExprNodeSubQuery::Bind(bc);
  type_ = FT::ftBoolean;
}

TTarnValue TTarnTblExprNodeSubQueryExists::Evaluate(const TEvalContext& ctx) {
  // Only whether rows exist matters; the columns are never read.
  bool any = !Rows(ctx).rows.empty();
  return TTarnValue::Boolean(negated_ ? !any : any);
}

std::string TTarnTblExprNodeSubQueryExists::Describe() const {
  return std::string(negated_ ? "NOT " : "") + "EXISTS (SELECT ...)";
}

}  // namespace ll::sql
