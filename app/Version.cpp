#include "app/Version.h"

namespace {
QString numberWithSignPlace(int n)
{
    // A blank stands where a minus sign would go, so -2 gives "-2" and 3 gives " 3".
    return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(n));
}
}

QString versionText(int major, int minor, int revision)
{
    return QStringLiteral("  ") + numberWithSignPlace(major) + '.' + numberWithSignPlace(minor) + '.'
        + numberWithSignPlace(revision);
}

QString programVersion()
{
    return QStringLiteral("%1.%2.%3").arg(KESTROVA_VERSION_MAJOR).arg(KESTROVA_VERSION_MINOR).arg(KESTROVA_VERSION_PATCH);
}

QString programVersionText()
{
    return versionText(KESTROVA_VERSION_MAJOR, KESTROVA_VERSION_MINOR, KESTROVA_VERSION_PATCH);
}

QString copyrightText()
{
    return QStringLiteral("Copyright \u00A9 2026 The Kestrova developers");
}
