#pragma once

#include <QApplication>
#include <QProgressDialog>

#include <memory>

// The progress bar with Stop shown during long work (a backup, a conversion, an import). A screen
// reader announces it by its title.
inline std::unique_ptr<QProgressDialog> makeStopProgress(QWidget* parent, const QString& title, const QString& label,
                                                         const QString& objectName)
{
    auto bar = std::make_unique<QProgressDialog>(label, QStringLiteral("Stop"), 0, 0, parent);
    bar->setObjectName(objectName);
    bar->setWindowTitle(title);
    bar->setWindowModality(Qt::ApplicationModal);
    bar->setMinimumDuration(0);
    bar->setAutoReset(false);
    bar->setAutoClose(false);
    bar->show();
    return bar;
}

// Shows rows done of total (a busy bar when the total is not known), lets the window answer, and
// says whether to go on.
inline bool showStopProgress(QProgressDialog& bar, const QString& label, qint64 done, qint64 total)
{
    bar.setLabelText(label);
    if (total > 0) {
        bar.setRange(0, 1000);
        bar.setValue(int(qMin<qint64>(1000, done * 1000 / total)));
    } else {
        bar.setRange(0, 0);
    }
    QApplication::processEvents();
    return !bar.wasCanceled();
}
