#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

// Every test works in its own memory database, so tables never leak between tests.
std::string FreshDatabaseName() {
  static std::atomic<int> n{0};
  return "MemTest" + std::to_string(++n);
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormats();
    db_.SetDatabaseName(FreshDatabaseName());
    db_.SetInMemory(true);
    db_.Open();
  }

  // Customers(Name string 64, City string 32, Balance currency, Index autoinc) with automatic
  // indexes and "CustomerIndex" on Name.
  void CreateCustomers(TTarnTable& t) {
    t.SetDatabaseName(db_.DatabaseName());
    t.SetTableName("Customers");
    t.FieldDefs().Add("Name", TFieldType::ftString, 64);
    t.FieldDefs().Add("City", TFieldType::ftString, 32);
    t.FieldDefs().Add("Balance", TFieldType::ftCurrency);
    t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
    t.IndexDefs().Add("CustomerIndex", "Name");
    t.SetAutoIndexes(true);
    t.CreateTable();
  }

  void AddCustomer(TTarnTable& t, const std::string& name, const std::string& city,
                   double balance) {
    t.Append();
    t.FieldByName("Name")->SetAsString(name);
    if (!city.empty()) t.FieldByName("City")->SetAsString(city);
    t.FieldByName("Balance")->SetAsFloat(balance);
    t.Post();
  }

  std::vector<std::string> Names(TTarnTable& t) {
    std::vector<std::string> names;
    t.First();
    while (!t.Eof()) {
      names.push_back(t.FieldByName("Name")->AsString());
      t.Next();
    }
    return names;
  }

  TTarnDatabase db_;
};

TEST_F(TableTest, CreateOpenAppendAndBrowse) {
  TTarnTable t;
  CreateCustomers(t);
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  AddCustomer(t, "Smith", "Perth", 10);
  AddCustomer(t, "Adams", "Sydney", 20.5);
  AddCustomer(t, "Jones", "", 0);
  EXPECT_EQ(t.RecordCount(), 3);
  // First index: the id column, insertion order.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Smith", "Adams", "Jones"}));
  t.SetIndexName("CustomerIndex");
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Adams", "Jones", "Smith"}));
  EXPECT_EQ(t.FieldDefs()[t.FieldDefs().Count() - 1].Name, "Index");
  EXPECT_EQ(t.FieldDefs()[t.FieldDefs().Count() - 1].DataType, TFieldType::ftAutoInc);
}

}  // namespace
}  // namespace ll
