// Cuts an SQL text into commands of tokens.
//
// Lines and columns count from 1; every character but carriage return and line feed advances
// the column, a line feed starts a new line. ";" ends a command; "--" comments to the end of the
// line; "/* */" comments span lines. Quoted tokens ('text', "text", [name]) may span lines and
// double their closing quote to contain it. ":name" markers are replaced by the named
// parameter's value as a literal. At the end of each command the bracket balance and open
// quotes are checked (native errors 1, 2, 3). Numbers that run into letters raise native
// error 44.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/sql/token.h"

namespace ll::sql {

class TTarnLexer {
 public:
  TTarnLexer(const TTarnParams* params, const TSqlFormatSettings& fs) : params_(params), fs_(fs) {}

  // Tokenises the whole text; empty commands (";;") are dropped. A text tokenised before (by
  // any lexer of the process) is not scanned again: only its parameter markers are replaced.
  std::vector<TTokenList> Tokenize(const std::string& text);

  // The longest text whose tokens are kept for the next Tokenize of the same text.
  static constexpr size_t kMaxCachedText = 64 * 1024;

  // Hands each command's tokens to `run` in order, as Tokenize would give them; returns how
  // many there were. The whole text is checked before the first is handed over, so an error
  // anywhere raises before any command runs; a long text is cut again as the commands run
  // instead of being held as tokens all at once.
  size_t ForEachCommand(const std::string& text, const std::function<void(TTokenList&&)>& run);

  // Tokenises one command, throwing on the first error of the text (all commands are checked).
  static TTokenList TokenizeOne(const std::string& text);

  // The token the marker ":name" at line, column becomes, as Tokenize makes it. With `hint`,
  // the parameter at that place in the list is looked at first, and the place the parameter
  // was found at is stored there.
  TToken ParameterToken(const std::string& name, int line, int column, size_t* hint = nullptr);
  // The parameter the marker ":name" stands for, or null; `hint` as for ParameterToken.
  const TTarnParam* FindParameter(const std::string& name, size_t* hint = nullptr) const;
  // The formats parameter values are written in.
  const TSqlFormatSettings& FormatSettings() const { return fs_; }

 private:
  // Scans the text, replacing markers as it meets them.
  std::vector<TTokenList> Scan(const std::string& text);
  void Scan(const std::string& text, const std::function<void(TTokenList&&)>& commands);
  void AddParameter(TTokenList& out, const std::string& name, int line, int column);

  const TTarnParams* params_;
  const TSqlFormatSettings& fs_;
};

// The parameter names of a text in order of first appearance (for rebuilding `Params`).
std::vector<std::string> ParameterNames(const std::string& text);

}  // namespace ll::sql
