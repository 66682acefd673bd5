// The words read off a course map, turned into proposals for the course's fields: the words come
// from a picture or a PDF someone else made, so every line of the input is a line of a map.
// A line "=Column=value" adds a value to the library's vocabulary, "=Date=text" a date as the
// library spells them.
#include "fuzz/FuzzSupport.h"
#include "particulars/ParticularsFinder.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::view(data, size));
    LibraryVocabulary vocabulary;
    QList<MapWord> words;
    int lineNumber = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('='))) {
            const QString column = line.section(QLatin1Char('='), 1, 1);
            const QString value = line.section(QLatin1Char('='), 2);
            if (column == QLatin1String("Date"))
                vocabulary.dates << value;
            else
                vocabulary.values[column] << value;
            continue;
        }
        // Words side by side as a line of print, each as sure as its length makes it (short words
        // are misread more often), so that both sides of the finder's confidence limits are met.
        int left = 20;
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int width = 12 * int(word.size());
            words << MapWord{word, QRect(left, 30 + 40 * lineNumber, width, 30), word.size() > 2 ? 0.95 : 0.6};
            left += width + 12;
        }
        ++lineNumber;
    }

    static const QSet<QString> fields{QStringLiteral("Judge"), QStringLiteral("Date"), QStringLiteral("Lvl"),
                                      QStringLiteral("Event"), QStringLiteral("Sanction"), QStringLiteral("Club"),
                                      QStringLiteral("Facility"), QStringLiteral("Ring_size"), QStringLiteral("Surface")};
    static const QSet<QString> classes{QStringLiteral("large"), QStringLiteral("midi"), QStringLiteral("mini")};
    QSet<QString> proposed;
    for (const ParticularProposal& proposal : ParticularsFinder::propose(words, vocabulary)) {
        const QString figure = proposal.column.section(QLatin1Char('_'), 0, 0);
        const bool figureColumn = (figure == QLatin1String("Yards") || figure == QLatin1String("SCT"))
                               && classes.contains(proposal.column.section(QLatin1Char('_'), 1));
        FUZZ_CHECK(fields.contains(proposal.column) || figureColumn);
        // One proposal a field, never an empty one, and as sure as a reading can be at most.
        FUZZ_CHECK(!proposed.contains(proposal.column));
        proposed.insert(proposal.column);
        FUZZ_CHECK(!proposal.value.trimmed().isEmpty());
        FUZZ_CHECK(proposal.confidence > 0 && proposal.confidence <= 1);
    }
    return 0;
}
