/*
 * Cuts SQL text into commands of tokens, split at each ';', and turns ':name' markers into tokens
 * made from the current parameter values. Scan walks the text with a Cursor that tracks line and
 * column. It collects tokens and parenthesis balance in a CommandState, which Finish checks, emits
 * and resets at each ';' and at the end. Tokenize first scans without parameters and keeps the
 * result, markers included, in a process-wide cache keyed by the text. It then swaps each marker
 * for ParameterToken's output, so a repeated text is not scanned again. ForEachCommand,
 * TokenizeOne and ParameterNames are built on these two paths.
 */
#include "engine/sql/lexer.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/sql/native_errors.h"

namespace ll::sql {
namespace {

using FT = TFieldType;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Characters that end a word or number. '.', '+' and '-' are not in this set; the word, number and
// parameter loops add them as stops where they need them.
bool EndsWord(char c) {
  return IsBlank(c) || std::strchr("><=(),/*:|;'\"[]", c) != nullptr;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the text forward one character at a time. Peek past the end yields '\0' instead of reading
// out of range. Take has no bound check, so callers confirm a character is there first.
struct Cursor {
  const std::string& text;
  size_t pos = 0;
  int line = 1;
  int column = 1;

  bool AtEnd() const { return pos >= text.size(); }
  char Peek(size_t ahead = 0) const {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }
  char Take() {
    char c = text[pos++];
    // '\n' starts a new line at column 1 and '\r' leaves the column unchanged, so "\r\n" counts as
    // one line break. Every other character advances the column by one.
    if (c == '\n') {
      ++line;
      column = 1;
    } else if (c != '\r') {
      ++column;
    }
    return c;
  }
};

struct CommandState {
  TTokenList tokens;
  std::vector<std::pair<int, int>> openParens;  // positions of unmatched "("
  // Place of the first ')' that had no '(' to close; later extra ones are not recorded.
  int extraCloseLine = 0, extraCloseColumn = 0;
  bool extraClose = false;
};

void Finish(CommandState& st, const std::function<void(TTokenList&&)>& out) {
  // An unmatched '(' is reported before any extra ')'. back() is the most recently opened
  // unmatched one: in "(a (b" it is the '(' at column 4.
  if (!st.openParens.empty())
    RaiseNative(1, {int64_t(st.openParens.back().first), int64_t(st.openParens.back().second)});
  if (st.extraClose) RaiseNative(2, {int64_t(st.extraCloseLine), int64_t(st.extraCloseColumn)});
  // A command with no tokens, as between ";;", is not emitted. After emitting, the state is reset
  // so the next command starts balanced.
  if (!st.tokens.empty()) out(std::move(st.tokens));
  st = CommandState();
}

}  // namespace

void TTarnLexer::AddParameter(TTokenList& out, const std::string& name, int line, int column) {
  out.push_back(ParameterToken(name, line, column));
}

// Returns null when there is no parameter list. The index in `hint` is tried first, so a caller
// that keeps the hint between lookups finds its parameter without a scan. On a scan hit, the hint
// is updated to the index found.
const TTarnParam* TTarnLexer::FindParameter(const std::string& name, size_t* hint) const {
  if (!params_) return nullptr;
  auto named = [&](const TTarnParam& p) {
    return SameText(p.name, name);
  };
  if (hint && *hint < params_->size() && named((*params_)[*hint])) return &(*params_)[*hint];
  for (size_t k = 0; k < params_->size(); ++k) {
    if (named((*params_)[k])) {
      if (hint) *hint = k;
      return &(*params_)[k];
    }
  }
  return nullptr;
}

TToken TTarnLexer::ParameterToken(const std::string& name, int line, int column, size_t* hint) {
  TToken t;
  t.line = line;
  t.column = column;
  const TTarnParam* found = FindParameter(name, hint);
  // When no parameter matches, the marker comes back as a tkParameter token holding the bare name,
  // exactly as a scan without parameters leaves it.
  if (!found) {
    t.kind = TTokenKind::tkParameter;
    t.text = name;
    return t;
  }
  t.fromParameter = true;
  t.parameterName = name;
  const TTarnValue& v = found->value;
  // A blob's value is not put into the text. The token is a string naming the parameter, with
  // blobParameter carrying that name.
  if (found->isBlob) {
    t.kind = TTokenKind::tkString;
    t.text = "$Blob$Marker$" + found->name;
    t.blobParameter = found->name;
  } else if (v.isNull) {
    // A parameter without a value stands for NULL.
    t.kind = TTokenKind::tkKeyword;
    t.keyword = kwNULL;
    t.text = "NULL";
    t.nullParameter = true;
  } else {
    FT k = ValueKind(v.type);
    if (IsIntegerType(k)) {
      t.kind = TTokenKind::tkInteger;
      t.text = std::to_string(v.i);
    } else if (k == FT::ftFloat || k == FT::ftCurrency) {
      t.kind = TTokenKind::tkFloat;
      t.text = FloatText(v.d);
      // Appends ".0" when the text has no '.' or exponent, so a whole value such as "3" becomes
      // "3.0". It then scans as tkFloat, as a float written in the text would.
      if (t.text.find_first_of(".eE") == std::string::npos) t.text += ".0";
    } else if (k == FT::ftBoolean) {
      t.kind = TTokenKind::tkString;
      t.text = v.i ? "True" : "False";
    } else if (k == FT::ftDate) {
      t.kind = TTokenKind::tkString;
      t.text = DateToText(v.d, fs_);
    } else if (k == FT::ftTime) {
      t.kind = TTokenKind::tkString;
      t.text = TimeToText(v.d, fs_);
    } else if (k == FT::ftDateTime) {
      t.kind = TTokenKind::tkString;
      t.text = DateTimeToText(v.d, fs_);
    } else {
      t.kind = TTokenKind::tkString;
      t.text = v.s;
      // Only wide strings set wideValue, holding the same text as the token.
      if (k == FT::ftWideString) t.wideValue = v.s;
    }
  }
  return t;
}

std::vector<TTokenList> TTarnLexer::Scan(const std::string& text) {
  std::vector<TTokenList> commands;
  Scan(text, [&](TTokenList&& command) { commands.push_back(std::move(command)); });
  return commands;
}

void TTarnLexer::Scan(const std::string& text, const std::function<void(TTokenList&&)>& commands) {
  CommandState st;
  Cursor c{text};
  while (!c.AtEnd()) {
    char ch = c.Peek();
    if (IsBlank(ch)) {
      c.Take();
      continue;
    }
    int line = c.line, column = c.column;
    // A ';' ends the current command even inside unbalanced parentheses; Finish then raises for
    // them.
    if (ch == ';') {
      c.Take();
      Finish(st, commands);
      continue;
    }
    // Checked before the operator branch, so "--" starts a comment and never gives two '-' tokens.
    // The comment runs to the newline, which the next round consumes as a blank.
    if (ch == '-' && c.Peek(1) == '-') {
      while (!c.AtEnd() && c.Peek() != '\n') c.Take();
      continue;
    }
    if (ch == '/' && c.Peek(1) == '*') {
      c.Take();
      c.Take();
      while (!c.AtEnd() && !(c.Peek() == '*' && c.Peek(1) == '/')) c.Take();
      if (!c.AtEnd()) {
        c.Take();
        c.Take();
      }
      continue;
    }
    TToken t;
    t.line = line;
    t.column = column;
    // Quoted strings ('...', "...") and bracketed names ([...]) share one loop. A doubled closing
    // character stands for one, so 'it''s' gives it's. An unclosed one raises a native error at
    // its opening line and column.
    if (ch == '\'' || ch == '"' || ch == '[') {
      char close = ch == '[' ? ']' : ch;
      c.Take();
      bool closed = false;
      while (!c.AtEnd()) {
        char x = c.Take();
        if (x == close) {
          if (c.Peek() == close && !c.AtEnd()) {
            c.Take();
            t.text += close;
            continue;
          }
          closed = true;
          break;
        }
        t.text += x;
      }
      if (!closed) RaiseNative(3, {int64_t(line), int64_t(column)});
      // Double-quoted text is also tkString; only brackets give tkBracketName.
      t.kind = ch == '[' ? TTokenKind::tkBracketName : TTokenKind::tkString;
      st.tokens.push_back(std::move(t));
      continue;
    }
    if (ch == '(' || ch == ')' || ch == ',') {
      c.Take();
      t.text = std::string(1, ch);
      if (ch == '(') {
        t.kind = TTokenKind::tkOpenParen;
        st.openParens.emplace_back(line, column);
      } else if (ch == ')') {
        t.kind = TTokenKind::tkCloseParen;
        if (!st.openParens.empty()) {
          st.openParens.pop_back();
        } else if (!st.extraClose) {
          st.extraClose = true;
          st.extraCloseLine = line;
          st.extraCloseColumn = column;
        }
      } else {
        t.kind = TTokenKind::tkComma;
      }
      st.tokens.push_back(std::move(t));
      continue;
    }
    if (ch == '.') {
      c.Take();
      t.kind = TTokenKind::tkDot;
      t.text = ".";
      st.tokens.push_back(std::move(t));
      continue;
    }
    // A parameter name runs up to a word-ending character, '.', '+' or '-': ":id+1" gives
    // parameter "id". A ':' followed directly by such a character becomes the word token ":".
    if (ch == ':' && !c.AtEnd()) {
      c.Take();
      std::string name;
      while (!c.AtEnd() && !EndsWord(c.Peek()) && c.Peek() != '.' && c.Peek() != '+' &&
             c.Peek() != '-')
        name += c.Take();
      if (name.empty()) {
        t.kind = TTokenKind::tkWord;
        t.text = ":";
        st.tokens.push_back(std::move(t));
      } else {
        AddParameter(st.tokens, name, line, column);
      }
      continue;
    }
    if (std::strchr("<>=|+-*/", ch)) {
      c.Take();
      t.kind = TTokenKind::tkWord;
      t.text = std::string(1, ch);
      char n = c.Peek();
      // '<=', '<>', '>=' and '||' are taken as one token; any other of these characters stands
      // alone.
      if ((ch == '<' && (n == '=' || n == '>')) || (ch == '>' && n == '=') ||
          (ch == '|' && n == '|')) {
        t.text += c.Take();
      }
      st.tokens.push_back(std::move(t));
      continue;
    }
    // A ']' with no '[' before it becomes a word token, not an error.
    if (ch == ']') {
      c.Take();
      t.kind = TTokenKind::tkWord;
      t.text = "]";
      st.tokens.push_back(std::move(t));
      continue;
    }
    // A word or a number.
    if (IsDigit(ch)) {
      // Digits, '.' and an exponent with an optional sign make one number token. A '.' or 'e'
      // makes it tkFloat, so "1e-3" is tkFloat and "12" is tkInteger. Any other character inside a
      // number raises a native error at that character, so "12ab" fails.
      bool isFloat = false;
      while (!c.AtEnd()) {
        char x = c.Peek();
        if (IsDigit(x)) {
          t.text += c.Take();
        } else if (x == '.') {
          isFloat = true;
          t.text += c.Take();
        } else if (x == 'e' || x == 'E') {
          isFloat = true;
          t.text += c.Take();
          if (c.Peek() == '+' || c.Peek() == '-') t.text += c.Take();
        } else if (EndsWord(x) || x == '+' || x == '-') {
          break;
        } else {
          RaiseNative(44, {std::string(1, x), int64_t(c.line), int64_t(c.column)});
        }
      }
      t.kind = isFloat ? TTokenKind::tkFloat : TTokenKind::tkInteger;
      st.tokens.push_back(std::move(t));
      continue;
    }
    // Anything else is read as a word up to a word-ending character, '.', '+' or '-', so "t.name"
    // gives word, dot, word. It is tkKeyword when KeywordNumber recognises it, else tkWord.
    while (!c.AtEnd()) {
      char x = c.Peek();
      if (EndsWord(x) || x == '.' || x == '+' || x == '-') break;
      t.text += c.Take();
    }
    if (t.text.empty()) t.text += c.Take();  // cannot happen; keeps the scan moving
    t.keyword = KeywordNumber(t.text);
    t.kind = t.keyword == kNoKeyword ? TTokenKind::tkWord : TTokenKind::tkKeyword;
    st.tokens.push_back(std::move(t));
  }
  // Text after the last ';' forms the final command, checked by Finish the same way.
  Finish(st, commands);
}

namespace {

// Texts that tokenised without error, as commands of tokens with their parameter markers still
// in place (kind tkParameter). Cutting a text into tokens depends on nothing but the text, so a
// text seen before needs only its markers replaced by the current parameter values; a query
// opened over and over with new parameter values is then not scanned again. Texts that raise an
// error are not kept: they are scanned afresh, so the error is raised exactly as before.
class TRawTokenCache {
 public:
  std::shared_ptr<const std::vector<TTokenList>> Find(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(text);
    return it == map_.end() ? nullptr : it->second;
  }
  void Keep(const std::string& text, std::shared_ptr<const std::vector<TTokenList>> commands) {
    // Texts longer than kMaxCachedText are never kept. At 256 texts the whole map is emptied
    // rather than one entry evicted. emplace leaves an existing entry for the same text unchanged.
    if (text.size() > kMaxText) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (map_.size() >= kMaxTexts) map_.clear();  // a working set this large is not repeating
    map_.emplace(text, std::move(commands));
  }

 private:
  static constexpr size_t kMaxTexts = 256;
  static constexpr size_t kMaxText = TTarnLexer::kMaxCachedText;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const std::vector<TTokenList>>> map_;
};

TRawTokenCache& RawTokens() {
  static TRawTokenCache* cache = new TRawTokenCache;  // never destroyed: used until exit
  return *cache;
}

}  // namespace

std::vector<TTokenList> TTarnLexer::Tokenize(const std::string& text) {
  // Cached lists are shared and never modified; each call copies them and replaces markers in the
  // copy.
  std::shared_ptr<const std::vector<TTokenList>> raw = RawTokens().Find(text);
  if (!raw) {
    std::vector<TTokenList> scanned;
    {
      // Markers stay markers while scanning; they are replaced below.
      TTarnLexer plain(nullptr, fs_);
      // Scanned by a lexer with no parameters, so markers stay tkParameter and the cached form
      // holds no values. That form serves any later parameter values.
      try {
        scanned = plain.Scan(text);
      } catch (...) {
        // Scanned again with the parameters, so the error comes exactly as it always has.
        return Scan(text);
      }
    }
    raw = std::make_shared<const std::vector<TTokenList>>(std::move(scanned));
    RawTokens().Keep(text, raw);
  }
  std::vector<TTokenList> commands;
  commands.reserve(raw->size());
  for (const TTokenList& cmd : *raw) {
    TTokenList out;
    out.reserve(cmd.size());
    for (const TToken& t : cmd) {
      // Without a parameter list, markers pass through unchanged. With one, each marker becomes a
      // value token, or a tkParameter again if its name is not found.
      if (t.kind == TTokenKind::tkParameter && params_)
        AddParameter(out, t.text, t.line, t.column);
      else
        out.push_back(t);
    }
    commands.push_back(std::move(out));
  }
  return commands;
}

size_t TTarnLexer::ForEachCommand(const std::string& text,
                                  const std::function<void(TTokenList&&)>& run) {
  size_t count = 0;
  // Short texts go through Tokenize and its cache.
  if (text.size() <= kMaxCachedText) {
    for (TTokenList& command : Tokenize(text)) {
      ++count;
      run(std::move(command));
    }
    return count;
  }
  // A long script: checked whole first, then cut again command by command as it runs, so its
  // tokens are never all held at once.
  Scan(text, [](TTokenList&&) {});
  // Runs only after a first pass over the whole text has scanned without raising. No command runs
  // for a script that fails to tokenise, and each command is handed to `run` as soon as its ';' is
  // reached.
  Scan(text, [&](TTokenList&& command) {
    ++count;
    run(std::move(command));
  });
  return count;
}

TTokenList TTarnLexer::TokenizeOne(const std::string& text) {
  // All commands are joined into one list. ';' never produces a token, so command boundaries are
  // lost. With no parameters, markers stay tkParameter.
  TTarnLexer lexer(nullptr, *DefaultSqlFormats());  // no parameters: no values to format
  auto commands = lexer.Tokenize(text);
  TTokenList all;
  for (auto& cmd : commands)
    for (auto& t : cmd) all.push_back(std::move(t));
  return all;
}

std::vector<std::string> ParameterNames(const std::string& text) {
  std::vector<std::string> names;
  // When tokenising throws a TarnTblException, no names have been collected yet and the empty list
  // is returned.
  try {
    TTarnLexer lexer(nullptr, *DefaultSqlFormats());  // no parameters: no values to format
    for (const auto& cmd : lexer.Tokenize(text))
      for (const auto& t : cmd)
        if (t.kind == TTokenKind::tkParameter) {
          // Names are compared ignoring case. The first spelling is kept, in order of first
          // appearance, so ":A ... :a ... :b" gives {"A", "b"}.
          bool seen = false;
          for (const auto& n : names) seen = seen || CompareTextIgnoringCase(n, t.text) == 0;
          if (!seen) names.push_back(t.text);
        }
  } catch (const TarnTblException&) {
    // Text that does not tokenise has no parameters; executing it reports the error.
  }
  return names;
}

}  // namespace ll::sql
