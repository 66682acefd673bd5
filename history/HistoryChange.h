#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// One change to the library with its history entry, in one transaction: everything written to
// the library between making it and commit() becomes the entry's rows, so a killed program leaves
// the change and its entry together or neither. Left without commit() (a failure), the change is
// rolled back and the pictures it put aside are put back.
//
// A change made while another is under way on the connection is part of that one's entry. A
// library whose history cannot be used (a later version, damaged) still takes the change, in its
// transaction, without an entry.
class HistoryChange
{
public:
    // window: the window's caption; description: what the entry says, which may be set later.
    // imageFolder: where "Replaced pictures" is, for keepPicture(). Throws AppError.
    HistoryChange(const QSqlDatabase& db, const QString& window, const QString& description,
                  const QString& imageFolder = QString());
    ~HistoryChange();
    HistoryChange(const HistoryChange&) = delete;
    HistoryChange& operator=(const HistoryChange&) = delete;

    void setDescription(const QString& description);

    // Puts a picture file the change is about to replace or leave unused aside, with its
    // full-resolution copy. Nothing happens for a file that does not exist. Throws AppError when
    // it cannot be moved.
    void keepPicture(const QString& path);

    // Makes the entry and commits; returns the entry, or 0 when nothing changed (or the history
    // cannot be used). Throws AppError, and the change is rolled back, when it cannot be committed.
    qint64 commit();

private:
    void rollBack();

    sqlite3* m_connection = nullptr;
    QString m_window;
    QString m_description;
    QString m_imageFolder;
    bool m_recording = false;    // the connection notes what changes
    bool m_outermost = false;    // this change makes the entry; an inner one adds to it
    bool m_ownTransaction = false;
    bool m_finished = false;
    qint64 m_firstKept = 0;      // pictures put aside from this number on are this change's
};
