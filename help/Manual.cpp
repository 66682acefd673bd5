/*
 * Builds file addresses for the manual's pages under programFolder()/manual, and the HTML page
 * shown for a file that is not there.
 */
#include "help/Manual.h"

#include "app/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace Manual {

QString folder()
{
    return programFolder() + QStringLiteral("/manual");
}

QString pageAddress(const QString& page)
{
    return QUrl::fromLocalFile(folder() + QLatin1Char('/') + page).toString();
}

QString homeAddress()
{
    return pageAddress(QStringLiteral("index.html"));
}

QString searchAddress(const QString& words)
{
    QUrl url = QUrl::fromLocalFile(folder() + QStringLiteral("/search.html"));
    // Whitespace-only words give the bare search page; otherwise the trimmed words become the q
    // query item, so " backup " gives search.html?q=backup.
    if (!words.trimmed().isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), words.trimmed());
        url.setQuery(query);
    }
    return url.toString();
}

QString missingPageHtml(const QString& filePath)
{
    // The manual counts as missing only when the file lies inside the manual folder and that
    // folder has no index.html; a missing file elsewhere gets "Page not found".
    const bool manualMissing = QFileInfo(filePath).absoluteFilePath().startsWith(folder() + QLatin1Char('/'))
        && !QFileInfo::exists(folder() + QStringLiteral("/index.html"));
    const QString title = manualMissing ? QStringLiteral("Kestrova's manual is missing")
                                        : QStringLiteral("Page not found");
    QString body;
    if (manualMissing) {
        // Paths are shown with native separators and HTML-escaped, so a name holding < or & stays
        // text.
        body = QStringLiteral("<p>Kestrova's manual is installed with the program, in the folder <b>%1</b>, "
                              "but that folder is missing or incomplete.</p>"
                              "<p>Install Kestrova again to bring the manual back: your courses, results "
                              "and settings are not touched by that.</p>")
                   .arg(QDir::toNativeSeparators(folder()).toHtmlEscaped());
    } else {
        body = QStringLiteral("<p>There is no file <b>%1</b>.</p>")
                   .arg(QDir::toNativeSeparators(filePath).toHtmlEscaped());
    }
    body += QStringLiteral("<p>Web addresses can still be typed into the Address box.</p>");
    // %1 fills both the title and the heading, and arg(title, body) substitutes in one pass, so a
    // % sequence inside the body is not replaced again.
    return QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 2em;\"><h1>%1</h1>%2</body></html>")
        .arg(title, body);
}

}
