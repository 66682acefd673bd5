/*
 * Runs one change to the library inside a transaction, or inside a savepoint when a transaction is
 * already open, and on commit turns what the capture triggers noted into a history entry. The
 * constructor begins the transaction and, when capture is installed, pushes a row onto
 * history_recording so the triggers fire. keepPicture moves a picture that is about to be replaced
 * out of the way and notes it in history_kept. commit pops that row and, for the outermost change
 * only, writes HistoryEntries, HistoryRows and HistoryPictures before committing. rollBack puts
 * kept pictures back and undoes the transaction.
 */
#include "history/HistoryChange.h"

#include "courses/SqliteConnection.h"
#include "history/HistoryCapture.h"
#include "history/HistoryEntries.h"
#include "history/PackedRow.h"
#include "history/ReplacedPictures.h"
#include "history/SqliteStatement.h"
#include "imaging/FullResolution.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace {

// Thrown when a picture cannot be moved aside.
constexpr long ErrCannotKeepPicture = 3043;

qint64 lastKept(sqlite3* connection)
{
    SqliteStatement query(connection, QStringLiteral("SELECT coalesce(max(Seq), 0) FROM temp.history_kept"));
    // An empty table gives 0, so a change's first kept Seq is then 1.
    return query.step() ? query.integer(0) : 0;
}

// The entry's rows: each touched row's values as first noted and as the change left them. A
// row added keeps only a fingerprint of its values: the row itself holds them.
int writeRows(sqlite3* connection, qint64 entry)
{
    SqliteStatement captured(connection, QStringLiteral("SELECT TableName, RowKey, Before FROM temp.history_captured "
                                                        "ORDER BY Seq"));
    SqliteStatement insert(connection, QStringLiteral("INSERT INTO HistoryRows (EntryId, Seq, TableName, RowKey, "
                                                      "Before, After, AfterForm) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    // One reading statement per table, prepared on first use and reset for each later row.
    QHash<QString, std::shared_ptr<SqliteStatement>> readers;
    int seq = 0;
    while (captured.step()) {
        const QString table = captured.text(0);
        const qint64 key = captured.integer(1);
        const QByteArray before = captured.blob(2);
        auto& reader = readers[table];
        if (!reader)
            reader = std::make_shared<SqliteStatement>(
                connection, QStringLiteral("SELECT %1 FROM main.\"%2\" WHERE rowid = ?1")
                                .arg(HistoryCapture::packExpression(connection, table, QString()), table));
        reader->bind(1, key);
        const QByteArray after = reader->step() ? reader->blob(0) : QByteArray();
        reader->reset();
        // isNull is compared too because Qt treats a null and an empty QByteArray as equal. A row
        // that was added and deleted again within the change has both null and is skipped.
        if (before.isNull() == after.isNull() && before == after)
            continue; // touched and left as it was
        const bool added = before.isNull();
        insert.bind(1, entry);
        insert.bind(2, qint64(++seq));
        insert.bind(3, table);
        insert.bind(4, key);
        insert.bind(5, before);
        const bool changed = !added && !after.isNull();
        // AfterForm says how After is stored: 1 for an added row, holding only a digest; 2 for a
        // changed row, holding the delta from Before; 0 for a deleted row, where After is null.
        insert.bind(6, added ? PackedRow::digest(after) : changed ? PackedRow::delta(before, after) : after);
        insert.bind(7, qint64(added ? 1 : changed ? 2 : 0));
        insert.run();
    }
    // Only rows actually written are counted, so the result is 0 when every touched row came out
    // unchanged.
    return seq;
}

int writePictures(sqlite3* connection, qint64 entry)
{
    SqliteStatement copy(connection,
                         QStringLiteral("INSERT INTO HistoryPictures (EntryId, Seq, Original, KeptBefore, KeptAfter) "
                                        "SELECT ?1, Seq, Original, KeptBefore, KeptAfter FROM temp.history_kept"));
    copy.bind(1, entry);
    copy.run();
    return sqlite3_changes(connection);
}

}

HistoryChange::HistoryChange(const QSqlDatabase& db, const QString& window, const QString& description,
                             const QString& imageFolder)
    : m_connection(sqliteConnection(db)), m_window(window), m_description(description), m_imageFolder(imageFolder)
{
    if (!m_connection)
        throw AppError(3709, QStringLiteral("The library is not open, so nothing can be changed."));
    // Without capture installed, the change still runs in its transaction but writes no entry.
    m_recording = HistoryCapture::isInstalled(m_connection);
    // Autocommit means no transaction is open, so this change begins one and commits it. Otherwise
    // it nests as a savepoint, and the outer transaction decides.
    m_ownTransaction = sqlite3_get_autocommit(m_connection) != 0;
    // Taken for writing at once: the entry is numbered and written by the change that took it.
    if (sqlite3_exec(m_connection, m_ownTransaction ? "BEGIN IMMEDIATE" : "SAVEPOINT history_change", nullptr,
                     nullptr, nullptr)
        != SQLITE_OK)
        throw AppError(sqlite3_extended_errcode(m_connection) & 0xff, QString::fromUtf8(sqlite3_errmsg(m_connection)));
    if (!m_recording)
        return;
    try {
        SqliteStatement depth(m_connection, QStringLiteral("SELECT count(*) FROM temp.history_recording"));
        // Only the first change to record finds the count at 0; a change opened inside another
        // finds 1 or more.
        m_outermost = depth.step() && depth.integer(0) == 0;
        if (m_outermost) {
            // Leftovers from an earlier change are cleared, so the entry holds only this change's
            // notes.
            SqliteStatement::exec(m_connection, QStringLiteral("DELETE FROM temp.history_captured; "
                                                               "DELETE FROM temp.history_kept"));
        }
        // Each change adds its own row, and the triggers fire while any row remains.
        SqliteStatement::exec(m_connection, QStringLiteral("INSERT INTO temp.history_recording VALUES (1)"));
        // Marks where this change's kept pictures begin. If an outer change already kept Seq 1 to
        // 3, a nested one starts at 4, and its rollBack restores only Seq 4 and above.
        m_firstKept = lastKept(m_connection) + 1;
    } catch (const AppError&) {
        rollBack();
        throw;
    }
}

HistoryChange::~HistoryChange()
{
    // This also covers a change whose commit threw before m_finished was set.
    if (!m_finished)
        rollBack();
}

void HistoryChange::setDescription(const QString& description)
{
    m_description = description;
}

void HistoryChange::keepPicture(const QString& path)
{
    if (!m_recording)
        return; // no entry could bring it back: the change replaces it as it would without history
    SqliteStatement note(m_connection, QStringLiteral("INSERT INTO temp.history_kept (Original, KeptBefore, KeptAfter) "
                                                      "VALUES (?1, ?2, ?3)"));
    for (const QString& file : {path, FullResolution::pathFor(path)}) {
        if (!QFileInfo(file).isFile())
            continue;
        // Without an image folder named, beside the stored picture: never the working folder.
        const QString imageFolder = m_imageFolder.isEmpty() ? QFileInfo(path).absolutePath() : m_imageFolder;
        const auto names = ReplacedPictures::freeNames(imageFolder, file);
        // The throw comes before the caller writes the new picture, so the stored one is not
        // overwritten.
        if (!ReplacedPictures::move(file, names.before))
            throw AppError(ErrCannotKeepPicture,
                           QStringLiteral("The picture %1 could not be put aside in %2, so it was not replaced.")
                               .arg(file, ReplacedPictures::folderIn(imageFolder)));
        note.bind(1, file);
        note.bind(2, names.before);
        note.bind(3, names.after);
        note.run();
    }
}

qint64 HistoryChange::commit()
{
    qint64 entry = 0;
    QStringList dropped;
    if (m_recording) {
        // Removes only the newest row, this change's own; an outer change's row keeps the triggers
        // on.
        SqliteStatement::exec(m_connection, QStringLiteral("DELETE FROM temp.history_recording WHERE rowid = "
                                                           "(SELECT max(rowid) FROM temp.history_recording)"));
        // A nested change writes nothing and returns 0; its notes stay in the temp tables for the
        // outermost change's entry.
        if (m_outermost) {
            SqliteStatement made(m_connection,
                                 QStringLiteral("INSERT INTO HistoryEntries (MadeAt, Window, Description) VALUES "
                                                "(strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?1, ?2)"));
            made.bind(1, m_window);
            made.bind(2, m_description);
            made.run();
            entry = sqlite3_last_insert_rowid(m_connection);
            const int rows = writeRows(m_connection, entry);
            const int pictures = writePictures(m_connection, entry);
            // A change that altered no row and kept no picture leaves no entry and returns 0.
            if (rows == 0 && pictures == 0) {
                HistoryEntries::drop(m_connection, {entry});
                entry = 0;
            } else {
                // Outdated entries are dropped now, but the picture files they named are deleted
                // only after the commit below.
                dropped = HistoryEntries::drop(m_connection, HistoryEntries::outdated(m_connection));
            }
            SqliteStatement::exec(m_connection, QStringLiteral("DELETE FROM temp.history_captured; "
                                                               "DELETE FROM temp.history_kept"));
        }
    }
    // Refused while another program reads the file: said as the write itself would say it, and
    // the change stays to be tried again.
    if (sqlite3_exec(m_connection, m_ownTransaction ? "COMMIT" : "RELEASE history_change", nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw AppError(sqlite3_extended_errcode(m_connection) & 0xff, QString::fromUtf8(sqlite3_errmsg(m_connection)));
    m_finished = true;
    // Only once the entries are gone for good: a kill before this leaves a file too many, never one too few.
    ReplacedPictures::remove(dropped);
    return entry;
}

void HistoryChange::rollBack()
{
    // Set first, so the destructor never rolls back a second time.
    m_finished = true;
    if (m_recording) {
        try {
            // Newest first: when one picture was kept twice, the older copy, from before the whole
            // change, is the one left in place.
            SqliteStatement kept(m_connection, QStringLiteral("SELECT Original, KeptBefore FROM temp.history_kept "
                                                              "WHERE Seq >= ?1 ORDER BY Seq DESC"));
            kept.bind(1, m_firstKept);
            while (kept.step()) {
                // A kept copy that no longer exists is skipped, so the file at the original path
                // is not removed for nothing.
                if (!QFileInfo::exists(kept.text(1)))
                    continue;
                QFile::remove(kept.text(0)); // what the failed change wrote in its place
                ReplacedPictures::move(kept.text(1), kept.text(0));
            }
        } catch (const AppError&) {
        }
    }
    // Reached even if some files could not be restored, because errors during the restore are
    // swallowed.
    if (m_ownTransaction)
        sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(m_connection, "ROLLBACK TO history_change; RELEASE history_change", nullptr, nullptr, nullptr);
}
