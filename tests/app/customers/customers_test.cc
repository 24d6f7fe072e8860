// The customer and job guards, and the customer list export read back as a spreadsheet program
// reads it.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include "framework/core/exceptions.h"
#include "tests/app/books_fixture.h"

namespace ll {
namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing fixture shows
// up as a mismatch rather than a crash.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CustomersTest : public BooksTest {
 protected:
  // Adds two customers, the first filled in every column it sets and the second with only a name
  // and a two-line address; the quoted name with its ampersand, the percent sign, the CR LF and
  // the over-long phone and ABN are what the export has to escape or cut.
  void AddFixtureCustomers() {
    dm_->tblCustomers->Append();
    dm_->tblCustomersName->SetAsString("Smith \"Bob\" & Co");
    dm_->tblCustomersAddress->SetAsString("1 Main St");
    dm_->tblCustomersSuburb->SetAsString("Carlton");
    dm_->tblCustomersState->SetAsString("VIC");
    dm_->tblCustomersPost->SetAsString("3053");
    dm_->tblCustomersPhone->SetAsString("01234567890123456789");
    dm_->tblCustomersABN->SetAsString("12345678901234567890");
    dm_->tblCustomersEmail->SetAsString("bob@smith.example");
    dm_->tblCustomers->Post();
    dm_->tblCustomers->Append();
    dm_->tblCustomersName->SetAsString("100% Fresh");
    dm_->tblCustomersAddress->SetAsString("Unit 4\r\nRear");
    dm_->tblCustomers->Post();
  }
  // Builds the path of a stored expected file under the source tree given by LL_SOURCE_DIR.
  QString Fixture(const char* name) {
    return QStringLiteral(LL_SOURCE_DIR "/tests/app/customers/fixtures/") + QLatin1String(name);
  }
  // The rows Python's csv module reads from `path`.
  QJsonArray PythonRows(const QString& path) {
    // Runs the reader script on the file and parses its standard output as a JSON array; the
    // checks here are EXPECT rather than ASSERT, so on a failure this still returns and the
    // caller's size check stops the test.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LL_SOURCE_DIR "/tests/app/customers/read_csv.py"), path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  }
};

TEST_F(CustomersTest, ExportingTwiceAppendsTwoCopiesByteForByte) {
  AddFixtureCustomers();
  dm_->tblCustomers->First();
  dm_->tblCustomers->Next();
  // After First and Next the table sits on the second record; its Index is kept to prove both
  // exports return the table to it.
  int positionBefore = dm_->tblCustomersIndex->AsInteger();
  QString file = dir_.filePath("customers.csv");
  // Two exports to the same path must append rather than overwrite: the file is compared with a
  // fixture holding two identical copies.
  dm_->ExportCustomers(file.toStdString());
  dm_->ExportCustomers(file.toStdString());
  EXPECT_EQ(dm_->tblCustomersIndex->AsInteger(), positionBefore);  // the table keeps its place
  EXPECT_EQ(ReadAll(file), ReadAll(Fixture("two_customers.csv")));

  QJsonArray rows = PythonRows(file);
  // Each export writes 22 rows, twenty ahead of the two customers, so the second copy starts at
  // row 22.
  ASSERT_EQ(rows.size(), 2 * 22);
  EXPECT_EQ(rows[0].toArray(), (QJsonArray{"@@FILE VERSION@@", "251"}));
  EXPECT_EQ(rows[2].toArray(), QJsonArray{"Index=AutoInc,0,\"Index\",\"\",10,RO,Data,\"\""});
  // Within a copy the second customer added comes first: the "100% Fresh" row is 20 and the Smith
  // row is 21.
  QJsonArray smith = rows[21].toArray();
  ASSERT_EQ(smith.size(), 17);  // sixteen columns and the record delimiter
  EXPECT_EQ(smith[1], "Smith \"Bob\" & Co");
  EXPECT_EQ(smith[6], "");                 // no contact
  EXPECT_EQ(smith[7], "012345678901234");  // the phone cut to 15
  // The twenty-digit ABN keeps its first 16 digits, as the phone keeps its first 15.
  EXPECT_EQ(smith[14], "1234567890123456");
  QJsonArray fresh = rows[20].toArray();
  // A percent sign is written doubled, and the CR and LF of the two-line address become %c and %n.
  EXPECT_EQ(fresh[1], "100%% Fresh");
  EXPECT_EQ(fresh[2], "Unit 4%c%nRear");
  EXPECT_EQ(rows[22].toArray(), (QJsonArray{"@@FILE VERSION@@", "251"}));
}

TEST_F(CustomersTest, WithNoCustomersTheFileHoldsTheDefinitionsAndTheHeader) {
  QString file = dir_.filePath("none.csv");
  dm_->ExportCustomers(file.toStdString());
  EXPECT_EQ(ReadAll(file), ReadAll(Fixture("no_customers.csv")));
}

TEST_F(CustomersTest, AFileThatCannotBeWrittenFailsWithTheSystemsReason) {
  AddFixtureCustomers();
  // The folder is never created, so opening the file fails and the exception must carry the
  // system's reason text.
  QString file = dir_.filePath("missing-folder/customers.csv");
  try {
    dm_->ExportCustomers(file.toStdString());
    FAIL() << "exported into a missing folder";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  // A failed export leaves no file behind.
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(CustomersTest, ACustomerWithJobsIsNotDeletedOneWithoutIs) {
  int withJobs = AddCustomer("Has a job");
  dm_->tblJobs->Append();
  dm_->tblJobsCustomer->SetAsInteger(withJobs);
  dm_->tblJobsDetail->SetAsString("Roof");
  dm_->tblJobs->Post();
  int without = AddCustomer("No jobs");
  // Without a master link the jobs table holds every job, and the guard still finds the one that
  // names this customer.
  ASSERT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(withJobs), 0));
  // The refused delete raises EAbort after one warning dialog, and the customer stays.
  EXPECT_THROW(dm_->tblCustomers->Delete(), EAbort);
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"Cannot delete Customer record. The Customer has Jobs attached"});
  EXPECT_EQ(script_->Shown()[0].type, TMsgDlgType::mtWarning);
  // The same when the jobs follow the customer, as on the customer page.
  dm_->tblJobs->SetMasterSource(dm_->dsCustomers);
  dm_->tblJobs->SetMasterFields("Index");
  ASSERT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(withJobs), 0));
  EXPECT_THROW(dm_->tblCustomers->Delete(), EAbort);
  ASSERT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(without), 0));
  // A customer without jobs is deleted silently, so the total stays at the two refusal messages.
  dm_->tblCustomers->Delete();
  EXPECT_FALSE(dm_->tblCustomers->Locate("Index", TVariant(without), 0));
  EXPECT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(withJobs), 0));
  EXPECT_EQ(script_->MessageTexts().size(), 2);
}

TEST_F(CustomersTest, ANewJobStoresItsNewCustomerFirst) {
  dm_->tblJobs->SetMasterSource(dm_->dsCustomers);
  dm_->tblJobs->SetMasterFields("Index");
  dm_->tblCustomers->Append();
  dm_->tblCustomersName->SetAsString("Brand new");
  // Appending a job while the customer is still being inserted must post the customer first, so
  // the job can take its new Index.
  dm_->tblJobs->Append();
  EXPECT_EQ(dm_->tblCustomers->State(), dsBrowse);
  ASSERT_FALSE(dm_->tblCustomersIndex->IsNull());
  EXPECT_EQ(dm_->tblJobsCustomer->AsInteger(), dm_->tblCustomersIndex->AsInteger());
}

struct CatalogueCase {
  const char* name;
  // A pointer to member, so the same test runs against either table of each fresh data module.
  TTarnTable* TDataModule1::*table;
  const char* message;
};

class CatalogueTest : public BooksTest, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueTest, ADuplicateCodeIsRefusedWithItsMessageAndStaysInEdit) {
  TTarnTable* table = dm_.get()->*GetParam().table;
  for (int i = 0; i < 2; ++i) {
    table->Append();
    // Both records use the same code; only the first is posted, so the second Post meets the
    // duplicate.
    table->FieldByName("Number")->SetAsString("A1");
    table->FieldByName("Description")->SetAsString("Thing");
    if (i == 0) table->Post();
  }
  EXPECT_THROW(table->Post(), EAbort);
  EXPECT_EQ(script_->MessageTexts(), QStringList{GetParam().message});
  // The refused record is not cancelled: it stays in insert so the code can be changed and posted
  // again.
  EXPECT_EQ(table->State(), dsInsert);
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueTest,
    ::testing::Values(
        CatalogueCase{"Services", &TDataModule1::tblServices,
                      "Duplicate service item code detected. Change is required before this "
                      "entry can be saved."},
        CatalogueCase{"Products", &TDataModule1::tblProducts,
                      "Duplicate product item code detected. Change is required before this "
                      "entry can be saved."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
