// The program's drawn artwork: the navigation icons, the application icon and the splash
// picture. Icons are SVG files of our own compiled into the program.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace ll {

// The icon named `name` ("today", "customers", "invoices", "payments", "inventory", "reports",
// "options", "ledgerlark"), rendered sharp at the usual sizes. A null icon for unknown names.
QIcon ArtworkIcon(const QString& name);

// The splash picture at `size`: a deep blue gradient with soft ledger lines and the
// application's emblem.
QPixmap SplashPicture(const QSize& size);

}  // namespace ll
