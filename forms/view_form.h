// The invoice view window lives with the other invoice windows.
#pragma once

#include "forms/invoices/view_form.h"
