// The batch printing window lives with the other invoice windows.
#pragma once

#include "forms/invoices/batch_form.h"
