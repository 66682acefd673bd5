#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the manual's search page looks words up in: each page's title and its text.
struct ManualPage
{
    QString file;
    QString title;
    QString text;
};

// Every page of the manual in this folder but the search page itself, by file name.
QList<ManualPage> readManualPages(const QString& folder);

// The index as the search page loads it (search-index.js): a script that defines manualPages.
QByteArray searchIndexScript(const QList<ManualPage>& pages);
