/*
 * Turns the version fixed at build time into a QString.
 */
#include "forms/version.h"

namespace ll {

QString ProductVersion() { return QStringLiteral(LL_PRODUCT_VERSION); }

}  // namespace ll
