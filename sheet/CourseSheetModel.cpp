/*
 * Shows a query's courses as list rows without loading them all. open steps the statement with
 * SQLite directly and keeps only each row's integer CourseId in m_keys, which alone gives the row
 * count. data goes through course(), which reads the whole page of pageRows courses with one IN
 * query and keeps it in m_pages until the next open. thumbnailOf answers from m_thumbnailsShown
 * and asks m_pool for a new thumbnail when the file is new or changed. The pool's ready signal
 * reaches thumbnailReady, which stores the image and refreshes only the rows last passed to
 * setRowsInView.
 */
#include "sheet/CourseSheetModel.h"

#include "courses/ReadingOnly.h"
#include "courses/SqliteConnection.h"
#include "courses/StatementWatch.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace {

AppError readingFailure(long number, const QString& text, const StatementWatch& watch)
{
    // A watch that has stopped the statement takes precedence over the error number and text the
    // statement left.
    if (watch.stopped())
        return AppError(Recordset::ReadingStopped, QStringLiteral("Reading the courses was stopped."));
    return AppError(number, QStringLiteral("The courses of the current query cannot be read: %1").arg(text));
}

AppError readingFailure(const QSqlError& error, const StatementWatch& watch)
{
    return readingFailure(error.nativeErrorCode().toLong(), error.text(), watch);
}

AppError statementRefused()
{
    return AppError(Recordset::StatementRefused,
                    QStringLiteral("Only statements that read courses run here, so this one was not run."));
}

// The SQLite statement a prepared Qt query holds; nullptr when it holds none.
sqlite3_stmt* statementOf(const QSqlQuery& prepared)
{
    // The driver's handle is checked by type name before the cast, so a handle of any other kind
    // gives nullptr instead of a wrong pointer.
    const QVariant handle = prepared.result() ? prepared.result()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

QString valueText(const QSqlQuery& query, int column)
{
    return query.value(column).toString().trimmed();
}

}

CourseSheetModel::CourseSheetModel(ThumbnailCache::SizeClass thumbnailSize, QString thumbnailCacheRoot,
                                   QObject* parent)
    : QAbstractListModel(parent), m_thumbnailsShown(64 * 1024), m_pool(thumbnailSize, std::move(thumbnailCacheRoot))
{
    connect(&m_pool, &ThumbnailPool::ready, this, &CourseSheetModel::thumbnailReady);
    m_clock.start();
}

void CourseSheetModel::open(const QString& sql, const QSqlDatabase& db, const Recordset::ReadingProgress& progress)
{
    // The reset brackets the clearing, and the catch below ends it too, so after a failure views
    // see an empty model: m_keys was cleared and is only refilled on success.
    beginResetModel();
    m_db = db;
    m_keys.clear();
    m_pages.clear();
    QVector<qint64> keys;
    try {
        // The query may be one the user typed: it runs only if it reads, and may be stopped.
        const ReadingOnly readingOnly(db);
        std::function<bool()> carryOn;
        if (progress)
            carryOn = [&] { return progress(keys.size()); };
        const StatementWatch watch(db, Recordset::Ceiling{}.valueBytes, carryOn);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            // A prepare failure after ReadingOnly refused something is reported as the refusal,
            // not as an SQL error.
            if (readingOnly.refusedSomething())
                throw statementRefused();
            throw readingFailure(query.lastError(), watch);
        }
        if (ReadingOnly::effectOf(query) != ReadingOnly::Effect::ReadsRows)
            throw statementRefused();
        // Stepped here rather than through Qt, which would turn every column of every row into a
        // value: of a row only its key is kept.
        sqlite3_stmt* statement = statementOf(query);
        if (!statement)
            throw statementRefused();
        int key = -1;
        // The first column named CourseId in any letter case is the key, so "select courseid from
        // ..." also works.
        for (int column = 0; column < sqlite3_column_count(statement) && key < 0; ++column)
            if (qstricmp(sqlite3_column_name(statement, column), "CourseId") == 0)
                key = column;
        if (key < 0)
            throw AppError(NoCourseColumn, QStringLiteral("The current query lists no courses (it gives no CourseId)."));
        const qint64 mostRows = Recordset::Ceiling{}.rows;
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            // NULL or non-integer keys are skipped, so m_keys can be shorter than the number of
            // rows returned.
            if (sqlite3_column_type(statement, key) == SQLITE_INTEGER)
                keys << sqlite3_column_int64(statement, key);
            // The check follows the append, so the error comes when the count reaches mostRows +
            // 1.
            if (keys.size() > mostRows)
                throw AppError(Recordset::ReadingTooLarge,
                               QStringLiteral("The current query lists more than %L1 courses, more than a sheet shows.")
                                   .arg(mostRows));
        }
        // Stepping ends on SQLITE_DONE or on an error code. Any code but DONE is a failure,
        // described by the connection's last message.
        if (stepped != SQLITE_DONE)
            throw readingFailure(stepped, QString::fromUtf8(sqlite3_errmsg(sqliteConnection(db))), watch);
    } catch (const AppError&) {
        endResetModel();
        throw;
    }
    m_keys = std::move(keys);
    endResetModel();
}

int CourseSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

const CourseSheetModel::Course& CourseSheetModel::course(int row) const
{
    // With pageRows 120, row 250 is page 2, slot 10.
    const int page = row / pageRows;
    if (!m_pages.contains(page))
        readPage(page);
    return m_pages[page][row % pageRows];
}

void CourseSheetModel::readPage(int page) const
{
    const int first = page * pageRows;
    // The last page may be short: with 250 keys, page 2 covers rows 240 to 249.
    const int last = qMin(int(m_keys.size()), first + pageRows);
    // Default courses have found false, so a key with no matching row reads as gone.
    QVector<Course> courses(last - first);
    QStringList ids;
    QHash<qint64, QVector<int>> rowsOfId; // a query may list a course twice
    for (int row = first; row < last; ++row) {
        ids << QString::number(m_keys[row]);
        // Slots are relative to the page, and one key may map to several slots.
        rowsOfId[m_keys[row]] << row - first;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // The keys are numbers read from the library: spliced, they give one statement for the page.
    if (!ids.isEmpty()
        && query.exec(QStringLiteral("select CourseId, Date, Event, Lvl, Judge, ImagePath, Filename from Courses "
                                     "where CourseId in (%1)")
                          .arg(ids.join(QLatin1Char(','))))) {
        while (query.next()) {
            Course course;
            course.date = valueText(query, 1);
            course.event = valueText(query, 2);
            course.level = valueText(query, 3);
            course.judge = valueText(query, 4);
            course.imagePath = valueText(query, 5);
            course.filename = valueText(query, 6);
            course.found = true;
            // Result rows may arrive in any order. They are placed through rowsOfId, and a key
            // listed twice fills both of its slots from one row.
            for (int at : rowsOfId.value(query.value(0).toLongLong()))
                courses[at] = course;
        }
    }
    // A page that cannot be read shows its courses as gone rather than stopping the sheet.
    m_pages.insert(page, courses);
}

QVariant CourseSheetModel::data(const QModelIndex& index, int role) const
{
    // Rows outside m_keys give an empty value rather than reaching course().
    if (!index.isValid() || index.row() >= m_keys.size())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case CourseIdRole:
        return m_keys[row];
    case Qt::DisplayRole: {
        const Course& shown = course(row);
        if (!shown.found)
            return QStringLiteral("No longer in the library");
        return QStringList{shown.date, shown.event, shown.level, shown.judge}.join(QLatin1Char('\n'));
    }
    case Qt::AccessibleTextRole:
        return spokenName(course(row));
    case Qt::AccessibleDescriptionRole: {
        const Course& shown = course(row);
        PictureState state = PictureState::Missing;
        // This call is made only for its state, but it may start a thumbnail request.
        thumbnailOf(shown, &state);
        QString said = shown.filename.isEmpty() ? QString() : QStringLiteral("Course file %1. ").arg(shown.filename);
        if (state == PictureState::Missing)
            said += QStringLiteral("No picture.");
        else if (state == PictureState::Unreadable)
            said += QStringLiteral("The picture cannot be read.");
        // Trimming drops the trailing space left when a file name is present but no picture word
        // follows, so "Course file a.jpg. " becomes "Course file a.jpg.".
        return said.trimmed();
    }
    case Qt::ToolTipRole:
        return course(row).filename;
    case ImagePathRole:
        return course(row).imagePath;
    case Qt::DecorationRole:
        return thumbnailOf(course(row), nullptr);
    case PictureStateRole: {
        PictureState state = PictureState::Missing;
        thumbnailOf(course(row), &state);
        return int(state);
    }
    default:
        return QVariant();
    }
}

QString CourseSheetModel::spokenName(const Course& course)
{
    if (!course.found)
        return QStringLiteral("A course no longer in the library");
    QStringList parts;
    const QList<QPair<QString, QString>> particulars{{QStringLiteral("Date"), course.date},
                                                     {QStringLiteral("Event"), course.event},
                                                     {QStringLiteral("Level"), course.level},
                                                     {QStringLiteral("Judge"), course.judge}};
    // Empty particulars are left out: event "Jumpers" and level "Novice" with no date or judge
    // give "Event Jumpers, Level Novice".
    for (const auto& [label, value] : particulars)
        if (!value.isEmpty())
            parts << label + QLatin1Char(' ') + value;
    return parts.isEmpty() ? QStringLiteral("A course without particulars") : parts.join(QStringLiteral(", "));
}

QVariant CourseSheetModel::thumbnailOf(const Course& course, PictureState* state) const
{
    // Writes the state only when the caller asked for it, and turns a null image into an empty
    // QVariant.
    auto answer = [state](PictureState value, const QImage& image) {
        if (state)
            *state = value;
        return image.isNull() ? QVariant() : QVariant(image);
    };
    if (course.imagePath.isEmpty())
        return answer(PictureState::Missing, QImage());
    // The pointer is owned by the cache and stays valid here, since this function inserts nothing.
    Thumbnail* known = m_thumbnailsShown.object(course.imagePath);
    const qint64 now = m_clock.elapsed();
    auto answerKnown = [&] {
        return answer(known->image.isNull() ? PictureState::Unreadable : PictureState::Shown, known->image);
    };
    // Drawing a cell asks several times a second; the file is looked at again after a while.
    if (known && now - known->checkedAt < recheckMilliseconds)
        return answerKnown();
    const QFileInfo file(course.imagePath);
    // A path that no longer names a file is Missing, even if a thumbnail for it is cached.
    if (!file.isFile())
        return answer(PictureState::Missing, QImage());
    // Modification time in whole seconds, compared with the value thumbnailReady stored.
    const qint64 modified = file.lastModified().toSecsSinceEpoch();
    if (known && known->modified == modified) {
        // Finding the file unchanged postpones the next look by recheckMilliseconds.
        known->checkedAt = now;
        return answerKnown();
    }
    // Changed on disk, or not made yet: until the new one comes, the old thumbnail stands in.
    m_pool.request(course.imagePath);
    // A cached null image (an unreadable file) is not kept on show, so the state is Coming until
    // the pool answers.
    if (known && !known->image.isNull())
        return answer(PictureState::Shown, known->image);
    return answer(PictureState::Coming, QImage());
}

void CourseSheetModel::setRowsInView(int first, int last)
{
    // Clamped to the model: first below 0 becomes 0 and last past the end becomes the last row.
    // With no rows, last is -1 and the loop below does nothing.
    m_firstInView = qMax(0, first);
    m_lastInView = qMin(last, int(m_keys.size()) - 1);
    QSet<QString> wanted;
    for (int row = m_firstInView; row <= m_lastInView; ++row)
        wanted.insert(course(row).imagePath);
    m_pool.keepOnly(wanted);
}

void CourseSheetModel::thumbnailReady(const QString& path, const QImage& image, qint64 modified)
{
    // The cost is the image's kilobytes, at least 1, so a tiny or null image still counts.
    // Inserting replaces and frees any earlier entry for the path.
    m_thumbnailsShown.insert(path, new Thumbnail{image, modified, m_clock.elapsed()},
                             qMax<qint64>(1, image.sizeInBytes() / 1024));
    // Only rows in view are refreshed, each row that shares the path. Other rows find the new
    // thumbnail in the cache when they are next drawn.
    for (int row = m_firstInView; row <= m_lastInView; ++row) {
        if (course(row).imagePath == path) {
            const QModelIndex changed = index(row);
            Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole, PictureStateRole, Qt::AccessibleDescriptionRole});
        }
    }
}
