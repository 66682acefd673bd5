#include "printing/PictureViewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace PictureViewer {

void show(const QString& path, std::function<void()> notShown)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Without the common opener, the desktop's own, where Qt knows one.
        if (!QDesktopServices::openUrl(url))
            notShown();
        return;
    }
    // The application's, not a window's: it may outlive the window that asked.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, notShown](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             notShown();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, notShown](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash is told by finished()
        notShown();
        process->deleteLater();
    });
    // As a file address: a name that begins with "-" is not taken for an option.
    process->start(opener, {QString::fromLatin1(url.toEncoded())});
}

}
