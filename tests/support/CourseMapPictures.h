/*
 * Builds course-map pages for tests and the answers a reader should give for them. A seed fixes
 * the Particulars and the Style through randomParticulars and randomStyle. particularLines turns
 * the particulars into rows of cells for one Layout, and draw sets those rows on the page above or
 * below a framed course with obstacles. scanned and turned then roughen or rotate the page.
 * expected works from the same Particulars and the same date spelling, so a map and its answer
 * always agree.
 */
#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QTransform>

// Course maps drawn at test time as a course designer prints them: a Letter page at 300 dpi with
// obstacles, their numbers, and a block of the trial's particulars in one of several layouts,
// fonts and sizes. Each map knows what a reader should propose for it.
namespace CourseMapPictures {

// randomStyle turns a number below 5 into a Layout, so these five values, in this order, are all
// it can choose from.
enum class Layout {
    Lines,      // "Judge: ..." label and value pairs in two columns; "SCT: 24\" 42  20\" 44  16\" 47"
    Table,      // an unlabelled heading, a table "Height Yards SCT" with a row per height
    Classes,    // "SCT L/M/S: 35/38/41   Yds: 172"
    Single,     // one course length and one course time for all, "Std. Course Time: 48 sec"
    Transposed, // a table with the heights across and "Yards" and "SCT" down
};

// particularLines and expected read heights, yards and sct at indexes 0, 1 and 2, so each list
// needs at least three entries; expected files index 0 as large, 1 as midi and 2 as mini.
struct Particulars
{
    QString judge, club, event, level, sanction, facility, surface, ringSize;
    QDate date;
    QString dateFormat = QStringLiteral("M/d/yyyy"); // as the map prints it
    QList<int> heights{24, 20, 16};
    QList<int> yards{168, 168, 168};
    QList<int> sct{42, 44, 47};
};

struct Style
{
    Layout layout = Layout::Lines;
    QString font = QStringLiteral("DejaVu Sans");
    int pointSize = 12;
    // When true, the particulars block sits at the foot of the page and the course frame fills the
    // space above it.
    bool particularsAtBottom = false;
};

// The page is 8.5 x 11 inches at this density, 2550 x 3300 pixels; draw turns points into pixels
// with it, so 12 points become 12 * 300 / 72 = 50 pixels.
constexpr int kDpi = 300;

// Copies the first count strings of names; count must not exceed the array's length.
inline QStringList pool(const char* const* names, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::fromUtf8(names[i]);
    return list;
}

inline QStringList judges()
{
    static const char* const names[] = {"Mary Ellen Porter", "Tom Okafor", "Linda Hsu", "Rafael Dominguez",
                                        "Beth Anne Carter", "Greg Lindqvist", "Sandra Whitfield", "Kenji Moreau"};
    return pool(names, 8);
}
inline QStringList clubs()
{
    static const char* const names[] = {"Cascade Agility Club", "Tri-County Dog Sports", "Willamette Valley Agility",
                                        "Lone Star Paws", "Blue Ridge Canine Club", "Prairie Wind Agility"};
    return pool(names, 6);
}
inline QStringList events()
{
    static const char* const names[] = {"Standard", "Jumpers With Weaves", "Gamblers", "Snooker", "Time 2 Beat",
                                        "Premier Standard"};
    return pool(names, 6);
}
inline QStringList levels()
{
    static const char* const names[] = {"Novice", "Excellent", "Masters", "Starters", "Advanced"};
    return pool(names, 5);
}
inline QStringList sanctions()
{
    static const char* const names[] = {"AKC", "USDAA", "UKI", "CPE"};
    return pool(names, 4);
}
inline QStringList facilities()
{
    static const char* const names[] = {"Riverside Park", "Expo Center Arena", "Hillcrest Equestrian Center",
                                        "Fairgrounds Barn 3"};
    return pool(names, 4);
}
inline QStringList surfaces()
{
    static const char* const names[] = {"Grass", "Dirt", "Turf", "Rubber Matting"};
    return pool(names, 4);
}

// A map's particulars chosen by the seed: the same seed, the same map.
inline Particulars randomParticulars(quint32 seed)
{
    QRandomGenerator random(seed);
    // bounded(n) returns 0 to n - 1, so each entry of the list can be picked.
    auto pick = [&](const QStringList& list) { return list[int(random.bounded(int(list.size())))]; };
    Particulars p;
    p.judge = pick(judges());
    p.club = pick(clubs());
    p.event = pick(events());
    p.level = pick(levels());
    p.sanction = pick(sanctions());
    p.facility = pick(facilities());
    p.surface = pick(surfaces());
    p.ringSize = pick({QStringLiteral("100 x 120"), QStringLiteral("90 x 110"), QStringLiteral("80 x 100")});
    // The day stops at 28 so that the date exists in every month.
    p.date = QDate(2025 + int(random.bounded(2)), 1 + int(random.bounded(12)), 1 + int(random.bounded(28)));
    p.dateFormat = pick({QStringLiteral("M/d/yyyy"), QStringLiteral("MM/dd/yyyy"), QStringLiteral("MMMM d, yyyy"),
                         QStringLiteral("MMM d, yyyy"), QStringLiteral("yyyy-MM-dd")});
    const int length = 120 + int(random.bounded(80));
    // The third length is the same as the first or 8 shorter: 150 gives {150, 150, 150} or {150,
    // 150, 142}.
    p.yards = {length, length, length - int(random.bounded(2)) * 8};
    const int time = 30 + int(random.bounded(30));
    // Times rise down the classes: a time of 40 gives 40, then 42 to 44, then 46 to 49.
    p.sct = {time, time + 2 + int(random.bounded(3)), time + 6 + int(random.bounded(4))};
    // About one map in three uses the lower set of heights.
    if (random.bounded(3) == 0)
        p.heights = {22, 16, 12};
    return p;
}

inline Style randomStyle(quint32 seed)
{
    // The seed is mixed before use, so the style's draws differ from randomParticulars' draws for
    // the same seed while staying repeatable.
    QRandomGenerator random(seed * 7919u + 13u);
    Style style;
    style.layout = Layout(random.bounded(5));
    const QStringList fonts{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")};
    style.font = fonts[int(random.bounded(3))];
    // Point sizes run from 11 to 16.
    style.pointSize = 11 + int(random.bounded(6));
    style.particularsAtBottom = random.bounded(2) == 1;
    return style;
}

inline QString spelled(const QDate& date, const QString& format)
{
    // The C locale spells month names the same on every machine, and expected spells through this
    // same function.
    return QLocale::c().toString(date, format);
}

// The lines of the particulars block; a line's cells stand in columns.
inline QList<QStringList> particularLines(const Particulars& p, Layout layout)
{
    const QString date = spelled(p.date, p.dateFormat);
    // A height is printed with an inch mark, as in 24".
    const QString h0 = QString::number(p.heights[0]) + QLatin1Char('"');
    const QString h1 = QString::number(p.heights[1]) + QLatin1Char('"');
    const QString h2 = QString::number(p.heights[2]) + QLatin1Char('"');
    switch (layout) {
    case Layout::Lines:
        return {{"Judge: " + p.judge, "Date: " + date},
                {"Club: " + p.club, "Event: " + p.event},
                {"Level: " + p.level, "Sanction: " + p.sanction},
                {"Facility: " + p.facility, "Surface: " + p.surface},
                {"Ring size: " + p.ringSize},
                {QStringLiteral("Yards: %1").arg(p.yards[0]),
                 QStringLiteral("SCT: %1 %2   %3 %4   %5 %6").arg(h0).arg(p.sct[0]).arg(h1).arg(p.sct[1]).arg(h2).arg(p.sct[2])}};
    case Layout::Table:
        // Row 3 is the table's header and rows 4 to 6 hold one class each; draw treats every row
        // from 3 on as a table row.
        return {{p.sanction + " " + p.level + " " + p.event},
                {"Judge: " + p.judge, date},
                {"Club: " + p.club, "Facility: " + p.facility},
                {"Height", "Yards", "SCT"},
                {h0, QString::number(p.yards[0]), QString::number(p.sct[0])},
                {h1, QString::number(p.yards[1]), QString::number(p.sct[1])},
                {h2, QString::number(p.yards[2]), QString::number(p.sct[2])}};
    case Layout::Classes:
        return {{"Event: " + p.event, "Level: " + p.level, "Judge: " + p.judge},
                {"Date: " + date, "Facility: " + p.facility, "Surface: " + p.surface},
                {"Club: " + p.club, "Ring Size: " + p.ringSize},
                {QStringLiteral("SCT L/M/S: %1/%2/%3").arg(p.sct[0]).arg(p.sct[1]).arg(p.sct[2]),
                 QStringLiteral("Yds: %1").arg(p.yards[0])}};
    case Layout::Single:
        return {{p.club},
                {"Judged by " + p.judge, "Trial Date: " + date},
                {"Event: " + p.event, "Level: " + p.level},
                {QStringLiteral("Std. Course Time: %1 sec").arg(p.sct[0]),
                 QStringLiteral("Course Length: %1 yds").arg(p.yards[0])}};
    case Layout::Transposed:
        return {{"Judge: " + p.judge, "Date: " + date},
                {"Event: " + p.event, "Level: " + p.level},
                {"Sanction: " + p.sanction, "Club: " + p.club},
                {"", h0, h1, h2},
                {"Yards", QString::number(p.yards[0]), QString::number(p.yards[1]), QString::number(p.yards[2])},
                {"SCT", QString::number(p.sct[0]), QString::number(p.sct[1]), QString::number(p.sct[2])}};
    }
    // Reached only for a value outside the five layouts, which then gets no lines.
    return {};
}

// What a reader should propose for the map, given the library's date format; values printed
// without a label (Table's heading, Single's club) only when the library knows them.
inline QMap<QString, QString> expected(const Particulars& p, Layout layout, const QString& libraryDateFormat,
                                       bool libraryKnowsValues)
{
    QMap<QString, QString> want;
    want["Judge"] = p.judge;
    // An empty library format keeps the map's own spelling; otherwise the library's is expected,
    // so a map printed as "MMM d, yyyy" against "yyyy-MM-dd" expects the second spelling.
    want["Date"] = spelled(p.date, libraryDateFormat.isEmpty() ? p.dateFormat : libraryDateFormat);
    // Each stem gives three keys, such as SCT_large, SCT_midi and SCT_mini.
    auto perClass = [&](const QString& stem, const QList<int>& values) {
        want[stem + "large"] = QString::number(values[0]);
        want[stem + "midi"] = QString::number(values[1]);
        want[stem + "mini"] = QString::number(values[2]);
    };
    switch (layout) {
    case Layout::Lines:
        want["Club"] = p.club; want["Event"] = p.event; want["Lvl"] = p.level; want["Sanction"] = p.sanction;
        want["Facility"] = p.facility; want["Surface"] = p.surface; want["Ring_size"] = p.ringSize;
        // Lines prints one yardage, so all three classes expect yards[0], even when yards[2] is 8
        // shorter.
        perClass("Yards_", {p.yards[0], p.yards[0], p.yards[0]});
        perClass("SCT_", p.sct);
        break;
    case Layout::Table:
        want["Club"] = p.club; want["Facility"] = p.facility;
        // The heading carries sanction, level and event with no labels, so they are expected only
        // when the library can recognise the values themselves.
        if (libraryKnowsValues) {
            want["Sanction"] = p.sanction; want["Lvl"] = p.level; want["Event"] = p.event;
        }
        perClass("Yards_", p.yards);
        perClass("SCT_", p.sct);
        break;
    case Layout::Classes:
        want["Event"] = p.event; want["Lvl"] = p.level; want["Facility"] = p.facility; want["Surface"] = p.surface;
        want["Club"] = p.club; want["Ring_size"] = p.ringSize;
        perClass("Yards_", {p.yards[0], p.yards[0], p.yards[0]});
        perClass("SCT_", p.sct);
        break;
    case Layout::Single:
        if (libraryKnowsValues)
            want["Club"] = p.club;
        want["Event"] = p.event; want["Lvl"] = p.level;
        perClass("Yards_", {p.yards[0], p.yards[0], p.yards[0]});
        // Single prints one course time, so sct[0] is expected for every class.
        perClass("SCT_", {p.sct[0], p.sct[0], p.sct[0]});
        break;
    case Layout::Transposed:
        want["Event"] = p.event; want["Lvl"] = p.level; want["Sanction"] = p.sanction; want["Club"] = p.club;
        perClass("Yards_", p.yards);
        perClass("SCT_", p.sct);
        break;
    }
    return want;
}

inline void drawObstacles(QPainter& painter, const QRect& area, quint32 seed)
{
    // The same seed places and turns the same obstacles.
    QRandomGenerator random(seed);
    painter.save();
    painter.setPen(QPen(Qt::black, 6));
    QFont numbers(QStringLiteral("DejaVu Sans"));
    numbers.setPixelSize(70);
    numbers.setBold(true);
    for (int n = 1; n <= 16; ++n) {
        // Centres keep 150 pixels from every edge of the area, which must be more than 300 pixels
        // wide and tall for the bounds to be positive.
        const QPoint at(area.left() + 150 + int(random.bounded(area.width() - 300)),
                        area.top() + 150 + int(random.bounded(area.height() - 300)));
        painter.save();
        painter.translate(at);
        painter.rotate(random.bounded(180));
        // The number modulo 4 picks the shape: a bar with two end boxes, a half arc, six small
        // circles in a row, or a long rectangle.
        switch (n % 4) {
        case 0: painter.drawLine(-120, 0, 120, 0); painter.drawRect(-130, -15, 20, 30); painter.drawRect(110, -15, 20, 30); break;
        case 1: painter.drawArc(-150, -150, 300, 300, 0, 180 * 16); break;
        case 2: for (int pole = 0; pole < 6; ++pole) painter.drawEllipse(QPoint(-125 + pole * 50, 0), 10, 10); break;
        case 3: painter.drawRect(-160, -40, 320, 80); break;
        }
        painter.restore();
        painter.setFont(numbers);
        // The numbered circle is drawn after the restore, so it stays upright and sits up and to
        // the right of its obstacle's centre.
        painter.drawEllipse(at + QPoint(160, -160), 60, 60);
        painter.drawText(QRect(at + QPoint(100, -220), QSize(120, 120)), Qt::AlignCenter, QString::number(n));
    }
    painter.restore();
}

// The map as a design program would print it, upright, white, black ink.
inline QImage draw(const Particulars& p, const Style& style, quint32 seed = 1)
{
    QImage page(int(8.5 * kDpi), 11 * kDpi, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<QStringList> lines = particularLines(p, style.layout);
    QFont font(style.font);
    font.setPixelSize(style.pointSize * kDpi / 72);
    painter.setFont(font);
    const int lineHeight = font.pixelSize() * 17 / 10;
    // Lines at 12 points has 6 rows: 6 * 85 + 100 = 610 pixels. At the top, the block starts at
    // 150 and the course runs from 860 for 3300 - 150 - 610 - 250 = 2290 pixels. At the bottom,
    // the block starts at 2540 and the course runs from 150 for 2290 pixels, leaving a 100-pixel
    // gap before the block.
    const int blockHeight = lineHeight * int(lines.size()) + 100;
    const int blockTop = style.particularsAtBottom ? page.height() - 150 - blockHeight : 150;
    const QRect course = style.particularsAtBottom ? QRect(150, 150, page.width() - 300, blockTop - 250)
                                                   : QRect(150, blockTop + blockHeight + 100, page.width() - 300,
                                                           page.height() - blockTop - blockHeight - 250);
    painter.setPen(QPen(Qt::black, 5));
    painter.drawRect(course);
    drawObstacles(painter, course, seed);
    painter.setPen(Qt::black);
    const int left = 200;
    const int width = page.width() - 400;
    for (int i = 0; i < lines.size(); ++i) {
        const int top = blockTop + 50 + i * lineHeight;
        const QStringList& cells = lines[i];
        // One cell is a heading across the page; several stand in equal columns.
        const bool tableRow = style.layout == Layout::Table ? i >= 3 : style.layout == Layout::Transposed && i >= 3;
        // A single cell still takes a two-column grid, so a heading starts at the left margin.
        const int columns = tableRow ? 4 : qMax<int>(2, int(cells.size()));
        // A cell too long for its column pushes the next one along, as a designer would.
        int taken = left;
        for (int c = 0; c < cells.size(); ++c) {
            // A cell starts at its column or, if the previous cell ran past it, two font sizes
            // after that cell's end.
            const int x = qMax(left + c * width / columns, taken);
            painter.drawText(QRect(x, top, page.width() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, cells[c]);
            taken = x + painter.fontMetrics().horizontalAdvance(cells[c]) + 2 * font.pixelSize();
        }
    }
    return page;
}

// The page as a flatbed scanner gives it back: grey, with a little grain and dust.
inline QImage scanned(const QImage& page, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage scan = page.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < scan.height(); ++y) {
        uchar* row = scan.scanLine(y);
        for (int x = 0; x < scan.width(); ++x) {
            // Grain runs from -12 to 12; white becomes about 246 and black about 12, both before
            // the grain is added and clamped to 0 to 255.
            const int grain = int(random.bounded(25)) - 12;
            row[x] = uchar(qBound(0, int(row[x]) * 92 / 100 + 12 + grain, 255));
        }
    }
    // The specks use the same generator after the grain, so one seed fixes both.
    for (int speck = 0; speck < 400; ++speck)
        scan.setPixel(int(random.bounded(scan.width())), int(random.bounded(scan.height())), 60);
    return scan;
}

inline QImage turned(const QImage& page, int degreesClockwise)
{
    // Qt's y axis points down, so a positive angle turns the page clockwise; transformed grows the
    // image to hold the turned page, and a quarter turn swaps width and height.
    return page.transformed(QTransform().rotate(degreesClockwise));
}

}
