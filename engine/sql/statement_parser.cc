// The statement grammar: SELECT with set operations, INSERT, UPDATE, DELETE and the DDL.
#include <cstdlib>

#include "engine/sql/native_errors.h"
#include "engine/sql/parser.h"

namespace ll::sql {

using FT = TFieldType;

// Decides the statement's kind by looking ahead without consuming anything. It uses the first
// token, or for CREATE, DROP and ALTER up to two tokens more. An opening parenthesis counts as a
// select because a query may begin with a parenthesized operand. For example, "CREATE UNIQUE
// INDEX" peeks at the third token and gives ckCreateIndex. A first token that begins no known
// statement raises an error whose code depends on whether that token is a keyword.
TCommandKind TTarnStatementParser::Classify() const {
  const TToken& t = Cur();
  if (t.kind == TTokenKind::tkOpenParen || t.Is(kwSELECT)) return TCommandKind::ckSelect;
  if (t.Is(kwINSERT)) return TCommandKind::ckInsert;
  if (t.Is(kwUPDATE)) return TCommandKind::ckUpdate;
  if (t.Is(kwDELETE)) return TCommandKind::ckDelete;
  // Null when the statement has a single token. Each of the CREATE, DROP and ALTER branches checks
  // this before reading it.
  const TToken* next = PeekToken(1);
  if (t.Is(kwCREATE)) {
    if (!next) RaiseNative(2001, {int64_t(t.line)});
    if (next->Is(kwTABLE)) return TCommandKind::ckCreateTable;
    if (next->Is(kwINDEX)) return TCommandKind::ckCreateIndex;
    if (next->Is(kwUNIQUE)) {
      const TToken* third = PeekToken(2);
      if (!third) RaiseNative(2001, {int64_t(next->line)});
      if (third->Is(kwINDEX)) return TCommandKind::ckCreateIndex;
      RaiseNative(2052, {third->text, int64_t(third->line), int64_t(third->column)});
    }
    RaiseNative(2002, {next->text, int64_t(next->line), int64_t(next->column)});
  }
  if (t.Is(kwDROP)) {
    if (!next) RaiseNative(2036, {int64_t(t.line)});
    if (next->Is(kwTABLE)) return TCommandKind::ckDropTable;
    if (next->Is(kwINDEX)) return TCommandKind::ckDropIndex;
    RaiseNative(2035, {next->text, int64_t(next->line), int64_t(next->column)});
  }
  if (t.Is(kwALTER)) {
    if (!next) RaiseNative(2039, {});
    if (next->Is(kwTABLE)) return TCommandKind::ckAlterTable;
    RaiseNative(1024, {std::string("TABLE"), next->text, int64_t(next->line), int64_t(next->column)});
  }
  RaiseNative(t.kind == TTokenKind::tkKeyword ? 1003 : 1059,
              {t.text, int64_t(t.line), int64_t(t.column)});
}

// Each statement parser calls this last, so tokens left after a complete statement are an error
// instead of being ignored.
void TTarnStatementParser::ExpectEnd() const {
  if (!AtEnd()) ErrorFound(1006);
}

// ---- queries

std::unique_ptr<TSetQuery> TTarnStatementParser::ParseQueryStatement() {
  // For a set operation, the ORDER BY that was parsed as part of the right-most select is moved up
  // to the root. The walk follows right children down to the first plain select. For example, "A
  // UNION B INTERSECT C ORDER BY x" parses as Union(A, Intersect(B, C)), and C's order moves to
  // the Union.
  auto q = ParseQuery();
  if (!q->IsSelect()) {
    TSetQuery* last = q.get();
    while (!last->IsSelect()) last = last->right.get();
    q->orderBy = std::move(last->select->orderBy);
    last->select->orderBy.clear();
  }
  ExpectEnd();
  return q;
}

// The DepthGuard is held for the whole nested parse, as it is in ParseQueryOperand and
// ParseTablePrimary, the other recursive entry points.
std::unique_ptr<TSetQuery> TTarnStatementParser::ParseSubQuery() {
  DepthGuard guard(*this);
  return ParseQuery();
}

// Reads the options after a set operator: an optional ALL, then CORRESPONDING with an optional BY
// list. The BY list needs at least one name. Without BY, correspondingBy stays empty while
// corresponding is true.
void TTarnStatementParser::ParseSetOptions(TSetQuery& q) {
  q.all = AcceptKw(kwALL);
  if (AcceptKw(kwCORRESPONDING)) {
    q.corresponding = true;
    if (AcceptKw(kwBY)) {
      if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorExpected(1060, "(");
      do {
        if (!IsNameToken(true)) ErrorFound(1064);
        q.correspondingBy.push_back(Cur().text);
        Next();
      } while (AcceptKind(TTokenKind::tkComma));
      if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorExpected(1063, ")");
    }
  }
}

// UNION, EXCEPT and MINUS share one precedence and associate to the left. INTERSECT binds tighter
// through ParseQueryTerm. For example, "A UNION B EXCEPT C" becomes Except(Union(A, B), C), and "A
// UNION B INTERSECT C" becomes Union(A, Intersect(B, C)).
std::unique_ptr<TSetQuery> TTarnStatementParser::ParseQuery() {
  auto left = ParseQueryTerm();
  while (IsKw(kwUNION) || IsKw(kwEXCEPT) || IsKw(kwMINUS)) {
    auto q = std::make_unique<TSetQuery>();
    // MINUS and EXCEPT build the same soExcept node.
    q->op = IsKw(kwUNION) ? TSetOpKind::soUnion : TSetOpKind::soExcept;
    Next();
    ParseSetOptions(*q);
    q->left = std::move(left);
    q->right = ParseQueryTerm();
    left = std::move(q);
  }
  return left;
}

std::unique_ptr<TSetQuery> TTarnStatementParser::ParseQueryTerm() {
  auto left = ParseQueryOperand();
  while (IsKw(kwINTERSECT)) {
    auto q = std::make_unique<TSetQuery>();
    q->op = TSetOpKind::soIntersect;
    Next();
    ParseSetOptions(*q);
    q->left = std::move(left);
    q->right = ParseQueryOperand();
    left = std::move(q);
  }
  return left;
}

// An operand is either a parenthesized query, which may itself hold set operations, or a single
// SELECT. The SELECT keyword is left for ParseSelect to step over.
std::unique_ptr<TSetQuery> TTarnStatementParser::ParseQueryOperand() {
  DepthGuard guard(*this);
  if (AcceptKind(TTokenKind::tkOpenParen)) {
    auto q = ParseQuery();
    if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2111);
    return q;
  }
  if (!IsKw(kwSELECT)) ErrorExpected(1061, "SELECT");
  auto q = std::make_unique<TSetQuery>();
  q->select = ParseSelect();
  return q;
}

// After AS, any name token is taken as the alias. Without AS, only a bracketed name or a plain
// word that passes IsNameToken(false) is taken. A keyword token that follows, such as FROM, is
// therefore never read as an alias. Returns an empty string when there is no alias.
std::string TTarnStatementParser::ParseAlias() {
  if (AcceptKw(kwAS)) {
    if (!IsNameToken(true)) ErrorFound(1010);
    std::string a = Cur().text;
    Next();
    return a;
  }
  if (IsKind(TTokenKind::tkBracketName) || (IsKind(TTokenKind::tkWord) && IsNameToken(false))) {
    std::string a = Cur().text;
    Next();
    return a;
  }
  return {};
}

// The clauses are read in a fixed order: DISTINCT or ALL, TOP, the list, INTO, a required FROM,
// WHERE, GROUP BY, HAVING, ORDER BY. There is no ExpectEnd here, so a select can also serve as an
// operand of a set operation or a subquery.
std::unique_ptr<TSelectStatement> TTarnStatementParser::ParseSelect() {
  auto s = std::make_unique<TSelectStatement>();
  Next();  // SELECT
  if (AcceptKw(kwDISTINCT)) s->distinct = true;
  else AcceptKw(kwALL);
  // top and topStart stay -1 when not written. For example, "TOP 10, 5" gives top 10 and topStart
  // 5, while "TOP 10" leaves topStart at -1.
  if (AcceptKw(kwTOP)) {
    if (!IsKind(TTokenKind::tkInteger)) ErrorFound(1091);
    s->top = std::strtoll(Cur().text.c_str(), nullptr, 10);
    Next();
    if (AcceptKind(TTokenKind::tkComma)) {
      if (!IsKind(TTokenKind::tkInteger)) ErrorFound(1092);
      s->topStart = std::strtoll(Cur().text.c_str(), nullptr, 10);
      Next();
    }
  }
  ParseSelectList(*s);
  if (AcceptKw(kwINTO)) {
    s->hasInto = true;
    s->into = ParseTableName(1013);
  }
  if (!AcceptKw(kwFROM)) ErrorFound(1014);
  // A comma-separated FROM list gives several entries in from, and each entry may be a join tree.
  do {
    s->from.push_back(ParseTableReference());
  } while (AcceptKind(TTokenKind::tkComma));
  if (AcceptKw(kwWHERE)) s->where = ParseCondition();
  if (AcceptKw(kwGROUP)) {
    ExpectKw(kwBY, 1024, "BY");
    do {
      s->groupBy.push_back(ParseFieldName(1021));
    } while (AcceptKind(TTokenKind::tkComma));
  }
  if (AcceptKw(kwHAVING)) s->having = ParseCondition();
  if (AcceptKw(kwORDER)) {
    ExpectKw(kwBY, 1033, "BY");
    do {
      // An ORDER BY item must start with a name token, or with a keyword that is followed by a dot
      // and so serves as a table prefix.
      if (!IsNameToken(true) && !(IsKind(TTokenKind::tkKeyword) && PeekToken(1) &&
                                  PeekToken(1)->kind == TTokenKind::tkDot))
        ErrorFound(1047);
      TTarnTblFieldRef f = ParseFieldName(1048);
      TTarnTblSortSpecification sort;
      sort.table = f.table;
      sort.column = f.name;
      // ASC is optional. When neither ASC nor DESC is given, descending stays false.
      if (AcceptKw(kwDESC)) sort.descending = true;
      else AcceptKw(kwASC);
      s->orderBy.push_back(sort);
    } while (AcceptKind(TTokenKind::tkComma));
  }
  return s;
}

// A bare * is taken only as the very first item and ends the list at once, so it cannot be
// combined with other items.
void TTarnStatementParser::ParseSelectList(TSelectStatement& s) {
  if (AtEnd()) ErrorEnd();
  if (IsSym("*")) {
    TTarnTblSelectListItem item;
    item.allColumns = true;
    s.items.push_back(std::move(item));
    Next();
    return;
  }
  do {
    TTarnTblSelectListItem item;
    if (AtEnd()) ErrorEnd();
    item.line = Cur().line;
    item.column = Cur().column;
    const TToken* p1 = PeekToken(1);
    const TToken* p2 = PeekToken(2);
    // "table.*" is recognized by peeking at the dot and the star. A keyword may also stand as the
    // table here. The three Next calls consume the table name, the dot and the star.
    if ((IsNameToken(true) || IsKind(TTokenKind::tkKeyword)) && p1 &&
        p1->kind == TTokenKind::tkDot && p2 && p2->IsSymbol("*")) {
      item.allColumns = true;
      item.tableName = Cur().text;
      Next();
      Next();
      Next();
      s.items.push_back(std::move(item));
      continue;
    }
    // Every other item is a full condition expression. When it turns out to be a plain field node,
    // its prefix and name are copied into the item so the column can be matched by name.
    item.expression = ParseCondition();
    if (auto* f = dynamic_cast<TTarnTblExprNodeField*>(item.expression.get())) {
      item.tableName = f->Prefix();
      item.fieldName = f->Name();
    }
    item.alias = ParseAlias();
    s.items.push_back(std::move(item));
  } while (AcceptKind(TTokenKind::tkComma));
}

// Reads "name", "database.name" or "MEMORY name". MEMORY is the in-memory marker only when a token
// follows it that is not a dot. So "MEMORY.t" names database MEMORY, and a trailing MEMORY is the
// table name itself. Only two parts are read; a further dot is left for the caller, as
// ParseDropIndex needs.
TTableLocation TTarnStatementParser::ParseTableName(int code) {
  TTableLocation where;
  if (IsKw(kwMEMORY) && PeekToken(1) && PeekToken(1)->kind != TTokenKind::tkDot) {
    Next();
    where.memory = true;
  }
  // A keyword is accepted as the first part only when a dot follows, that is, as a database name.
  if (!IsNameToken(true) && !(IsKind(TTokenKind::tkKeyword) && PeekToken(1) &&
                              PeekToken(1)->kind == TTokenKind::tkDot))
    ErrorFound(code);
  where.name = Cur().text;
  Next();
  if (AcceptKind(TTokenKind::tkDot)) {
    if (!IsNameToken(true)) ErrorFound(code);
    where.database = where.name;
    where.name = Cur().text;
    Next();
  }
  return where;
}

// Without the PASSWORD keyword nothing is consumed and `where` is left unchanged. With it, a
// string token is required.
void TTarnStatementParser::ParseOptionalPassword(TTableLocation& where, int code) {
  if (!AcceptKw(kwPASSWORD)) return;
  if (!IsKind(TTokenKind::tkString)) ErrorFound(code);
  where.password = Cur().text;
  Next();
}

// Either a parenthesized reference, which may be a whole join, or a named table. A named table is
// read as name, then optional alias, then optional PASSWORD, in that order.
std::unique_ptr<TTarnTblTableReference> TTarnStatementParser::ParseTablePrimary() {
  DepthGuard guard(*this);
  if (AtEnd()) ErrorEnd();
  if (AcceptKind(TTokenKind::tkOpenParen)) {
    auto r = ParseTableReference();
    if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2111);
    return r;
  }
  auto r = std::make_unique<TTarnTblTableReference>();
  r->line = Cur().line;
  r->column = Cur().column;
  r->location = ParseTableName(1012);
  r->alias = ParseAlias();
  ParseOptionalPassword(r->location, 1058);
  return r;
}

// Joins associate to the left. For example, "a JOIN b LEFT JOIN c" gives Left(Inner(a, b), c). A
// bare JOIN becomes an inner join, and NATURAL may precede any kind. ON and USING are both
// optional; with neither (for example, CROSS JOIN), on stays null and usingFields stays empty. The
// loop ends when no join keyword follows.
std::unique_ptr<TTarnTblTableReference> TTarnStatementParser::ParseTableReference() {
  auto left = ParseTablePrimary();
  for (;;) {
    bool natural = false;
    TJoinKind kind = TJoinKind::jkNone;
    size_t save = pos_;
    if (AcceptKw(kwNATURAL)) natural = true;
    if (AcceptKw(kwCROSS)) kind = TJoinKind::jkCross;
    else if (AcceptKw(kwINNER)) kind = TJoinKind::jkInner;
    else if (AcceptKw(kwLEFT)) { AcceptKw(kwOUTER); kind = TJoinKind::jkLeft; }
    else if (AcceptKw(kwRIGHT)) { AcceptKw(kwOUTER); kind = TJoinKind::jkRight; }
    else if (AcceptKw(kwFULL)) { AcceptKw(kwOUTER); kind = TJoinKind::jkFull; }
    if (!IsKw(kwJOIN)) {
      if (natural || kind != TJoinKind::jkNone) ErrorExpected(1024, "JOIN");
      pos_ = save;
      return left;
    }
    Next();
    if (kind == TJoinKind::jkNone) kind = TJoinKind::jkInner;
    auto j = std::make_unique<TTarnTblTableReference>();
    // The join node takes the position of its left operand, so a message about the join points at
    // where it starts.
    j->line = left->line;
    j->column = left->column;
    j->joinKind = kind;
    j->natural = natural;
    j->left = std::move(left);
    j->right = ParseTablePrimary();
    if (AcceptKw(kwON)) {
      j->on = ParseCondition();
    } else if (AcceptKw(kwUSING)) {
      if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorExpected(1024, "(");
      do {
        if (!IsNameToken(true)) ErrorFound(1022);
        j->usingFields.push_back(Cur().text);
        Next();
      } while (AcceptKind(TTokenKind::tkComma));
      if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorExpected(1024, ")");
    }
    left = std::move(j);
  }
}

// The position is recorded before TryFieldRef consumes the tokens, so errors point at the start of
// the reference.
TTarnTblFieldRef TTarnStatementParser::ParseFieldName(int code) {
  TTarnTblFieldRef f;
  if (AtEnd()) ErrorEnd();
  f.line = Cur().line;
  f.column = Cur().column;
  std::string prefix, name;
  if (!TryFieldRef(prefix, name, true)) ErrorFound(code);
  f.table = prefix;
  f.name = name;
  return f;
}

// Reads "(a, b, ...)" with at least one name. The three codes are for a missing "(", a bad name
// and a missing ")".
std::vector<std::string> TTarnStatementParser::ParseParenFieldList(int openCode, int fieldCode,
                                                                   int closeCode) {
  std::vector<std::string> fields;
  if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorFound(openCode);
  do {
    if (!IsNameToken(true)) ErrorFound(fieldCode);
    fields.push_back(Cur().text);
    Next();
  } while (AcceptKind(TTokenKind::tkComma));
  if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(closeCode);
  return fields;
}

// ---- data manipulation

std::unique_ptr<TInsertStatement> TTarnStatementParser::ParseInsert() {
  // Reads INSERT INTO table [PASSWORD] [(fields)], then either VALUES (...) or a query. The number
  // of values is not checked against the field list here.
  auto s = std::make_unique<TInsertStatement>();
  Next();
  if (!AcceptKw(kwINTO)) ErrorFound(2071);
  s->table = ParseTableName(2072);
  ParseOptionalPassword(s->table, 2080);
  // A parenthesis that begins a query is left for the query, so "INSERT INTO t (SELECT ...)" is
  // not read as a field list.
  if (IsKind(TTokenKind::tkOpenParen) && !StartsQuery())
    s->fields = ParseParenFieldList(2077, 2057, 2074);
  if (AcceptKw(kwVALUES)) {
    if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorFound(2077);
    do {
      s->values.push_back(ParseValue());
    } while (AcceptKind(TTokenKind::tkComma));
    if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2074);
  } else if (StartsQuery()) {
    s->select = ParseQuery();
  } else {
    ErrorFound(2081);
  }
  ExpectEnd();
  return s;
}

// Reads UPDATE table [PASSWORD] SET f = v, ... [WHERE]. A table prefix on an assigned field is
// parsed and dropped, so "t.f = 1" keeps only "f".
std::unique_ptr<TUpdateStatement> TTarnStatementParser::ParseUpdate() {
  auto s = std::make_unique<TUpdateStatement>();
  Next();
  s->table = ParseTableName(2083);
  ParseOptionalPassword(s->table, 2084);
  if (!AcceptKw(kwSET)) ErrorFound(2085);
  do {
    TAssignment a;
    std::string prefix;
    if (!TryFieldRef(prefix, a.field, true)) ErrorFound(2119);
    if (!AcceptSym("=")) ErrorFound(2086);
    a.value = ParseValue();
    s->assignments.push_back(std::move(a));
  } while (AcceptKind(TTokenKind::tkComma));
  if (AcceptKw(kwWHERE)) s->where = ParseCondition();
  ExpectEnd();
  return s;
}

// Reads DELETE FROM table [PASSWORD] [WHERE]. With no WHERE, where stays null.
std::unique_ptr<TDeleteStatement> TTarnStatementParser::ParseDelete() {
  auto s = std::make_unique<TDeleteStatement>();
  Next();
  if (!AcceptKw(kwFROM)) ErrorFound(1014);
  s->table = ParseTableName(2055);
  ParseOptionalPassword(s->table, 2059);
  if (AcceptKw(kwWHERE)) s->where = ParseCondition();
  ExpectEnd();
  return s;
}

// ---- data definition

TFieldDef TTarnStatementParser::ParseFieldDefinition() {
  // Reads "name type [(size)] [NOT NULL | NULL]". ParseTypeName reports through `sized` whether
  // the type needs a size. When it does, the parenthesized integer is required and overwrites
  // f.size. A plain NULL is accepted and changes nothing; NOT NULL sets required.
  TFieldDef f;
  if (!IsNameToken(true)) ErrorFound(2005);
  f.name = Cur().text;
  Next();
  bool sized = false;
  if (AtEnd()) ErrorEnd();
  if (!ParseTypeName(f.type, f.size, sized, 2007)) ErrorFound(2006);
  if (sized) {
    if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorFound(2008);
    if (!IsKind(TTokenKind::tkInteger)) ErrorFound(2009);
    f.size = static_cast<int>(std::strtol(Cur().text.c_str(), nullptr, 10));
    Next();
    if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2010);
  }
  if (AcceptKw(kwNOT)) {
    if (!AcceptKw(kwNULL)) ErrorFound(2011);
    f.required = true;
  } else {
    AcceptKw(kwNULL);
  }
  return f;
}

// Shared by CREATE TABLE and ALTER TABLE. Returns false without consuming anything when the
// current token starts no option. LASTAUTOINC is written to the separate out parameter, which lets
// ALTER TABLE tell whether it was given by keeping a -1 sentinel.
bool TTarnStatementParser::ParseTableOption(TTableDef& def, bool& autoIndexesGiven,
                                            int64_t& lastAutoInc) {
  if (AcceptKw(kwPASSWORD)) {
    if (!IsKind(TTokenKind::tkString)) ErrorFound(2016);
    def.password = Cur().text;
    Next();
    return true;
  }
  if (AcceptKw(kwBLOBCOMPRESSIONLEVEL)) {
    if (AtEnd()) ErrorEnd();
    if (!IsKind(TTokenKind::tkWord) && !IsKind(TTokenKind::tkKeyword)) ErrorFound(2019);
    std::string v = Cur().text;
    // Upper-cased so the level word matches in any case. For example, "fastest" gives 1.
    for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (v == "NONE") def.blobCompression = 0;
    else if (v == "FASTEST") def.blobCompression = 1;
    else if (v == "DEFAULT") def.blobCompression = 2;
    else if (v == "MAX") def.blobCompression = 3;
    else ErrorFound(2020);
    Next();
    return true;
  }
  if (AcceptKw(kwBLOBBLOCKSIZE)) {
    if (!IsKind(TTokenKind::tkInteger)) ErrorFound(2023);
    def.blobBlockSize = static_cast<int>(std::strtol(Cur().text.c_str(), nullptr, 10));
    Next();
    return true;
  }
  if (AcceptKw(kwLASTAUTOINC)) {
    if (!IsKind(TTokenKind::tkInteger)) ErrorFound(2026);
    lastAutoInc = std::strtoll(Cur().text.c_str(), nullptr, 10);
    Next();
    return true;
  }
  if (AcceptKw(kwAUTOINDEXES)) {
    def.autoIndexes = true;
    autoIndexesGiven = true;
    return true;
  }
  if (AcceptKw(kwNOAUTOINDEXES)) {
    def.autoIndexes = false;
    autoIndexesGiven = true;
    return true;
  }
  return false;
}

// Inside the parentheses, options, PRIMARY KEY lists and field definitions may come in any order,
// separated by commas. def.name takes only the table part; the database stays in s->table.
std::unique_ptr<TCreateTableStatement> TTarnStatementParser::ParseCreateTable() {
  auto s = std::make_unique<TCreateTableStatement>();
  Next();
  Next();  // CREATE TABLE
  s->table = ParseTableName(2003);
  s->def.name = s->table.name;
  if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorFound(2004);
  do {
    if (AtEnd()) ErrorEnd();
    if (ParseTableOption(s->def, s->autoIndexesGiven, s->def.lastAutoInc)) continue;
    if (AcceptKw(kwPRIMARY)) {
      ExpectKw(kwKEY, 2064, "KEY");
      TIndexDef idx;
      idx.name = "PRIMARY";
      // The primary index is named "PRIMARY". Every field is ascending and case-sensitive, and the
      // per-field vectors are sized to match fields. For example, "PRIMARY KEY (a, b)" gives
      // descending {false, false}.
      idx.fields = ParseParenFieldList(2118, 2119, 2120);
      idx.descending.assign(idx.fields.size(), false);
      idx.caseInsensitive.assign(idx.fields.size(), false);
      idx.primary = true;
      idx.unique = true;
      s->def.indexes.push_back(std::move(idx));
      continue;
    }
    s->def.fields.push_back(ParseFieldDefinition());
  } while (AcceptKind(TTokenKind::tkComma));
  if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2017);
  ExpectEnd();
  return s;
}

std::unique_ptr<TDropTableStatement> TTarnStatementParser::ParseDropTable() {
  auto s = std::make_unique<TDropTableStatement>();
  // Steps over DROP and TABLE, which Classify has already checked.
  Next();
  Next();
  s->table = ParseTableName(2031);
  ParseOptionalPassword(s->table, 2066);
  ExpectEnd();
  return s;
}

std::unique_ptr<TAlterTableStatement> TTarnStatementParser::ParseAlterTable() {
  auto s = std::make_unique<TAlterTableStatement>();
  // Steps over ALTER and TABLE, which Classify has already checked.
  Next();
  Next();
  s->table = ParseTableName(2038);
  // A PASSWORD right after the name belongs to the table's location. A PASSWORD option later in
  // the list is read by ParseTableOption and becomes the new password.
  if (IsKw(kwPASSWORD)) ParseOptionalPassword(s->table, 2153);
  // The action carries over from one item to the next. For example, "ADD x T, y T DROP z" adds x
  // and y and drops z. A table option or NEW PASSWORD resets the action to none, so a bare field
  // after one is an error. `first` picks which error code is raised for that case.
  enum { kNoneAction, kAdd, kDrop, kModify } action = kNoneAction;
  bool first = true;
  do {
    if (AtEnd()) ErrorEnd();
    if (AcceptKw(kwADD)) action = kAdd;
    else if (AcceptKw(kwDROP)) action = kDrop;
    else if (AcceptKw(kwMODIFY)) action = kModify;
    else if (AcceptKw(kwNEW)) {
      if (!AcceptKw(kwPASSWORD)) ErrorFound(2046);
      if (!IsKind(TTokenKind::tkString)) ErrorFound(2084);
      s->newPassword = true;
      s->password = Cur().text;
      Next();
      action = kNoneAction;
      first = false;
      continue;
    } else {
      TTableDef def;
      def.blobCompression = -1;  // -1: this option was not the one given
      def.blobBlockSize = -1;
      // The -1 sentinels show afterwards which single option was parsed, so only that one is
      // copied into the statement.
      bool given = false;
      int64_t last = -1;
      if (ParseTableOption(def, given, last)) {
        if (last >= 0) s->lastAutoInc = last;
        if (!def.password.empty()) {
          s->newPassword = true;
          s->password = def.password;
        }
        if (def.blobCompression >= 0) s->blobCompression = def.blobCompression;
        if (def.blobBlockSize >= 0) s->blobBlockSize = def.blobBlockSize;
        action = kNoneAction;
        first = false;
        continue;
      }
      if (action == kNoneAction) ErrorFound(first ? 2040 : 2041);
    }
    first = false;
    if (action == kAdd) {
      s->add.push_back(ParseFieldDefinition());
    } else if (action == kDrop) {
      if (!IsNameToken(true)) ErrorFound(2057);
      s->drop.push_back(Cur().text);
      Next();
    } else {
      // "MODIFY c NULL" or "MODIFY c NOT NULL" changes only nullability and leaves typeGiven
      // false. Otherwise a type follows, with an optional size and nullability. For example,
      // "MODIFY c NOT NULL" gives nullability 2.
      TAlterTableStatement::Modify m;
      if (!IsNameToken(true)) ErrorFound(2057);
      m.name = Cur().text;
      Next();
      if (AcceptKw(kwNOT)) {
        if (!AcceptKw(kwNULL)) ErrorFound(2011);
        m.nullability = 2;
      } else if (AcceptKw(kwNULL)) {
        m.nullability = 1;
      } else {
        bool sized = false;
        if (AtEnd()) ErrorEnd();
        if (!ParseTypeName(m.def.type, m.def.size, sized, 2007)) ErrorFound(2045);
        m.typeGiven = true;
        if (sized) {
          if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorFound(2008);
          if (!IsKind(TTokenKind::tkInteger)) ErrorFound(2009);
          m.def.size = static_cast<int>(std::strtol(Cur().text.c_str(), nullptr, 10));
          Next();
          if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2010);
        }
        if (AcceptKw(kwNOT)) {
          if (!AcceptKw(kwNULL)) ErrorFound(2011);
          m.nullability = 2;
        } else if (AcceptKw(kwNULL)) {
          m.nullability = 1;
        }
      }
      s->modify.push_back(std::move(m));
    }
  } while (AcceptKind(TTokenKind::tkComma) || (!AtEnd() && (IsKw(kwADD) || IsKw(kwDROP) ||
                                                              IsKw(kwMODIFY) || IsKw(kwNEW))));
  ExpectEnd();
  return s;
}

// Reads CREATE [UNIQUE] INDEX name ON table [PASSWORD] (field [ASC|DESC] [NOCASE], ...). The
// second Next steps over INDEX, which Classify has already confirmed.
std::unique_ptr<TCreateIndexStatement> TTarnStatementParser::ParseCreateIndex() {
  auto s = std::make_unique<TCreateIndexStatement>();
  Next();  // CREATE
  if (AcceptKw(kwUNIQUE)) s->index.unique = true;
  Next();  // INDEX
  if (!IsNameToken(true)) ErrorFound(2053);
  s->index.name = Cur().text;
  Next();
  if (!AcceptKw(kwON)) ErrorFound(2054);
  s->table = ParseTableName(2055);
  ParseOptionalPassword(s->table, 2059);
  if (!AcceptKind(TTokenKind::tkOpenParen)) ErrorFound(2056);
  do {
    if (!IsNameToken(true)) ErrorFound(2057);
    s->index.fields.push_back(Cur().text);
    Next();
    bool desc = false, nocase = false;
    if (AcceptKw(kwDESC)) desc = true;
    else AcceptKw(kwASC);
    if (AcceptKw(kwNOCASE)) nocase = true;
    // One entry is pushed per field, so fields, descending and caseInsensitive keep the same
    // length.
    s->index.descending.push_back(desc);
    s->index.caseInsensitive.push_back(nocase);
  } while (AcceptKind(TTokenKind::tkComma));
  if (!AcceptKind(TTokenKind::tkCloseParen)) ErrorFound(2044);
  ExpectEnd();
  return s;
}

// ParseTableName reads at most two parts. "t.i" therefore arrives as database t and name i, and
// these are shifted into table t and index i. "MEMORY t.i" is shifted the same way and keeps
// memory set. "d.t.i" reads its index after the extra dot. A single name is an error.
std::unique_ptr<TDropIndexStatement> TTarnStatementParser::ParseDropIndex() {
  auto s = std::make_unique<TDropIndexStatement>();
  Next();
  Next();
  s->table = ParseTableName(2160);
  // The last name part is the index: [MEMORY] table . index, or database . table . index.
  if (AcceptKind(TTokenKind::tkDot)) {
    // database . table . index
    if (!IsNameToken(true)) ErrorFound(2053);
    s->indexName = Cur().text;
    Next();
  } else if (!s->table.database.empty()) {
    s->indexName = s->table.name;
    s->table.name = s->table.database;
    s->table.database.clear();
  } else {
    ErrorExpected(1024, ".");
  }
  ParseOptionalPassword(s->table, 2059);
  ExpectEnd();
  return s;
}

}  // namespace ll::sql
