#pragma once

#include <QSqlDatabase>
#include <QString>

// The library's schema version, kept in PRAGMA user_version. A library without one (0) holds the
// two course tables alone and counts as version 1. Version 2 adds the register of dogs and the
// indexes the statistics need; version 3 the history of changes (history/HistorySchema.h). The
// course tables themselves never change.
namespace SchemaUpgrade {

constexpr int CurrentVersion = 3;

// The copy of a library made just before it is upgraded, beside it.
QString backupPathFor(const QString& libraryPath);

// Throws AppError when the version cannot be read.
int versionOf(const QSqlDatabase& db);

// Brings a library of an earlier version up to this one: a backup first, through the course
// database's backup, then every change in one transaction, so that a library killed half-way
// opens as it was. A library of a later version is left alone. Throws AppError, the library
// unchanged, when the backup or the upgrade fails.
void upgrade(QSqlDatabase& db, const QString& path);

// As the library is opened: upgrades when it can, and otherwise leaves the library as it was, to
// be used as before. A failed upgrade is not tried again by this process for that file; the
// windows of the register call requireCurrent, which tries again and says why it failed.
void upgradeOnOpen(QSqlDatabase& db, const QString& path);

// For the windows that use the register: upgrades if need be, and throws AppError saying what is
// wrong when the library is not of this version (a later one, or a failed upgrade).
void requireCurrent(QSqlDatabase& db, const QString& path);

}
