// The ledgerlark program: the invoicing application.
#include "engine/sql/sql_engine.h"
#include "forms/program.h"
#include "framework/dialogs/exception_catching_application.h"

#ifdef LL_HAVE_NEW_BOOKS
#include "app/settings/app_settings.h"
#include "framework/store/control_store.h"
#include "tools/ledgerlark_setup/new_books.h"

namespace {

// A first run's books. The demonstration invoices are computed with the stored tax settings;
// when none are stored, with the demonstration's own, which are then stored so the program
// and its books agree.
void MakeNewBooks(const std::string& file, bool demo) {
  ll::TControlStore store;
  ll::TAppSettings settings(store);
  ll::setup::TaxSettings tax;
  bool stored = settings.HasTax();
  if (stored) {
    ll::TTaxSettings current = settings.Tax();
    tax = ll::setup::TaxSettings{current.rate, current.inclusive};
  }
  ll::setup::WriteNewBooks(file, demo, tax);
  if (demo && !stored) settings.SetTax(ll::TTaxSettings{tax.rate, tax.inclusive});
}

}  // namespace
#endif

int main(int argc, char** argv) {
  ll::TExceptionCatchingApplication app(argc, argv);
  ll::sql::InstallSqlEngine();  // the data module's queries run through it
  ll::TProgramOptions options;
#ifdef LL_HAVE_NEW_BOOKS
  options.newBooksMaker = MakeNewBooks;
#endif
  return ll::RunLedgerlark(options);
}
