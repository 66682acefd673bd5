/*
 * Tells the kind of an old library from its first 21 bytes. It also gives each kind a text for
 * messages and a short name for files.
 */
#include "legacy/LegacyFormat.h"

#include <QFile>

namespace LegacyFormat {

Kind of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::None;
    const QByteArray start = file.read(0x15);
    // A file shorter than the signature and the version byte is not a library.
    if (start.size() < 0x15)
        return Kind::None;
    // Bytes 4 to 18 hold the engine's name.
    const QByteArray engine = start.mid(4, 15);
    if (engine == "Standard ACE DB")
        return Kind::Ace;
    if (engine != "Standard Jet DB")
        return Kind::None;
    // Among Jet files the version byte decides: 0 gives Jet 3 and 1 gives Jet 4.
    switch (start.at(0x14)) {
    case 0:
        return Kind::Jet3;
    case 1:
        return Kind::Jet4;
    default: // later versions of the engine that kept the Jet signature
        return Kind::Ace;
    }
}

QString description(Kind kind)
{
    switch (kind) {
    case Kind::Jet3:
        return QStringLiteral("a Jet 3 database (Access 97 and earlier)");
    case Kind::Jet4:
        return QStringLiteral("a Jet 4 database (Access 2000 to 2003)");
    case Kind::Ace:
        return QStringLiteral("an ACE database (Access 2007 and later)");
    case Kind::None:
        break;
    }
    return QStringLiteral("not a database of the earlier program");
}

QString shortName(Kind kind)
{
    switch (kind) {
    case Kind::Jet3:
        return QStringLiteral("jet3");
    case Kind::Jet4:
        return QStringLiteral("jet4");
    case Kind::Ace:
        return QStringLiteral("ace");
    case Kind::None:
        break;
    }
    // None has no short name.
    return QString();
}

}
