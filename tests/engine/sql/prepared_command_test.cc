// INSERT, UPDATE and DELETE kept on their query between executions: a query executed again and
// again with new parameter values changes exactly the rows a fresh query changes, also when its
// table was altered, dropped and created again, changed by other statements, or closed with its
// database in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/format_settings.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

// A parameter value with the type it is set as.
struct P {
  ll::TFieldType type;  // ftUnknown: no value
  ll::TVariant value;
};
P I(int v) { return {ll::TFieldType::ftInteger, ll::TVariant(v)}; }
P L(int64_t v) { return {ll::TFieldType::ftLargeint, ll::TVariant(v)}; }
P F(double v) { return {ll::TFieldType::ftFloat, ll::TVariant(v)}; }
P S(const std::string& v) { return {ll::TFieldType::ftString, ll::TVariant(v)}; }
P M(const std::string& v) { return {ll::TFieldType::ftMemo, ll::TVariant(v)}; }
P D(double day) { return {ll::TFieldType::ftDate, ll::TVariant::FromDateTime(day)}; }
P N() { return {ll::TFieldType::ftUnknown, ll::TVariant::Null()}; }
P C(double v) { return {ll::TFieldType::ftCurrency, ll::TVariant(v)}; }
P B(bool v) { return {ll::TFieldType::ftBoolean, ll::TVariant(v)}; }
P W(const std::string& v) { return {ll::TFieldType::ftWideString, ll::TVariant(v)}; }
P DT(double v) { return {ll::TFieldType::ftDateTime, ll::TVariant::FromDateTime(v)}; }
P TM(double v) { return {ll::TFieldType::ftTime, ll::TVariant::FromDateTime(v)}; }
using Values = std::vector<std::pair<std::string, P>>;

constexpr const char* kCreate =
    "CREATE TABLE INVOICE (\"INDEX\" AUTOINC, Number INTEGER, Customer INTEGER, "
    "TotalDue CURRENCY, Note MEMO, Issued DATE)";
constexpr const char* kReopen = "@reopen";  // closes the databases and opens them again

// One execution of the kept statement, after `before` ran (on both databases).
struct Step {
  const char* before;
  Values values;
};

struct KeptCase {
  const char* name;
  const char* sql;
  bool hold;  // the application holds the table open between executions
  std::vector<Step> steps;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

// Two databases filled alike: in one a single query object executes the statement again and
// again; in the other a fresh query executes it each time.
class KeptCommands : public ::testing::TestWithParam<KeptCase> {
 protected:
  void SetUp() override {
    InstallSqlEngine();
    ll::Formats().ShortDateFormat = "yyyy/MM/dd";
    std::string base = (std::filesystem::temp_directory_path() /
                        ("keptcommand_" + std::to_string(::getpid()) + "_" +
                         std::to_string(reinterpret_cast<uintptr_t>(this))))
                           .string();
    for (int k = 0; k < 2; ++k) {
      folders_[k] = base + (k ? "_fresh" : "_kept");
      std::filesystem::remove_all(folders_[k]);
      std::filesystem::create_directories(folders_[k]);
      databases_[k].SetDatabaseName(folders_[k]);
      databases_[k].Open();
      Exec(k, kCreate);
      Exec(k, "CREATE INDEX ByNumber ON INVOICE (Number)");
      for (const char* r : {"(1, 1, 10.25)", "(2, 1, 20)", "(3, 2, 5)", "(4, 1, 7.5)"})
        Exec(k, std::string("INSERT INTO INVOICE (Number, Customer, TotalDue) VALUES ") + r);
    }
  }
  void TearDown() override {
    for (int k = 0; k < 2; ++k) {
      holds_[k].reset();
      databases_[k].Close();
      std::filesystem::remove_all(folders_[k]);
    }
    ll::ResetFormats();
  }

  void Exec(int k, const std::string& sql) {
    TTarnQuery q;
    q.SetDatabaseName(folders_[k]);
    q.SQL().SetText(sql);
    q.ExecSQL();
  }
  void Hold(int k) {
    holds_[k] = std::make_unique<TTarnTable>();
    holds_[k]->SetDatabaseName(folders_[k]);
    holds_[k]->SetTableName("INVOICE");
    holds_[k]->Open();
  }
  // Runs `action` on database k; a statement that fails (the table is gone) is part of the case.
  void Before(int k, const std::string& action, bool hold) {
    if (action.empty()) return;
    if (action == kReopen) {
      holds_[k].reset();
      databases_[k].Close();
      databases_[k].Open();
      if (hold) Hold(k);
      return;
    }
    // A table held open cannot be dropped or altered: the application closes it first.
    bool restructures = action.rfind("SELECT", 0) != 0 && action.rfind("UPDATE", 0) != 0 &&
                        action.rfind("INSERT", 0) != 0 && action.rfind("DELETE", 0) != 0;
    if (restructures) holds_[k].reset();
    try {
      Exec(k, action);
    } catch (const std::exception&) {
    }
    if (restructures && hold) {
      try {
        Hold(k);
      } catch (const std::exception&) {
      }
    }
  }

  static void Set(TTarnQuery& q, const Values& values) {
    for (const auto& [name, v] : values) {
      TParam& p = q.ParamByName(name);
      if (v.type == ll::TFieldType::ftUnknown) {
        p.Clear();
        p.DataType = ll::TFieldType::ftInteger;
        continue;
      }
      p.SetValue(v.value);
      p.DataType = v.type;
    }
  }
  // What an execution did: the rows it changed and the table's rows after, or its error.
  std::vector<std::string> Run(int k, TTarnQuery& q) {
    std::vector<std::string> out;
    try {
      q.ExecSQL();
      out.push_back("changed " + std::to_string(q.RowsAffected()));
    } catch (const std::exception& e) {
      out.push_back(std::string("error: ") + e.what());
    }
    try {
      TTarnQuery all;
      all.SetDatabaseName(folders_[k]);
      all.SQL().SetText("SELECT * FROM INVOICE ORDER BY \"INDEX\"");
      all.Open();
      for (all.First(); !all.Eof(); all.Next()) {
        std::string line;
        for (int f = 0; f < all.FieldCount(); ++f) {
          TField* field = all.Fields(f);
          line += field->FieldName() + "=" + (field->IsNull() ? "-" : field->AsString()) + " ";
        }
        out.push_back(line);
      }
    } catch (const std::exception& e) {
      out.push_back(std::string("no table: ") + e.what());
    }
    return out;
  }

  std::string folders_[2];
  TTarnDatabase databases_[2];
  std::unique_ptr<TTarnTable> holds_[2];
};

TEST_P(KeptCommands, ChangeWhatAFreshQueryChanges) {
  const KeptCase& c = GetParam();
  SCOPED_TRACE(c.sql);
  if (c.hold) {
    Hold(0);
    Hold(1);
  }
  TTarnQuery kept;
  kept.SetDatabaseName(folders_[0]);
  kept.SQL().SetText(c.sql);
  for (size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    SCOPED_TRACE("step " + std::to_string(s) + " after " + step.before);
    Before(0, step.before, c.hold);
    Before(1, step.before, c.hold);
    Set(kept, step.values);
    TTarnQuery fresh;
    fresh.SetDatabaseName(folders_[1]);
    fresh.SQL().SetText(c.sql);
    Set(fresh, step.values);
    std::vector<std::string> a = Run(0, kept), b = Run(1, fresh);
    EXPECT_EQ(a, b);
    ASSERT_GE(a.size(), 1u);
  }
}

const std::vector<KeptCase> kCases = {
    {"InsertWithNewValues",
     "INSERT INTO INVOICE (Number, Customer, TotalDue, Issued) VALUES (:N, :C, :T, :D)",
     true,
     {{"", {{"N", I(10)}, {"C", I(3)}, {"T", F(1.5)}, {"D", D(45000)}}},
      {"", {{"N", I(11)}, {"C", I(4)}, {"T", F(2.25)}, {"D", D(45001)}}},
      // Types that change: a number past 32 bits (too large for the field), null, text.
      {"", {{"N", L(5000000000)}, {"C", N()}, {"T", I(3)}, {"D", D(1)}}},
      {"", {{"N", I(12)}, {"C", N()}, {"T", S("4.5")}, {"D", N()}}},
      {"", {{"N", I(13)}, {"C", I(5)}, {"T", F(0.0)}, {"D", D(45002)}}}}},
    // Values of every kind, and kinds that change between executions: the kept literals take
    // exactly the values a fresh parse of the text makes.
    {"InsertAcrossValueKinds",
     "INSERT INTO INVOICE (Number, Customer, TotalDue, Note, Issued) VALUES (:N, -:C, :T, :M, :D)",
     false,
     {{"", {{"N", I(60)}, {"C", I(5)}, {"T", C(1.23456789)}, {"M", S("a")}, {"D", D(45000)}}},
      {"", {{"N", I(61)}, {"C", I(-5)}, {"T", C(-0.00005)}, {"M", B(true)}, {"D", D(45001.75)}}},
      {"", {{"N", I(62)}, {"C", I(0)}, {"T", F(-0.0)}, {"M", B(false)}, {"D", DT(45002.5)}}},
      {"", {{"N", F(63.0)}, {"C", I(6)}, {"T", F(1e-7)}, {"M", W("wide \xc3\xa9")}, {"D", S("2024/01/31")}}},
      {"", {{"N", F(64.5)}, {"C", I(7)}, {"T", I(7)}, {"M", W("")}, {"D", D(45003)}}},
      {"", {{"N", I(-2147483647 - 1)}, {"C", I(8)}, {"T", F(1e20)}, {"M", W("x")}, {"D", TM(0.25)}}},
      {"", {{"N", L(2147483648)}, {"C", I(9)}, {"T", F(123456789.123456789)}, {"M", M("memo")}, {"D", D(45004)}}},
      {"", {{"N", I(65)}, {"C", I(10)}, {"T", C(0.1)}, {"M", S("")}, {"D", D(-1)}}}}},
    {"InsertWithoutFieldList",
     "INSERT INTO INVOICE VALUES (0, :N, :C, 1, 'n', '2024/01/02')",
     false,
     {{"", {{"N", I(20)}, {"C", I(1)}}},
      {"", {{"N", I(21)}, {"C", I(2)}}},
      // A field added: the values no longer fit the fields.
      {"ALTER TABLE INVOICE ADD Extra INTEGER", {{"N", I(22)}, {"C", I(2)}}},
      {"ALTER TABLE INVOICE DROP Extra", {{"N", I(23)}, {"C", I(2)}}}}},
    {"InsertAMemo",
     "INSERT INTO INVOICE (Number, Note) VALUES (:N, :NOTE)",
     true,
     {{"", {{"N", I(30)}, {"NOTE", M("first note")}}},
      {"", {{"N", I(31)}, {"NOTE", M(std::string(3000, 'm'))}}},
      {"", {{"N", I(32)}, {"NOTE", M("")}}}}},
    {"UpdateByKey",
     "UPDATE INVOICE SET TotalDue = TotalDue + :A, Customer = :C WHERE Number = :N",
     true,
     {{"", {{"A", F(1.0)}, {"C", I(7)}, {"N", I(2)}}},
      {"", {{"A", F(2.5)}, {"C", I(8)}, {"N", I(3)}}},
      {"", {{"A", F(1.0)}, {"C", N()}, {"N", I(99)}}},
      // Rows another statement changed, added and removed are seen.
      {"UPDATE INVOICE SET Number = 40 WHERE Number = 4", {{"A", F(1.0)}, {"C", I(9)}, {"N", I(40)}}},
      {"INSERT INTO INVOICE (Number) VALUES (50)", {{"A", F(1.0)}, {"C", I(9)}, {"N", I(50)}}},
      {"DELETE FROM INVOICE WHERE Number = 2", {{"A", F(1.0)}, {"C", I(9)}, {"N", I(2)}}},
      {"CREATE INDEX ByCustomer ON INVOICE (Customer)", {{"A", F(1.0)}, {"C", I(1)}, {"N", I(1)}}},
      {kReopen, {{"A", F(3.0)}, {"C", I(2)}, {"N", I(3)}}},
      {"", {{"A", F(3.0)}, {"C", I(2)}, {"N", I(1)}}}}},
    {"UpdateAcrossRestructures",
     "UPDATE INVOICE SET Customer = :C WHERE (Number >= :LO) AND (Number <= :HI)",
     false,
     {{"", {{"C", I(5)}, {"LO", I(1)}, {"HI", I(2)}}},
      {"", {{"C", I(6)}, {"LO", I(2)}, {"HI", I(4)}}},
      // A field the statement names moved to the end, a field added.
      {"ALTER TABLE INVOICE DROP Customer, ADD Customer INTEGER", {{"C", I(7)}, {"LO", I(1)}, {"HI", I(3)}}},
      {"ALTER TABLE INVOICE ADD Extra STRING(10)", {{"C", I(7)}, {"LO", I(1)}, {"HI", I(3)}}},
      {"", {{"C", I(8)}, {"LO", I(3)}, {"HI", I(4)}}},
      // Gone: the statement fails as a fresh one does; created again with other fields.
      {"DROP TABLE INVOICE", {{"C", I(9)}, {"LO", I(1)}, {"HI", I(4)}}},
      {"CREATE TABLE INVOICE (Customer INTEGER, Number INTEGER)", {{"C", I(9)}, {"LO", I(1)}, {"HI", I(4)}}},
      {"INSERT INTO INVOICE (Customer, Number) VALUES (1, 2)", {{"C", I(10)}, {"LO", I(1)}, {"HI", I(4)}}},
      // Created again with the same fields.
      {"DROP TABLE INVOICE", {{"C", I(11)}, {"LO", I(1)}, {"HI", I(4)}}},
      {"CREATE TABLE INVOICE (Customer INTEGER, Number INTEGER)", {{"C", I(12)}, {"LO", I(1)}, {"HI", I(4)}}},
      {"INSERT INTO INVOICE (Customer, Number) VALUES (1, 3)", {{"C", I(13)}, {"LO", I(1)}, {"HI", I(4)}}},
      {kReopen, {{"C", I(14)}, {"LO", I(1)}, {"HI", I(4)}}}}},
    {"UpdateWithANegatedParameter",
     "UPDATE INVOICE SET TotalDue = -:A WHERE Number = :N",
     true,
     // The first value 0 reads the same negated: the next must still be negated.
     {{"", {{"A", I(0)}, {"N", I(1)}}},
      {"", {{"A", I(5)}, {"N", I(1)}}},
      {"", {{"A", I(6)}, {"N", I(2)}}}}},
    {"DeleteByKey",
     "DELETE FROM INVOICE WHERE Number = :N",
     true,
     {{"", {{"N", I(4)}}},
      {"", {{"N", I(4)}}},
      {"INSERT INTO INVOICE (Number) VALUES (4)", {{"N", I(4)}}},
      {kReopen, {{"N", I(1)}}},
      {"ALTER TABLE INVOICE ADD Extra INTEGER", {{"N", I(2)}}},
      {"", {{"N", S("3")}}},
      {"", {{"N", I(3)}}}}},
    {"DeleteARange",
     "DELETE FROM INVOICE WHERE (Number BETWEEN :A AND :B) AND (Customer = :C)",
     false,
     {{"", {{"A", I(1)}, {"B", I(2)}, {"C", I(2)}}},
      {"", {{"A", I(1)}, {"B", I(3)}, {"C", I(2)}}},
      {"", {{"A", I(1)}, {"B", I(4)}, {"C", I(1)}}}}},
};

INSTANTIATE_TEST_SUITE_P(Commands, KeptCommands, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The statement is kept: executing it again does not parse it again.
TEST_F(KeptCommands, AStatementIsKeptWhileItsTextStays) {
  TTarnQuery q;
  q.SetDatabaseName(folders_[0]);
  q.SQL().SetText("UPDATE INVOICE SET Customer = :C WHERE Number = :N");
  q.ParamByName("C").SetAsInteger(5);
  q.ParamByName("N").SetAsInteger(1);
  q.ExecSQL();
  const void* kept = q.Prepared().get();
  ASSERT_NE(kept, nullptr);
  q.ParamByName("C").SetAsInteger(6);
  q.ExecSQL();
  EXPECT_EQ(q.Prepared().get(), kept);
  EXPECT_EQ(q.RowsAffected(), 1);
  // Another text drops it; a script of two statements keeps nothing.
  q.SQL().SetText("DELETE FROM INVOICE WHERE Number = :N; DELETE FROM INVOICE WHERE Number = 2");
  EXPECT_EQ(q.Prepared().get(), nullptr);
  q.ParamByName("N").SetAsInteger(1);
  q.ExecSQL();
  EXPECT_EQ(q.Prepared().get(), nullptr);
  EXPECT_EQ(q.RowsAffected(), 1);
}

}  // namespace
}  // namespace ll::sql
