/*
 * Reads the manual's HTML pages into file, title and plain-text records, then writes them out as a
 * JavaScript array literal that the search page loads as a script.
 */
#include "help/ManualIndex.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>
#include <QVariant>

QList<ManualPage> readManualPages(const QString& folder)
{
    QList<ManualPage> pages;
    const QDir dir(folder);
    // Files are taken in name order, so the same folder always gives the same index; search.html
    // is skipped so the search page does not find itself.
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        if (name == QLatin1String("search.html"))
            continue;
        QFile file(dir.filePath(name));
        // A page that cannot be opened is left out of the index, not reported.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The text as a reader sees it: no tags, entities read, scripts and styles left out.
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        pages.append({name, document.metaInformation(QTextDocument::DocumentTitle),
                      document.toPlainText().simplified()});
    }
    return pages;
}

QByteArray searchIndexScript(const QList<ManualPage>& pages)
{
    QJsonArray entries;
    for (const ManualPage& page : pages)
        entries.append(QJsonObject{{QStringLiteral("file"), page.file},
                                   {QStringLiteral("title"), page.title},
                                   {QStringLiteral("text"), page.text}});
    return "// Made with the manual: every page's title and text, for search.html.\n"
           "const manualPages = "
        + QJsonDocument(entries).toJson(QJsonDocument::Indented) + ";\n";
}
