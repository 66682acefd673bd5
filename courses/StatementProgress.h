#pragma once

#include "courses/Recordset.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>

class QProgressDialog;

// Keeps Kestrova answering while a record set reads a statement's rows, or other long work counts
// what it has done. After a second a progress window comes up with the count so far and Stop; from
// then on the windows are painted while the work goes on. The window is modal, so nothing else can
// be started meanwhile; it goes when this goes. One for each reading.
class StatementProgress
{
public:
    // title: what the window is called, for what is being read ("Reading Courses"); countText:
    // what it says, with %L1 for the count so far.
    explicit StatementProgress(QString title,
                               QString countText = QStringLiteral("Reading the statement's rows: %L1 so far."));
    ~StatementProgress();
    StatementProgress(const StatementProgress&) = delete;
    StatementProgress& operator=(const StatementProgress&) = delete;

    // For Recordset::open and requery; valid for as long as this lives.
    Recordset::ReadingProgress callback();

    // How long a reading goes on before the progress window shows.
    static constexpr std::chrono::milliseconds delay{1000};

private:
    bool carryOn(qint64 rowsRead);

    QString m_title;
    QString m_countText;
    QElapsedTimer m_clock;
    qint64 m_lastPainted = 0;
    std::unique_ptr<QProgressDialog> m_window;
};
