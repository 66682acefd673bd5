#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// The history of changes lives in the library in tables of its own, from schema version 3 on;
// the course and result tables are never altered for it. An entry is one change: when, from which
// window, a description a handler understands, and whether it is undone now. Its rows are every
// row the change touched (table, rowid, values before and after); its pictures are the picture
// files the change put aside in "Replaced pictures".
namespace HistorySchema {

constexpr int Version = 3;

// The statements that add the history to a library of version 2, run inside its upgrade.
QStringList statements();

// The tables whose rows the history follows, in the order they are written back.
QStringList trackedTables();

// Why the history of this library cannot be used ("made by a later Kestrova", "damaged"...), in
// words for a message; empty when it can. The library's other tables are usable either way.
QString problem(sqlite3* connection);

// How many entries are kept at least, and for how many days at least: the history keeps
// whichever holds more. Kept in the library's HistorySettings table.
constexpr int DefaultKeptEntries = 1000;
constexpr int DefaultKeptDays = 90;

}
