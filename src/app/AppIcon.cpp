#include "AppIcon.h"

#include <QFile>

QIcon quorvelAppIcon()
{
    // The resource lives in a static library: register it explicitly, or the
    // linker drops it.
    Q_INIT_RESOURCE(AppIcon);
    QIcon icon = QIcon::fromTheme(QStringLiteral("quorvel"));
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/icons/quorvel.svg"));
    return icon;
}
