/*
 * Returns the start-up tips. Each call builds a new list of the same seventeen strings in the same
 * order, so a caller may keep or change its copy without touching anyone else's. The texts are
 * shown as written; the list has no numbering of its own, so a tip's position in the list is its
 * only index.
 */
#include "forms/tips.h"

namespace ll {

QStringList Tips() {
  // The brace list builds the QStringList in place; QStringLiteral makes each text at compile
  // time, so no conversion from narrow strings happens when the list is built.
  return {
      QStringLiteral("You can Select an Invoice Number During Invoice Creation."),
      QStringLiteral("You can Send Invoices to Batch Print Job and Print Them at The End of The Month."),
      QStringLiteral("You can Search Long Products and Services List During Invoice Creation."),
      QStringLiteral("You can Always Review and Edit Previously Created Invoices."),
      QStringLiteral("You can Create Daily, Weekly, Monthly And Yearly Balance Sheet And Reporting Graphs."),
      QStringLiteral("You can Print And Send Statments To Overdue Accounts."),
      QStringLiteral("You should Make Regular Backups of Your Data."),
      QStringLiteral("You can use pre-printed Invoice Headers. Just select it from Options Menu."),
      QStringLiteral("You can create TAX exempt invoices, by simply changing the calculated TAX amount during invoice creation."),
      QStringLiteral("You can edit certain texts on the invoice using the invoice editor."),
      QStringLiteral("You can edit certain texts on the statement using the statement editor."),
      QStringLiteral("You can use Archive option to backup and restore data."),
      QStringLiteral("You can set each invoice item to be tax included or exempt."),
      QStringLiteral("You can add a new customer during new invoice creation. Simply right click on the customer combo box selection and choose 'Add New Customer'"),
      QStringLiteral("You can export the customer list as CSV file to be imported and used in MS Excel or similar programs"),
      QStringLiteral("You can export any invoice into a .PDF file."),
      QStringLiteral("You can Email invoices to customers as .PDF attachements."),
  };
}

}  // namespace ll
