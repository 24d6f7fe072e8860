// The texts the invoice rules show, exactly as users have always seen them.
#pragma once

#include "framework/db/database_error.h"

namespace ll {

inline constexpr const char* kSelectCustomerMessage = "Please select a customer for the invoice!";
inline constexpr const char* kInvoiceHasItemsMessage =
    "Cannot delete invoice. Try to delete invoice items first, before deleting the invoice";
inline constexpr const char* kInvoiceNumberErrorCaption = "Invoice Number Error";
inline constexpr const char* kInvoiceNumberErrorMessage =
    "Invoice number manually entered already exists. Please enter next available invoice "
    "number value.";

// True when `error` is the engine's refusal of a record that a unique index already holds.
bool IsKeyViolation(const EDatabaseError& error);

}  // namespace ll
