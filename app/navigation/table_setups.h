// The shared table set-ups. Every window works on the data module's one customer, job and item
// table, so a command re-points their index and master link before it uses them; the set-up
// stays until another command changes it.
//
//   Browse            customers in name order (CustomerIndex), no master; jobs of the current
//                     customer (Job2Customer, master dsCustomers on "Index"); both refreshed and
//                     the customer table on its first record. Items unchanged.
//   Follow-invoice    customers narrowed to the current invoice's customer (master dsInvoice,
//                     "Customer" against the customer's "Index"); jobs as Browse; items as
//                     Items-of-invoice.
//   Items-of-invoice  items of the current invoice (Item2Invoice, master dsInvoice on "Number").
//
// Each function raises what the tables raise (an unknown index, a closed table); a table left
// in edit or insert is posted by the link change first, as the dataset does for any master
// change.
#pragma once

namespace ll {

class TDataModule1;

void UseBrowseSetup(TDataModule1& dm);
void UseFollowInvoiceSetup(TDataModule1& dm);
void UseItemsOfInvoiceSetup(TDataModule1& dm);

}  // namespace ll
