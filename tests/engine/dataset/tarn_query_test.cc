// TTarnQuery over a stand-in SQL engine: how a query shows the table its result names, across
// opens that keep or change the table and the result's field lists.
#include "engine/dataset/tarn_query.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_sql_engine.h"
#include "engine/dataset/tarn_table.h"

namespace ll {
namespace {

// Opens every query over the result it is given.
class StandInEngine : public TTarnSqlEngine {
 public:
  TTarnQueryResult next;
  void Open(TTarnQuery&, TTarnQueryResult& result) override { result = next; }
  int ExecSQL(TTarnQuery&) override { return 0; }
};

std::string FreshDatabaseName() {
  static std::atomic<int> n{0};
  return "QueryTest" + std::to_string(++n);
}

class QueryFields : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSqlEngine(&engine_);
    db_.SetDatabaseName(FreshDatabaseName());
    db_.SetInMemory(true);
    db_.Open();
    TTarnTable t;
    t.SetDatabaseName(db_.DatabaseName());
    t.SetTableName("Customers");
    t.FieldDefs().Add("Name", TFieldType::ftString, 20);
    t.FieldDefs().Add("City", TFieldType::ftString, 20);
    t.FieldDefs().Add("Balance", TFieldType::ftCurrency);
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("Name")->SetAsString("Ann");
    t.FieldByName("City")->SetAsString("Oslo");
    t.FieldByName("Balance")->SetAsFloat(2.5);
    t.Post();
    t.Close();
    engine_.next.TableName = "Customers";
    engine_.next.DatabaseName = db_.DatabaseName();
    engine_.next.Live = true;
    query_.SetDatabaseName(db_.DatabaseName());
    query_.SQL().SetText("SELECT ...");
  }
  void TearDown() override {
    query_.Close();
    RegisterSqlEngine(nullptr);
  }

  // "name=value" for every field of the open query.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (int i = 0; i < query_.FieldCount(); ++i) {
      TField* f = query_.Fields(i);
      EXPECT_EQ(query_.FieldDefs()[i].Name, f->FieldName());
      out.push_back(f->FieldName() + "=" + f->AsString());
    }
    return out;
  }

  StandInEngine engine_;
  TTarnDatabase db_;
  TTarnQuery query_;
};

using Texts = std::vector<std::string>;

// Each open shows what that open's result asks for, whether or not the table stayed open and
// the lists stayed the same since the last open.
TEST_F(QueryFields, EachOpenShowsItsOwnResultsFields) {
  TTarnTable holder;  // keeps the table open across the query's opens
  holder.SetDatabaseName(db_.DatabaseName());
  holder.SetTableName("Customers");
  holder.Open();
  struct Step {
    std::vector<std::pair<std::string, std::string>> shown;
    std::vector<std::string> hidden;
    std::vector<std::pair<std::string, std::string>> aliases;
    Texts expected;
  } steps[] = {
      {{{"Balance", "Balance"}, {"Name", "Customer"}}, {}, {}, {"Balance=2.5", "Customer=Ann"}},
      {{{"Balance", "Balance"}, {"Name", "Customer"}}, {}, {}, {"Balance=2.5", "Customer=Ann"}},
      {{{"Balance", "Balance"}, {"Name", "Client"}}, {}, {}, {"Balance=2.5", "Client=Ann"}},
      {{{"city", "Where"}}, {}, {}, {"Where=Oslo"}},
      {{}, {}, {}, {"Name=Ann", "City=Oslo", "Balance=2.5"}},
      {{}, {"CITY"}, {{"Name", "Who"}}, {"Who=Ann", "Balance=2.5"}},
      {{}, {}, {}, {"Name=Ann", "City=Oslo", "Balance=2.5"}},
      {{{"Name", "Name"}, {"Nothing", "Gone"}, {"City", "City"}}, {}, {}, {"Name=Ann", "City=Oslo"}},
  };
  for (int round = 0; round < 2; ++round) {
    if (round == 1) holder.Close();  // now every open opens the table afresh
    for (const Step& s : steps) {
      engine_.next.ShownFields = std::make_shared<const TTarnQueryResult::TShownFields>(s.shown);
      engine_.next.HiddenFields = s.hidden;
      engine_.next.Aliases = s.aliases;
      query_.Open();
      EXPECT_EQ(Shown(), s.expected);
      query_.Close();
    }
  }
}

// Definitions changed by hand while the query is closed are replaced at the next open, as are
// the definitions of a table rebuilt in between.
TEST_F(QueryFields, OpeningRestoresDefinitionsChangedSince) {
  engine_.next.ShownFields = std::make_shared<const TTarnQueryResult::TShownFields>(
      TTarnQueryResult::TShownFields{{"Name", "Name"}, {"Balance", "Total"}});
  query_.Open();
  EXPECT_EQ(Shown(), (Texts{"Name=Ann", "Total=2.5"}));
  query_.Close();
  query_.FieldDefs()[0].Name = "Balance";
  query_.FieldDefs().Add("Extra", TFieldType::ftInteger);
  query_.Open();
  EXPECT_EQ(Shown(), (Texts{"Name=Ann", "Total=2.5"}));
  query_.Close();

  engine_.next.ShownFields.reset();
  query_.Open();
  query_.Close();
  TTarnTable t;
  t.SetDatabaseName(db_.DatabaseName());
  t.SetTableName("Customers");
  t.Open();
  t.RestructureFieldDefs().Add("Phone", TFieldType::ftString, 12);
  t.RestructureFieldDefs().Find("City")->Name = "Town";
  t.Close();
  t.RestructureTable();
  query_.Open();
  EXPECT_EQ(Shown(), (Texts{"Name=Ann", "Town=Oslo", "Balance=2.5", "Phone="}));
  EXPECT_EQ(query_.FieldByName("Phone")->Size(), 12);
}

}  // namespace
}  // namespace ll
