#pragma once

#include <QString>

// Tells a library of the earlier Windows program by its first bytes, never by its name: Jet 3
// and Jet 4 files say "Standard Jet DB" at offset 4 and their version in the byte at 0x14; ACE
// files (Access 2007 and later) say "Standard ACE DB".
namespace LegacyFormat {

enum class Kind { None, Jet3, Jet4, Ace };

// None for a file that is missing, unreadable, or of any other kind.
Kind of(const QString& path);

// For the handler: "a Jet 4 database (Access 2000 to 2003)".
QString description(Kind kind);

// For file names: "jet3", "jet4", "ace".
QString shortName(Kind kind);

}
