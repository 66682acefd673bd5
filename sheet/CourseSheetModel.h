#pragma once

#include "courses/Recordset.h"
#include "thumbnails/ThumbnailPool.h"

#include <QAbstractListModel>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QVector>

// The courses of a query as cells of a sheet: each with its thumbnail, date, event, level and
// judge. Opening reads only the courses' keys, in the query's order; a course's particulars are
// read a page at a time when its cell is first shown, and thumbnails are asked for only for the
// cells in view. A picture changed on disk gets a new thumbnail the next time its cell is shown.
class CourseSheetModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        CourseIdRole = Qt::UserRole + 1,
        ImagePathRole,
        PictureStateRole, // a PictureState
    };
    enum class PictureState { Coming, Shown, Missing, Unreadable };

    // A query that gives no CourseId column: it lists no courses a sheet can show.
    static constexpr long NoCourseColumn = 3265;
    // Courses read a page at a time.
    static constexpr int pageRows = 120;

    explicit CourseSheetModel(ThumbnailCache::SizeClass thumbnailSize = ThumbnailCache::SizeClass::Normal,
                              QString thumbnailCacheRoot = ThumbnailCache::defaultRoot(), QObject* parent = nullptr);

    // Runs the query on db (which must outlive the model), only reading, and keeps its courses'
    // keys. AppError when it cannot be run, changes data, or gives no CourseId column; the sheet
    // is then empty.
    void open(const QString& sql, const QSqlDatabase& db, const Recordset::ReadingProgress& progress = {});

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    qint64 courseIdAt(int row) const { return m_keys.value(row, 0); }
    // The cells in view, first to last: only their thumbnails are still wanted.
    void setRowsInView(int first, int last);
    // How many pages of particulars have been read.
    int pagesRead() const { return m_pages.size(); }
    ThumbnailPool& thumbnails() { return m_pool; }

private:
    struct Course
    {
        QString date;
        QString event;
        QString level;
        QString judge;
        QString imagePath;
        QString filename;
        bool found = false; // false: the course has gone from the library since the sheet opened
    };
    struct Thumbnail
    {
        QImage image; // null: the file is no picture
        qint64 modified = 0;
        qint64 checkedAt = 0; // when the file was last found unchanged (m_clock)
    };
    // How long a thumbnail is shown before its file is looked at again.
    static constexpr qint64 recheckMilliseconds = 1000;

    const Course& course(int row) const;
    void readPage(int page) const;
    QVariant thumbnailOf(const Course& course, PictureState* state) const;
    void thumbnailReady(const QString& path, const QImage& image, qint64 modified);
    static QString spokenName(const Course& course);

    QSqlDatabase m_db;
    QVector<qint64> m_keys;
    mutable QHash<int, QVector<Course>> m_pages;
    mutable QCache<QString, Thumbnail> m_thumbnailsShown; // cost: kilobytes
    mutable ThumbnailPool m_pool;
    QElapsedTimer m_clock;
    int m_firstInView = 0;
    int m_lastInView = -1;
};
