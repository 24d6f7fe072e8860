// Default fields across opens: whatever was set on them, and however the definitions or the
// dataset's name changed since, every open gives fields exactly like those a dataset opened for
// the first time with the same definitions and name makes, and they read and write the record.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "field_properties.h"
#include "framework/db/dataset.h"
#include "memory_dataset.h"

namespace ll {
namespace {

using testing::MemoryDataSet;
using testing::Properties;

void AddItemDefs(TDataSet& ds) {
  ds.FieldDefs().Add("Price", TFieldType::ftCurrency);
  ds.FieldDefs().Add("Quantity", TFieldType::ftFloat, 0, true);
  ds.FieldDefs().Add("Name", TFieldType::ftString, 10);
}

// Items(Price, Quantity, Name) named tblItems, with one record, opened and closed twice so that
// its default fields have already been set aside and taken back once.
class DefaultFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_.SetName("tblItems");
    AddItemDefs(ds_);
    ds_.rows.push_back({1, {TVariant(2.5), TVariant(3.0), TVariant("pen")}});
    for (int k = 0; k < 2; ++k) {
      ds_.Open();
      ds_.Close();
    }
  }

  // The fields of `ds_` against those of a dataset opened for the first time with the same
  // definitions and name; and each belongs to `ds_`, is its component and is found by name.
  void ExpectFieldsAsNew() {
    MemoryDataSet fresh;
    fresh.SetName(ds_.Name());
    const TFieldDefs& defs = ds_.FieldDefs();
    for (const auto& d : defs) fresh.FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
    fresh.Open();
    ASSERT_EQ(ds_.FieldCount(), fresh.FieldCount());
    ASSERT_EQ(ds_.ComponentCount(), fresh.FieldCount());
    for (int i = 0; i < ds_.FieldCount(); ++i) {
      TField* f = ds_.Fields(i);
      EXPECT_EQ(Properties(*f), Properties(*fresh.Fields(i))) << "field " << i;
      EXPECT_EQ(f->DataSet(), &ds_);
      EXPECT_EQ(ds_.Components(i), f);
      EXPECT_EQ(ds_.FindField(f->FieldName()), f);
    }
  }

  MemoryDataSet ds_;
};

// One thing set on the Quantity field while the dataset is open; handlers it sets count their
// calls in `calls`.
struct FieldChange {
  const char* what;
  std::function<void(TField&, TDataSet&, int& calls)> apply;
};

void PrintTo(const FieldChange& c, std::ostream* os) { *os << c.what; }

class ChangedField : public DefaultFieldsTest, public ::testing::WithParamInterface<FieldChange> {};

TEST_P(ChangedField, IsNewAgainAtTheNextOpen) {
  int calls = 0;
  ds_.Open();
  GetParam().apply(*ds_.FieldByName("Quantity"), ds_, calls);
  ds_.Close();
  EXPECT_EQ(ds_.FieldCount(), 0);
  EXPECT_EQ(ds_.ComponentCount(), 0);
  EXPECT_EQ(ds_.FindField("Quantity"), nullptr);
  for (int round = 0; round < 2; ++round) {
    ds_.Open();
    ExpectFieldsAsNew();
    // The fields read the record, and write it in their kind and size with no handler running.
    TField* quantity = ds_.FieldByName("Quantity");
    EXPECT_EQ(quantity->AsFloat(), ds_.rows[0].values[1].AsFloat());
    EXPECT_EQ(quantity->DisplayText(), ds_.rows[0].values[1].AsString());
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "pen");
    ds_.Edit();
    quantity->SetAsFloat(4.5 + round);
    quantity->SetText("6");
    ds_.FieldByName("Name")->SetAsString("a pen and a pencil");
    ds_.Post();
    EXPECT_EQ(ds_.rows[0].values[1].AsFloat(), 6.0);
    EXPECT_EQ(ds_.rows[0].values[2].AsString(), "a pen and ");
    ds_.Edit();
    ds_.FieldByName("Name")->SetAsString("pen");
    ds_.Post();
    ds_.Close();
  }
  EXPECT_EQ(calls, 0);
}

const FieldChange kFieldChanges[] = {
    {"displayLabel", [](TField& f, TDataSet&, int&) { f.SetDisplayLabel("Qty"); }},
    {"displayFormat", [](TField& f, TDataSet&, int&) { f.SetDisplayFormat("0.00"); }},
    {"editFormat", [](TField& f, TDataSet&, int&) { f.SetEditFormat("0"); }},
    {"readOnly", [](TField& f, TDataSet&, int&) { f.SetReadOnly(true); }},
    {"visible", [](TField& f, TDataSet&, int&) { f.SetVisible(false); }},
    {"displayWidth", [](TField& f, TDataSet&, int&) { f.SetDisplayWidth(3); }},
    {"required", [](TField& f, TDataSet&, int&) { f.SetRequired(false); }},
    {"size", [](TField& f, TDataSet&, int&) { f.SetSize(4); }},
    {"name", [](TField& f, TDataSet&, int&) { f.SetName("renamed"); }},
    {"fieldName", [](TField& f, TDataSet&, int&) { f.SetFieldName("Other"); }},
    {"fieldKind", [](TField& f, TDataSet&, int&) { f.SetFieldKind(fkCalculated); }},
    {"lookup",
     [](TField& f, TDataSet& ds, int&) {
       f.SetLookupDataSet(&ds);
       f.SetKeyFields("Name");
       f.SetLookupKeyFields("Name");
       f.SetLookupResultField("Name");
     }},
    {"tag", [](TField& f, TDataSet&, int&) { f.Tag = 7; }},
    {"onChange", [](TField& f, TDataSet&, int& calls) { f.OnChange = [&](TField*) { ++calls; }; }},
    {"onValidate",
     [](TField& f, TDataSet&, int& calls) { f.OnValidate = [&](TField*) { ++calls; }; }},
    {"onGetText",
     [](TField& f, TDataSet&, int& calls) {
       f.OnGetText = [&](TField*, std::string& t, bool) {
         t = "x";
         ++calls;
       };
     }},
    {"onSetText",
     [](TField& f, TDataSet&, int& calls) {
       f.OnSetText = [&](TField*, const std::string&) { ++calls; };
     }},
    {"ownedComponent", [](TField& f, TDataSet&, int&) { new TComponent(&f); }},
    {"nothing", [](TField&, TDataSet&, int&) {}},
};
INSTANTIATE_TEST_SUITE_P(Table, ChangedField, ::testing::ValuesIn(kFieldChanges),
                         [](const auto& info) { return std::string(info.param.what); });

// One change to the definitions or the dataset's name between a close and the next open.
struct DefinitionChange {
  const char* what;
  std::function<void(MemoryDataSet&)> apply;
};

void PrintTo(const DefinitionChange& c, std::ostream* os) { *os << c.what; }

class ChangedDefinitions : public DefaultFieldsTest,
                           public ::testing::WithParamInterface<DefinitionChange> {};

TEST_P(ChangedDefinitions, GiveFieldsOfTheNewDefinitions) {
  GetParam().apply(ds_);
  for (auto& row : ds_.rows) row.values.resize(ds_.FieldDefs().Count(), TVariant("1"));
  for (int round = 0; round < 2; ++round) {
    ds_.Open();
    ExpectFieldsAsNew();
    for (int i = 0; i < ds_.FieldCount(); ++i)
      EXPECT_EQ(ds_.Fields(i)->Value().AsString(), ds_.rows[0].values[i].AsString()) << i;
    ds_.Close();
  }
}

const DefinitionChange kDefinitionChanges[] = {
    {"renamed", [](MemoryDataSet& ds) { ds.FieldDefs()[1].Name = "Amount"; }},
    {"notRequired", [](MemoryDataSet& ds) { ds.FieldDefs()[1].Required = false; }},
    {"longerText", [](MemoryDataSet& ds) { ds.FieldDefs()[2].Size = 30; }},
    {"otherKind", [](MemoryDataSet& ds) { ds.FieldDefs()[0].DataType = TFieldType::ftInteger; }},
    {"sameAgain",
     [](MemoryDataSet& ds) {
       ds.FieldDefs().Clear();
       AddItemDefs(ds);
     }},
    {"oneLess", [](MemoryDataSet& ds) { ds.FieldDefs().Delete(0); }},
    {"oneMore", [](MemoryDataSet& ds) { ds.FieldDefs().Add("When", TFieldType::ftDate); }},
    {"namesSwapped",
     [](MemoryDataSet& ds) {
       std::swap(ds.FieldDefs()[0].Name, ds.FieldDefs()[1].Name);
       ds.FieldDefs()[0].Required = true;
       ds.FieldDefs()[1].Required = false;
     }},
    {"swapped",
     [](MemoryDataSet& ds) {
       std::swap(ds.FieldDefs()[0], ds.FieldDefs()[1]);
       for (auto& row : ds.rows) std::swap(row.values[0], row.values[1]);
     }},
    {"datasetRenamed", [](MemoryDataSet& ds) { ds.SetName("qryItems"); }},
    {"datasetUnnamed", [](MemoryDataSet& ds) { ds.SetName(""); }},
};
INSTANTIATE_TEST_SUITE_P(Table, ChangedDefinitions, ::testing::ValuesIn(kDefinitionChanges),
                         [](const auto& info) { return std::string(info.param.what); });

// Fields the application attaches or frees while the dataset is open leave the default fields
// of the next open as new as ever.
TEST_F(DefaultFieldsTest, FieldsFreedOrAddedWhileOpen) {
  ds_.Open();
  delete ds_.Fields(1);
  EXPECT_EQ(ds_.FieldCount(), 2);
  ds_.Close();
  ds_.Open();
  ExpectFieldsAsNew();
  auto* extra = new TStringField(&ds_);
  extra->SetFieldName("Note");
  extra->SetFieldKind(fkCalculated);
  ds_.Close();
  extra->SetDataSet(&ds_);  // a persistent field: the next open makes no default fields
  ds_.Open();
  EXPECT_EQ(ds_.FieldCount(), 1);
  EXPECT_EQ(ds_.Fields(0), extra);
  ds_.Close();
  delete extra;
  ds_.Open();
  ExpectFieldsAsNew();
  ds_.Close();
}

}  // namespace
}  // namespace ll
