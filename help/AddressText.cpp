/*
 * Turns the Address box's text into a URL. Text shaped like an address is parsed as one. Other
 * text, or an address that fails to parse, becomes a search of the manual for those words.
 */
#include "help/AddressText.h"

#include "help/Manual.h"

#include <QRegularExpression>

namespace {

// A scheme ("https://", "file:", "about:"), a path, or a host name with a dot in it.
bool looksLikeAnAddress(const QString& text)
{
    if (text.contains(QStringLiteral("://")) || text.startsWith(QLatin1Char('/')))
        return true;
    // Any whitespace rules out a host name or relative path, so "backup database" goes to search.
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (text.contains(blank))
        return false;
    return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('/'));
}

}

QUrl addressUrl(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QUrl();
    if (looksLikeAnAddress(typed)) {
        // Text with a scheme is parsed as written; the rest goes through fromUserInput, which
        // reads "/x" as a local file.
        const QUrl url = typed.contains(QStringLiteral("://")) ? QUrl(typed, QUrl::TolerantMode)
                                                                : QUrl::fromUserInput(typed);
        if (url.isValid())
            return url;
    }
    return QUrl(Manual::searchAddress(typed));
}
