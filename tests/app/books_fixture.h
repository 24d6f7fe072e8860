// A loaded data module over a fresh current database in a program folder of its own, with
// helpers that enter records the way the windows do (through the data module's tables, so every
// rule runs).
#pragma once

#include <memory>
#include <string>

#include "app/data_module.h"
#include "app/tax_settings.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/currency.h"
#include "tests/app/test_database.h"

namespace ll {

class BooksTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    sql::InstallSqlEngine();
    MakeDatabase();
    dm_ = std::make_unique<TDataModule1>(nullptr, 1);
    ASSERT_TRUE(dm_->LoadData());
    script_->ClearLog();
  }
  void TearDown() override {
    dm_.reset();
    SetTaxRate(0);
    SetTaxInclusive(false);
    ProgramFolderTest::TearDown();
  }

  int AddCustomer(const std::string& name) {
    dm_->tblCustomers->Append();
    dm_->tblCustomersName->SetAsString(name);
    dm_->tblCustomers->Post();
    return dm_->tblCustomersIndex->AsInteger();
  }
  // Appends and stores an invoice; customer 0 leaves it without one (and unsaved).
  void NewInvoice(int number, int customer) {
    dm_->tblInvoice->Append();
    dm_->tblInvoiceNumber->SetAsInteger(number);
    if (customer) dm_->tblInvoiceCustomer->SetAsInteger(customer);
    dm_->tblInvoicePaid->SetAsCurrency(Currency());
    if (customer) dm_->tblInvoice->Post();
  }
  // A line of the current invoice.
  void AddLine(Currency price, double quantity, bool taxable) {
    dm_->tblItems->Append();
    dm_->tblItemsPrice->SetAsCurrency(price);
    dm_->tblItemsQuantity->SetAsFloat(quantity);
    dm_->tblItemsTax->SetAsBoolean(taxable);
    dm_->tblItems->Post();
  }
  std::string Stored(TField* field) { return field->IsNull() ? "null" : field->AsCurrency().ToString(); }

  std::unique_ptr<TDataModule1> dm_;
};

}  // namespace ll
