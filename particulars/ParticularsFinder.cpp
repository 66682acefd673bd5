#include "particulars/ParticularsFinder.h"

#include "particulars/DateSpelling.h"
#include "particulars/TextMatch.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace ParticularsFinder {

namespace {

// Below these a word is too doubtful to propose: numbers must be surer than names, which the
// library's own values can still confirm.
constexpr double kSureNumber = 0.6;
constexpr double kSureText = 0.75;
// How alike a reading and a library value must be to be taken as that value.
constexpr double kSameValue = 0.85;
// Found without a label, a library value must be read almost exactly.
constexpr double kSameValueUnlabelled = 0.92;

enum class Label { None, Judge, Date, Lvl, Event, Sanction, Club, Facility, Ring_size, Surface, Yards, Sct, Height };

bool isMeasure(Label label)
{
    return label == Label::Yards || label == Label::Sct;
}

QString columnOf(Label label)
{
    switch (label) {
    case Label::Judge: return QStringLiteral("Judge");
    case Label::Date: return QStringLiteral("Date");
    case Label::Lvl: return QStringLiteral("Lvl");
    case Label::Event: return QStringLiteral("Event");
    case Label::Sanction: return QStringLiteral("Sanction");
    case Label::Club: return QStringLiteral("Club");
    case Label::Facility: return QStringLiteral("Facility");
    case Label::Ring_size: return QStringLiteral("Ring_size");
    case Label::Surface: return QStringLiteral("Surface");
    default: return QString();
    }
}

struct LabelSpelling
{
    QStringList words;
    Label label;
};

// The labels maps print, as lower-case words without their full stops and colons; longest first,
// so that "Std. Course Time" is found before "Course Time".
const QList<LabelSpelling>& labelSpellings()
{
    static const QList<LabelSpelling> spellings = [] {
        QList<LabelSpelling> list{
            {{"standard", "course", "time"}, Label::Sct}, {{"std", "course", "time"}, Label::Sct},
            {{"course", "time"}, Label::Sct}, {{"sct"}, Label::Sct},
            {{"course", "length"}, Label::Yards}, {{"yards"}, Label::Yards}, {{"yds"}, Label::Yards},
            {{"yd"}, Label::Yards}, {{"length"}, Label::Yards},
            {{"judged", "by"}, Label::Judge}, {{"judge"}, Label::Judge},
            {{"trial", "date"}, Label::Date}, {{"date"}, Label::Date},
            {{"level"}, Label::Lvl}, {{"lvl"}, Label::Lvl},
            {{"event"}, Label::Event},
            {{"sanctioned", "by"}, Label::Sanction}, {{"sanction"}, Label::Sanction},
            {{"host", "club"}, Label::Club}, {{"hosted", "by"}, Label::Club}, {{"club"}, Label::Club},
            {{"facility"}, Label::Facility}, {{"venue"}, Label::Facility}, {{"location"}, Label::Facility},
            {{"ring", "size"}, Label::Ring_size},
            {{"surface"}, Label::Surface}, {{"footing"}, Label::Surface},
            {{"jump", "height"}, Label::Height}, {{"height"}, Label::Height},
        };
        std::stable_sort(list.begin(), list.end(),
                         [](const LabelSpelling& a, const LabelSpelling& b) { return a.words.size() > b.words.size(); });
        return list;
    }();
    return spellings;
}

// A height class as the map names it: a height in inches (24") or a class (L, Large, Midi ...).
struct HeightName
{
    int inches = 0;         // when named by height
    QString heightClass;    // "large", "midi", "mini" when named by class
    bool operator==(const HeightName& other) const { return inches == other.inches && heightClass == other.heightClass; }
};

std::optional<HeightName> heightName(const QString& text)
{
    static const QRegularExpression inches(QStringLiteral("^\\(?([0-9]{1,2})\\s*(\"|”|“|°|''|in|in\\.|inch|inches)\\)?:?$"));
    if (const QRegularExpressionMatch match = inches.match(text); match.hasMatch()) {
        const int value = match.captured(1).toInt();
        if (value >= 4 && value <= 30)
            return HeightName{value, QString()};
        return std::nullopt;
    }
    QString word = text.toLower();
    word.remove(QRegularExpression(QStringLiteral("[:.()]")));
    static const QHash<QString, QString> classes{
        {"l", "large"}, {"large", "large"}, {"lg", "large"},
        {"m", "midi"}, {"medium", "midi"}, {"med", "midi"}, {"midi", "midi"},
        {"s", "mini"}, {"small", "mini"}, {"sm", "mini"}, {"mini", "mini"},
    };
    const auto found = classes.constFind(word);
    if (found == classes.constEnd())
        return std::nullopt;
    // A lone letter is a class only where it is plainly one ("L:"); elsewhere it may be a unit.
    if (word.size() == 1 && !text.endsWith(QLatin1Char(':')))
        return std::nullopt;
    return HeightName{0, *found};
}

// "L/M/S", "24/20/16", "(24\"/20\"/16\")": several classes at once.
QList<HeightName> heightNames(const QString& text)
{
    QString inner = text;
    inner.remove(QRegularExpression(QStringLiteral("^\\(|\\)?:?$")));
    const QStringList parts = inner.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    QList<HeightName> names;
    for (const QString& part : parts) {
        std::optional<HeightName> name = heightName(part.size() == 1 ? part + QLatin1Char(':') : part);
        if (!name) {
            static const QRegularExpression bare(QStringLiteral("^[0-9]{1,2}$"));
            if (!bare.match(part).hasMatch() || part.toInt() < 4 || part.toInt() > 30)
                return {};
            name = HeightName{part.toInt(), QString()};
        }
        names << *name;
    }
    return names;
}

// A figure as maps print it: "42", "42.5", "42s", "42 sec." (the unit may follow as a word).
std::optional<double> figure(const QString& text, QString* printed)
{
    static const QRegularExpression number(QStringLiteral("^:?([0-9]{1,3}(?:[.,][0-9]{1,2})?)(s|sec|secs|yds|yd)?[.,;]?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString digits = match.captured(1);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    if (printed)
        *printed = digits;
    return digits.toDouble();
}

QList<QString> figures(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    QList<QString> values;
    for (const QString& part : parts) {
        QString printed;
        if (!figure(part, &printed))
            return {};
        values << printed;
    }
    return values;
}

bool isUnitOfLength(const QString& text)
{
    static const QSet<QString> units{"yds", "yards", "yd", "yds.", "yd."};
    return units.contains(text.toLower());
}

bool isUnitOfSeconds(const QString& text)
{
    static const QSet<QString> units{"s", "sec", "secs", "seconds", "s.", "sec."};
    return units.contains(text.toLower());
}

struct Line
{
    QList<MapWord> words;
    QRect box;
    int height = 0; // the usual height of its words
    QList<int> segmentStarts; // indexes of words after a wide gap
};

// Reading sometimes runs two printed words into one: a height and its figure (24"52), a label and
// its value (Yards:154). They are parted again, each with its share of the box.
QList<MapWord> parted(const QList<MapWord>& words)
{
    static const QRegularExpression heightAndFigure(QStringLiteral("^(\\(?[0-9]{1,2}(?:\"|”|“|°|'')\\)?:?)([0-9]{1,3}(?:[.,][0-9]{1,2})?)$"));
    static const QRegularExpression labelAndValue(QStringLiteral("^([A-Za-z.]{2,}:)(.+)$"));
    QList<MapWord> apart;
    for (const MapWord& word : words) {
        QRegularExpressionMatch match = heightAndFigure.match(word.text);
        if (!match.hasMatch())
            match = labelAndValue.match(word.text);
        if (!match.hasMatch()) {
            apart << word;
            continue;
        }
        const QString first = match.captured(1);
        const int split = word.box.left() + int(word.box.width() * first.size() / word.text.size());
        apart << MapWord{first, QRect(QPoint(word.box.left(), word.box.top()), QPoint(split - 1, word.box.bottom())),
                         word.confidence};
        apart << MapWord{match.captured(2), QRect(QPoint(split, word.box.top()), word.box.bottomRight()), word.confidence};
    }
    return apart;
}

QList<Line> linesOf(QList<MapWord> words)
{
    words = parted(words);
    std::sort(words.begin(), words.end(), [](const MapWord& a, const MapWord& b) {
        return a.box.center().y() < b.box.center().y();
    });
    QList<Line> lines;
    for (const MapWord& word : words) {
        Line* home = nullptr;
        for (Line& line : lines) {
            const int overlap = qMin(line.box.bottom(), word.box.bottom()) - qMax(line.box.top(), word.box.top());
            if (overlap > qMin(line.box.height(), word.box.height()) / 2) {
                home = &line;
                break;
            }
        }
        if (!home) {
            lines.append(Line{});
            home = &lines.last();
        }
        home->words << word;
        home->box = home->box.isNull() ? word.box : home->box.united(word.box);
    }
    for (Line& line : lines) {
        std::sort(line.words.begin(), line.words.end(),
                  [](const MapWord& a, const MapWord& b) { return a.box.left() < b.box.left(); });
        QList<int> heights;
        for (const MapWord& word : line.words)
            heights << word.box.height();
        std::sort(heights.begin(), heights.end());
        line.height = heights[heights.size() / 2];
        line.segmentStarts << 0;
        for (int i = 1; i < line.words.size(); ++i) {
            if (line.words[i].box.left() - line.words[i - 1].box.right() > 2 * line.height)
                line.segmentStarts << i;
        }
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.box.top() < b.box.top(); });
    return lines;
}

QString labelWord(const QString& text)
{
    QString word = text.toLower();
    word.remove(QRegularExpression(QStringLiteral("[.:]")));
    return word;
}

// A token of a line: a label (of one or more words), or a word of a value.
struct Token
{
    Label label = Label::None;
    int first = 0; // words of the line it spans
    int last = 0;
    bool colon = false;
    QString text;  // a value word as printed
    double confidence = 1;
    QRect box;
    bool segmentStart = false;
};

bool valueFits(Label label, const QList<MapWord>& words, int from)
{
    if (from >= words.size())
        return false;
    const QString next = words[from].text;
    if (isMeasure(label))
        return figure(next, nullptr) || heightName(next) || !heightNames(next).isEmpty() || next == QLatin1String(":");
    if (label == Label::Date)
        return next.contains(QRegularExpression(QStringLiteral("[0-9]")));
    return false;
}

// "SCT" is short enough for reading to miss a letter of it ("SCL", "St]"): a word one letter away,
// printed in capitals, counts as it where course times plainly follow it.
bool spelledLikeSct(const QString& text)
{
    QString letters;
    for (const QChar c : text) {
        if (c.isLetter())
            letters += c;
    }
    // Its S is kept in every misreading seen; "Oct", "Sat" and "Set" are words of their own.
    static const QStringList words{QStringLiteral("sat"), QStringLiteral("set"), QStringLiteral("sit")};
    if (letters.size() < 2 || letters.size() > 4 || letters[0] != QLatin1Char('S') || words.contains(letters.toLower()))
        return false;
    return TextMatch::similarity(letters, QStringLiteral("sct")) >= 0.6;
}

bool looksLikeSct(const QList<MapWord>& words, int at)
{
    return spelledLikeSct(words[at].text) && valueFits(Label::Sct, words, at + 1);
}

QList<Token> tokensOf(const Line& line)
{
    QList<Token> tokens;
    const QList<MapWord>& words = line.words;
    for (int i = 0; i < words.size();) {
        const bool segmentStart = line.segmentStarts.contains(i);
        bool found = false;
        for (const LabelSpelling& spelling : labelSpellings()) {
            const int count = int(spelling.words.size());
            if (i + count > words.size())
                continue;
            bool same = true;
            for (int k = 0; k < count && same; ++k)
                same = labelWord(words[i + k].text) == spelling.words[k];
            if (!same)
                continue;
            const QString lastWord = words[i + count - 1].text;
            const bool colon = lastWord.endsWith(QLatin1Char(':')) ||
                               (i + count < words.size() && words[i + count].text == QLatin1String(":"));
            // "Club" inside "Cascade Agility Club" is no label: a label opens its column, carries a
            // colon, or is followed by the kind of value it names.
            const bool plainLabel = colon || segmentStart || isMeasure(spelling.label) || spelling.label == Label::Height ||
                                    valueFits(spelling.label, words, i + count);
            if (!plainLabel)
                continue;
            Token token;
            token.label = spelling.label;
            token.first = i;
            token.last = i + count - 1;
            token.colon = colon;
            token.segmentStart = segmentStart;
            token.box = words[i].box.united(words[i + count - 1].box);
            for (int k = i; k < i + count; ++k)
                token.text += (k > i ? QStringLiteral(" ") : QString()) + words[k].text;
            tokens << token;
            i += count;
            found = true;
            break;
        }
        if (found)
            continue;
        if (looksLikeSct(words, i)) {
            Token token;
            token.label = Label::Sct;
            token.first = token.last = i;
            token.colon = words[i].text.endsWith(QLatin1Char(':'));
            token.segmentStart = segmentStart;
            token.box = words[i].box;
            token.text = words[i].text;
            token.confidence = words[i].confidence;
            tokens << token;
            ++i;
            continue;
        }
        if (words[i].text != QLatin1String(":")) {
            Token token;
            token.first = token.last = i;
            token.text = words[i].text;
            token.confidence = words[i].confidence;
            token.box = words[i].box;
            token.segmentStart = segmentStart;
            tokens << token;
        }
        ++i;
    }
    return tokens;
}

// A figure read for a class: a course length or a course time.
struct Figure
{
    Label measure;
    std::optional<HeightName> height;
    QString value;
    double confidence;
    QString read;
};

class Finder
{
public:
    explicit Finder(const LibraryVocabulary& vocabulary) : m_vocabulary(vocabulary)
    {
        m_dateFormat = DateSpelling::mostUsed(vocabulary.dates);
    }

    ParticularProposals propose(const QList<MapWord>& words)
    {
        const QList<Line> lines = linesOf(words);
        QList<QList<Token>> tokenLines;
        for (const Line& line : lines) {
            tokenLines << tokensOf(line);
            for (const Token& token : tokenLines.last()) {
                if (token.label != Label::None)
                    continue;
                QList<HeightName> named = heightNames(token.text);
                if (const std::optional<HeightName> one = heightName(token.text))
                    named << *one;
                for (const HeightName& name : named) {
                    m_mapNamesClasses = true;
                    if (name.inches > 0 && !m_mapHeights.contains(name.inches))
                        m_mapHeights << name.inches;
                }
            }
        }
        for (int i = 0; i < tokenLines.size(); ++i) {
            readLabelledText(i, tokenLines[i]);
            readFigures(tokenLines[i]);
            readTable(tokenLines, i);
        }
        findDateUnlabelled(tokenLines);
        findLibraryValues(tokenLines);
        proposeFigures();
        ParticularProposals proposals;
        for (const QString& column : m_order) {
            const std::optional<ParticularProposal>& proposal = m_text.value(column);
            if (proposal)
                proposals << *proposal;
        }
        return proposals + m_figureProposals;
    }

private:
    void offer(const ParticularProposal& proposal)
    {
        if (!m_order.contains(proposal.column)) {
            m_order << proposal.column;
            m_text.insert(proposal.column, proposal);
            return;
        }
        // Two different readings of one field: neither is proposed.
        std::optional<ParticularProposal>& held = m_text[proposal.column];
        if (held && held->value != proposal.value)
            held.reset();
    }

    // The value after a text label: the words up to the next label or the end of its column.
    void readLabelledText(int line, const QList<Token>& tokens)
    {
        for (int t = 0; t < tokens.size(); ++t) {
            const Label label = tokens[t].label;
            const QString column = columnOf(label);
            if (column.isEmpty())
                continue;
            QStringList parts;
            double confidence = 1;
            int end = t + 1;
            for (; end < tokens.size(); ++end) {
                if (tokens[end].label != Label::None || (tokens[end].segmentStart && !parts.isEmpty()))
                    break;
                parts << tokens[end].text;
                confidence = qMin(confidence, tokens[end].confidence);
            }
            for (int k = t + 1; k < end; ++k)
                m_used.insert({line, k});
            QString value = parts.join(QLatin1Char(' '));
            value.remove(QRegularExpression(QStringLiteral("^[-:–\\s]+|[,;\\s]+$")));
            if (value.isEmpty())
                continue;
            const QString read = tokens[t].text + QLatin1Char(' ') + value;
            if (label == Label::Date) {
                offerDate(value, read, confidence);
                continue;
            }
            if (label == Label::Ring_size) {
                if (confidence >= kSureText && value.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                    offer({column, value, read, confidence});
                continue;
            }
            offerText(column, value, read, confidence);
        }
    }

    void offerText(const QString& column, const QString& value, const QString& read, double confidence)
    {
        const QStringList known = m_vocabulary.values.value(column);
        const TextMatch::Best best = TextMatch::closest(value, known);
        if (best.similarity >= kSameValue) {
            offer({column, best.value, read, confidence * best.similarity});
            return;
        }
        if (confidence >= kSureText && value.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
            offer({column, value, read, confidence * 0.9});
    }

    void offerDate(const QString& text, const QString& read, double confidence)
    {
        // The date is the first words that spell one: "March 14, 2026 (Saturday)".
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int count = int(parts.size()); count > 0; --count) {
            QString format;
            const QDate date = DateSpelling::read(parts.mid(0, count).join(QLatin1Char(' ')), m_dateFormat, &format);
            if (!date.isValid())
                continue;
            if (confidence < kSureNumber)
                return;
            const QString spelling = m_dateFormat.isEmpty() ? format : m_dateFormat;
            offer({QStringLiteral("Date"), DateSpelling::spell(date, spelling), read, confidence});
            return;
        }
    }

    // Figures after "Yards"/"SCT", per class where heights or classes name them; a figure followed
    // by its unit ("168 yds", "42 sec") names its measure itself.
    void readFigures(const QList<Token>& tokens)
    {
        Label measure = Label::None;
        std::optional<HeightName> height;
        bool rowHeader = false; // the line opens with a class: its figures are that class's
        QList<HeightName> heightList;
        int waiting = -1; // a figure whose measure its unit will tell (its token), or none
        QStringList readSoFar;
        for (int t = 0; t < tokens.size(); ++t) {
            const Token& token = tokens[t];
            if (token.label != Label::None) {
                if (token.label == Label::Yards && waiting >= 0 && !token.colon && isUnitOfLength(token.text) &&
                    !(t + 1 < tokens.size() && figure(tokens[t + 1].text, nullptr))) {
                    // "168 yds": the label is the figure's unit.
                    addFigure(token.label, height, tokens[waiting], token.text);
                    waiting = -1;
                    continue;
                }
                waiting = -1;
                measure = isMeasure(token.label) ? token.label : Label::None;
                if (!rowHeader)
                    height.reset();
                readSoFar = {token.text};
                continue;
            }
            if (const QList<HeightName> several = heightNames(token.text); !several.isEmpty()) {
                heightList = several;
                continue;
            }
            if (const std::optional<HeightName> name = heightName(token.text)) {
                height = name;
                if (t == 0)
                    rowHeader = true;
                continue;
            }
            if (isUnitOfSeconds(token.text)) {
                if (waiting >= 0)
                    addFigure(Label::Sct, height, tokens[waiting], token.text);
                waiting = -1;
                // The unit closes the figure: what follows needs a label or a unit of its own.
                measure = Label::None;
                continue;
            }
            if (const QList<QString> values = figures(token.text); !values.isEmpty()) {
                if (measure != Label::None && values.size() == heightList.size()) {
                    for (int k = 0; k < values.size(); ++k)
                        m_figures << Figure{measure, heightList[k], values[k], token.confidence,
                                            readSoFar.join(QLatin1Char(' ')) + QLatin1Char(' ') + token.text};
                }
                continue;
            }
            QString printed;
            if (figure(token.text, &printed)) {
                // A unit after the figure names its measure whatever label came before.
                const QString next = t + 1 < tokens.size() ? tokens[t + 1].text : QString();
                if (isUnitOfSeconds(next) || isUnitOfLength(next)) {
                    addFigure(isUnitOfSeconds(next) ? Label::Sct : Label::Yards, height, token, QString());
                    measure = Label::None;
                    ++t;
                    continue;
                }
                if (token.text.endsWith(QLatin1Char('s'), Qt::CaseInsensitive) &&
                    !token.text.endsWith(QLatin1String("yds"), Qt::CaseInsensitive)) {
                    addFigure(Label::Sct, height, token, QString());
                } else if (token.text.endsWith(QLatin1String("yds"), Qt::CaseInsensitive) ||
                           token.text.endsWith(QLatin1String("yd"), Qt::CaseInsensitive)) {
                    addFigure(Label::Yards, height, token, QString());
                } else if (measure != Label::None) {
                    addFigure(measure, height, token, readSoFar.join(QLatin1Char(' ')));
                } else {
                    waiting = t;
                }
                if (!rowHeader && measure != Label::None)
                    height.reset();
                continue;
            }
            // Any other word ends what a label began.
            measure = Label::None;
            waiting = -1;
        }
    }

    void addFigure(Label measure, const std::optional<HeightName>& height, const Token& token, const QString& label)
    {
        QString printed;
        if (!figure(token.text, &printed))
            return;
        QString read = label.isEmpty() ? token.text : label + QLatin1Char(' ') + token.text;
        if (height && height->inches > 0)
            read = QStringLiteral("%1\" %2").arg(height->inches).arg(read);
        else if (height)
            read = height->heightClass + QLatin1Char(' ') + read;
        m_figures << Figure{measure, height, printed, token.confidence, read};
    }

    // A table of figures: a line of measures ("Height  Yards  SCT") over lines opening with a
    // class ("24\"  168  42"), or a line of classes over lines opening with a measure.
    void readTable(const QList<QList<Token>>& lines, int header)
    {
        QList<Token> head = lines[header];
        // A heading misread but for a letter, among other headings, is still the course time's.
        const bool headings = std::any_of(head.cbegin(), head.cend(), [](const Token& t) { return t.label != Label::None; });
        for (Token& token : head) {
            if (headings && token.label == Label::None && spelledLikeSct(token.text))
                token.label = Label::Sct;
        }
        // A height among heights misread with a stray mark for its inch mark ("20." between 24" and
        // 16") is still that height, so that the classes keep their places.
        const auto isHeight = [](const Token& t) { return t.label == Label::None && heightName(t.text); };
        if (std::count_if(head.cbegin(), head.cend(), isHeight) >= 2) {
            static const QRegularExpression markMisread(QStringLiteral("^([0-9]{1,2})[.,'`*]$"));
            for (Token& token : head) {
                const QRegularExpressionMatch match = markMisread.match(token.text);
                if (token.label == Label::None && match.hasMatch() && heightName(match.captured(1) + QLatin1Char('"')))
                    token.text = match.captured(1) + QLatin1Char('"');
            }
        }
        QList<const Token*> measures;
        QList<const Token*> classes;
        QList<const Token*> unknown;
        for (const Token& token : head) {
            if (isMeasure(token.label))
                measures << &token;
            else if (isHeight(token))
                classes << &token;
            // A heading misread past knowing ("acl" for SCT) keeps its column, so that the figures
            // under it are left out rather than given to its neighbour. A figure means the line is
            // no heading.
            else if (token.label == Label::None && headings
                     && !token.text.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                unknown << &token;
            else if (token.label == Label::None)
                return;
        }
        const bool heightHeading = std::any_of(head.cbegin(), head.cend(), [](const Token& t) { return t.label == Label::Height; });
        const bool byMeasure = (measures.size() >= 2 || (heightHeading && !measures.isEmpty())) && classes.isEmpty();
        const bool byClass = classes.size() >= 2 && measures.isEmpty();
        if (!byMeasure && !byClass)
            return;
        const QList<const Token*>& columns = byMeasure ? measures : classes;
        for (int row = header + 1; row < lines.size() && row <= header + 6; ++row) {
            const QList<Token>& cells = lines[row];
            if (cells.size() < 2)
                break;
            std::optional<HeightName> height;
            Label measure = Label::None;
            if (byMeasure) {
                height = heightName(cells[0].text);
                if (!height)
                    break;
            } else {
                measure = cells[0].label;
                if (!isMeasure(measure))
                    break;
            }
            for (int c = 1; c < cells.size(); ++c) {
                QString printed;
                if (!figure(cells[c].text, &printed))
                    continue;
                const Token* column = nearest(columns + unknown, cells[c].box);
                if (!column || unknown.contains(column))
                    continue;
                Figure found{measure, height, printed, cells[c].confidence, QString()};
                if (byMeasure)
                    found.measure = column->label;
                else
                    found.height = heightName(column->text);
                found.read = cells[0].text + QLatin1Char(' ') + column->text + QLatin1Char(' ') + cells[c].text;
                m_figures << found;
            }
        }
    }

    static const Token* nearest(const QList<const Token*>& columns, const QRect& box)
    {
        const Token* best = nullptr;
        int bestDistance = 0;
        for (const Token* column : columns) {
            const int distance = qAbs(column->box.center().x() - box.center().x());
            if (!best || distance < bestDistance) {
                best = column;
                bestDistance = distance;
            }
        }
        // A figure must stand under its heading, not between two.
        if (best && bestDistance > qMax(best->box.width(), box.width()) * 2)
            return nullptr;
        return best;
    }

    // A date printed without a label is taken only when it is the one date on the map.
    void findDateUnlabelled(const QList<QList<Token>>& lines)
    {
        if (m_order.contains(QStringLiteral("Date")))
            return;
        QSet<QDate> dates;
        std::optional<ParticularProposal> found;
        for (const QList<Token>& tokens : lines) {
            for (int t = 0; t < tokens.size(); ++t) {
                for (int count = qMin<int>(5, int(tokens.size()) - t); count > 0; --count) {
                    QStringList parts;
                    double confidence = 1;
                    for (int k = t; k < t + count; ++k) {
                        parts << tokens[k].text;
                        confidence = qMin(confidence, tokens[k].confidence);
                    }
                    const QString text = parts.join(QLatin1Char(' '));
                    QString format;
                    const QDate date = DateSpelling::read(text, m_dateFormat, &format);
                    if (!date.isValid() || !text.contains(QRegularExpression(QStringLiteral("[0-9]{4}|/[0-9]{2}$"))))
                        continue;
                    dates.insert(date);
                    if (confidence >= kSureText)
                        found = ParticularProposal{QStringLiteral("Date"),
                                                   DateSpelling::spell(date, m_dateFormat.isEmpty() ? format : m_dateFormat),
                                                   text, confidence};
                    t += count - 1;
                    break;
                }
            }
        }
        if (dates.size() == 1 && found)
            offer(*found);
    }

    // A library value printed on the map without its label: a club's name as the title, the
    // level and event in a heading ("Excellent Standard").
    void findLibraryValues(const QList<QList<Token>>& lines)
    {
        QHash<QString, QSet<QString>> found; // column -> values found
        QHash<QString, ParticularProposal> proposals;
        for (int line = 0; line < lines.size(); ++line) {
            const QList<Token>& tokens = lines[line];
            for (int t = 0; t < tokens.size(); ++t) {
                for (int count = qMin<int>(6, int(tokens.size()) - t); count > 0; --count) {
                    QStringList parts;
                    double confidence = 1;
                    bool free = true;
                    for (int k = t; k < t + count && free; ++k) {
                        free = tokens[k].label == Label::None && !m_used.contains({line, k});
                        parts << tokens[k].text;
                        confidence = qMin(confidence, tokens[k].confidence);
                    }
                    if (!free)
                        continue;
                    const QString text = parts.join(QLatin1Char(' '));
                    QStringList columns;
                    TextMatch::Best match;
                    for (const QString& column : LibraryVocabulary::columns()) {
                        if (m_order.contains(column))
                            continue;
                        const TextMatch::Best best = TextMatch::closest(text, m_vocabulary.values.value(column), 3);
                        if (best.similarity >= kSameValueUnlabelled) {
                            columns << column;
                            match = best;
                        }
                    }
                    if (columns.isEmpty())
                        continue;
                    // A value several fields hold ("Open" as a level and an event) says nothing.
                    if (columns.size() == 1) {
                        found[columns[0]].insert(match.value);
                        proposals.insert(columns[0], {columns[0], match.value, text, confidence * match.similarity});
                    }
                    t += count - 1;
                    break;
                }
            }
        }
        for (auto it = proposals.cbegin(); it != proposals.cend(); ++it) {
            if (found.value(it.key()).size() == 1 && it->confidence >= kSureNumber)
                offer(*it);
        }
    }

    // The figures found, to the three classes' columns: by class where the map names classes or
    // three heights, one figure for all where the map gives one.
    void proposeFigures()
    {
        for (const Label measure : {Label::Yards, Label::Sct}) {
            const QString stem = measure == Label::Yards ? QStringLiteral("Yards_") : QStringLiteral("SCT_");
            // The heights the map names are counted among every height printed and every figure
            // read, doubtful or not, so that a class keeps its place when one of its figures is
            // left out or misread.
            QList<Figure> mine;
            QList<int> heights = m_mapHeights;
            QSet<int> heightsWithFigures;
            bool namesClasses = false;
            QSet<QString> valuesRead;
            for (const Figure& found : qAsConst(m_figures)) {
                if (found.measure != measure)
                    continue;
                valuesRead.insert(found.value);
                namesClasses = namesClasses || found.height.has_value();
                if (found.height && found.height->inches > 0)
                    heightsWithFigures.insert(found.height->inches);
                if (found.height && found.height->inches > 0 && !heights.contains(found.height->inches))
                    heights << found.height->inches;
                if (plausible(measure, found.value) && found.confidence >= kSureNumber)
                    mine << found;
            }
            if (mine.isEmpty())
                continue;
            std::sort(heights.begin(), heights.end(), std::greater<int>());
            const QStringList classes{QStringLiteral("large"), QStringLiteral("midi"), QStringLiteral("mini")};
            QMap<QString, QList<Figure>> byClass; // "large" -> figures
            QSet<QString> values;
            for (const Figure& found : mine) {
                values.insert(found.value);
                if (found.height && !found.height->heightClass.isEmpty())
                    byClass[found.height->heightClass] << found;
                else if (found.height && heights.size() == 3)
                    byClass[classes[int(heights.indexOf(found.height->inches))]] << found;
            }
            // A map that names no class gives one figure for every class; so does one that gives
            // the same figure for three heights or more. Course times differ by class: where the
            // map names classes anywhere, one time read alone is one whose classes were lost.
            const bool oneForAll =
                namesClasses ? heightsWithFigures.size() >= 3 : measure == Label::Yards || !m_mapNamesClasses;
            if (valuesRead.size() == 1 && oneForAll) {
                byClass.clear();
                for (const QString& heightClass : classes)
                    byClass[heightClass] << mine.first();
            }
            for (const QString& heightClass : classes) {
                const QList<Figure> figuresOfClass = byClass.value(heightClass);
                if (figuresOfClass.isEmpty())
                    continue;
                bool agree = true;
                double confidence = 1;
                for (const Figure& found : figuresOfClass) {
                    agree = agree && found.value == figuresOfClass.first().value;
                    confidence = qMin(confidence, found.confidence);
                }
                if (agree)
                    m_figureProposals << ParticularProposal{stem + heightClass, figuresOfClass.first().value,
                                                            figuresOfClass.first().read, confidence};
            }
        }
    }

    static bool plausible(Label measure, const QString& value)
    {
        const double number = value.toDouble();
        if (measure == Label::Yards)
            return number >= 30 && number <= 400;
        return number >= 5 && number <= 300;
    }

    const LibraryVocabulary& m_vocabulary;
    QString m_dateFormat;
    QStringList m_order;
    QHash<QString, std::optional<ParticularProposal>> m_text;
    QSet<QPair<int, int>> m_used; // line and token of the values labels took
    QList<Figure> m_figures;
    bool m_mapNamesClasses = false; // a height or class is printed somewhere on the map
    QList<int> m_mapHeights;        // the heights printed on it, in inches
    ParticularProposals m_figureProposals;
};

}

ParticularProposals propose(const QList<MapWord>& words, const LibraryVocabulary& vocabulary)
{
    return Finder(vocabulary).propose(words);
}

}
