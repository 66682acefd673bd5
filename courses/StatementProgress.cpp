#include "courses/StatementProgress.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

// How often the windows are painted, and a Stop looked for, once the progress window is up.
constexpr qint64 paintEveryMs = 50;

}

StatementProgress::StatementProgress(QString title, QString countText)
    : m_title(std::move(title))
    , m_countText(std::move(countText))
{
    m_clock.start();
}

StatementProgress::~StatementProgress() = default;

Recordset::ReadingProgress StatementProgress::callback()
{
    return [this](qint64 rowsRead) { return carryOn(rowsRead); };
}

bool StatementProgress::carryOn(qint64 rowsRead)
{
    const qint64 now = m_clock.elapsed();
    if (!m_window) {
        if (now < delay.count())
            return true;
        // Without a parent, which could go while the window is up and take it along.
        m_window = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Stop"), 0, 0);
        m_window->setObjectName(QStringLiteral("prgReading"));
        m_window->setWindowTitle(m_title);
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->setMinimumDuration(0);
        m_window->show();
    } else if (m_window->wasCanceled()) {
        return false;
    } else if (now - m_lastPainted < paintEveryMs) {
        return true;
    }
    m_window->setLabelText(m_countText.arg(rowsRead));
    m_lastPainted = now;
    QApplication::processEvents();
    return !m_window->wasCanceled();
}
