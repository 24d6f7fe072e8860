/*
 * Proposes and checks numbers for new invoices against the stored invoices, read through the
 * private cursor, then re-points the shared tables and appends the unsaved record; StartNewInvoice
 * itself does not check the number it is given.
 */
#include "app/invoices/invoice_numbering.h"

#include <limits>

#include "app/data_module.h"
#include "app/invoices/stored_records.h"
#include "app/navigation/table_setups.h"
#include "framework/core/date_time.h"

namespace ll {

QString ProposeInvoiceNumber(TDataModule1& dm) {
  std::optional<int> highest = HighestInvoiceNumber(dm);
  // The number is widened to 64 bits before one is added, so a highest Number of 2147483647
  // proposes "2147483648", which CheckNewInvoiceNumber then refuses.
  return QString::number(highest ? static_cast<qint64>(*highest) + 1 : 1);
}

TNewNumberCheck CheckNewInvoiceNumber(TDataModule1& dm, const QString& text) {
  TNewNumberCheck check;
  QString digits = text.trimmed();
  bool allDigits = !digits.isEmpty();
  // Signs, inner blanks and decimal points fail this test, so " 42 " passes while "+42" and "4.0"
  // do not.
  for (QChar c : digits) allDigits = allDigits && c >= u'0' && c <= u'9';
  bool ok = false;
  qlonglong value = allDigits ? digits.toLongLong(&ok) : 0;
  if (!ok || value < 1 || value > std::numeric_limits<int>::max()) {
    check.message = QString::fromLatin1(kNotValidNumberMessage);
    return check;
  }
  if (FindStoredInvoice(dm, static_cast<int>(value))) {
    check.message = QStringLiteral("Selected invoice number ") + text +
                    QStringLiteral(" already exists. Please try again.");
    return check;
  }
  check.accepted = true;
  check.number = static_cast<int>(value);
  return check;
}

void StartNewInvoice(TDataModule1& dm, int number) {
  dm.tblInvoice->SetFiltered(false);
  dm.tblItems->CheckBrowseMode();
  UseItemsOfInvoiceSetup(dm);
  UseBrowseSetup(dm);

  dm.tblInvoice->Append();
  dm.tblInvoiceNumber->SetAsInteger(number);
  dm.tblInvoiceInvoiceDate->SetAsDateTime(Date());
  dm.tblInvoiceIsQuote->SetAsBoolean(false);
  dm.tblInvoicePaid->SetAsCurrency(Currency());
  dm.tblInvoiceBalance->SetAsCurrency(Currency());
}

}  // namespace ll
