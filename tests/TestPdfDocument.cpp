// Reading PDF files through the PDF reader's child process: pages and their sizes, pages drawn
// at a size and at a resolution, and the documents that must be refused with a message.
#include "app/AppError.h"
#include "imaging/ImageErrors.h"
#include "pdf/PdfDocument.h"
#include "support/MadePdfs.h"
#include "support/PdfPages.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The error a call throws; number 0 when it throws none.
template <typename Call>
AppError thrown(Call&& call)
{
    // Runs the call and hands back the AppError it throws; an exception of any other type is not
    // caught here and passes on to the test.
    try {
        call();
    } catch (const AppError& error) {
        return error;
    }
    // Number 0 means nothing was thrown: tests that expect success compare number() to 0, and
    // tests that expect a refusal fail on it.
    return AppError(0, QString());
}

// Where the black square of a made course map lies, in parts of the page's width and height.
QRectF squareOnPage(const QImage& page)
{
    QRect box;
    // Converting to RGB32 lets each scan line be read as QRgb values, whatever format the drawn
    // page came in.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Only the left half is searched, so dark pixels in the right half of the page never widen
        // the box.
        for (int x = 0; x < rgb.width() / 2; ++x) {
            // A pixel counts as black when all three channels are below 60, which allows for
            // smoothed edges and JPEG-like noise.
            if (qRed(line[x]) < 60 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60)
                box |= QRect(x, y, 1, 1);
        }
        // The loop stops once a row below a third of the height has been searched. For a page 550
        // high, 550 / 3 = 183, so rows 0 to 184 are searched.
        if (y > rgb.height() / 3)
            break;
    }
    // Each side is divided by the page's own size, so pages drawn at different resolutions can be
    // compared. If no black pixel is found, the box stays empty and all four values are 0.
    return QRectF(double(box.x()) / page.width(), double(box.y()) / page.height(), double(box.width()) / page.width(),
                  double(box.height()) / page.height());
}

}

// Each slot opens PDFs through PdfDocument's static calls. It checks the pixels and sizes it gets
// back, or the AppError number and text it throws.
class TestPdfDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesAndSizes();
    void pageFitsTheBox_data();
    void pageFitsTheBox();
    void pageAtResolution();
    void thumbnailsOfEveryPage();
    void fullResolutionStaysBounded_data();
    void fullResolutionStaysBounded();
    void refusedDocuments_data();
    void refusedDocuments();
    void hostileDocuments_data();
    void hostileDocuments();
    void lockedDocument();
    void stopEndsTheReader();

private:
    // Holds the PDFs written once in initTestCase. The folder is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_maps;     // Letter, A4, A3 landscape
    QString m_letter;   // one Letter page
};

void TestPdfDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_maps = m_dir.filePath(QStringLiteral("maps.pdf"));
    m_letter = m_dir.filePath(QStringLiteral("letter.pdf"));
    QVERIFY(MadePdfs::writeCourseMaps(m_maps, {QPageSize(QPageSize::Letter), QPageSize(QPageSize::A4),
                                               QPageSize(QPageSize::A3)}));
    QVERIFY(MadePdfs::writeCourseMaps(m_letter, {QPageSize(QPageSize::Letter)}));
    // The page count is read with PdfPages, not with PdfDocument. The files the other slots use
    // are checked by something other than the code under test.
    QCOMPARE(PdfPages::pageCount(m_maps), 3);
}

void TestPdfDocument::pagesAndSizes()
{
    const PdfDocument::Pages pages = PdfDocument::pages(m_maps);
    QCOMPARE(pages.count(), 3);
    // Sizes are in points, 72 to the inch: Letter is 8.5 × 72 by 11 × 72. Allowing 1 point absorbs
    // A4's and A3's fractional sizes.
    const QList<QSizeF> expected{QSizeF(612, 792), QSizeF(595, 842), QSizeF(842, 1191)};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(qAbs(pages.sizes.at(i).width() - expected.at(i).width()) < 1
                     && qAbs(pages.sizes.at(i).height() - expected.at(i).height()) < 1,
                 qPrintable(QStringLiteral("page %1: %2 x %3").arg(i + 1).arg(pages.sizes.at(i).width()).arg(pages.sizes.at(i).height())));
    }
    QVERIFY(PdfDocument::isPdf(m_maps));
    // A picture is a picture, even with a PDF's header in its comment.
    const QString picture = m_dir.filePath(QStringLiteral("map.png"));
    QImageWriter writer(picture);
    // The header text goes into the PNG's text chunk. isPdf must judge by how the file starts, not
    // by finding that text anywhere in it.
    writer.setText(QStringLiteral("Comment"), QStringLiteral("%PDF-1.4"));
    QVERIFY(writer.write(QImage(40, 30, QImage::Format_RGB32)));
    QVERIFY(!PdfDocument::isPdf(picture));
}

void TestPdfDocument::pageFitsTheBox_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // Letter is 8.5 x 11 inches: the height limits a wide box, the width a tall one.
    QTest::newRow("Letter in a wide box") << 1 << QSize(1000, 550) << QSize(425, 550);
    // 425 wide limits the page: 425 × 792 / 612 = 550 high.
    QTest::newRow("Letter in a tall box") << 1 << QSize(425, 2000) << QSize(425, 550);
    // The square box's height limits the A3 page: 842 × 842 / 1191 = 595.3. The one-pixel
    // tolerance accepts 595 or 596.
    QTest::newRow("A3, page three") << 3 << QSize(842, 842) << QSize(596, 842);
}

void TestPdfDocument::pageFitsTheBox()
{
    QFETCH(int, page);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    const QImage image = PdfDocument::pageFitting(m_maps, page, box);
    QVERIFY2(qAbs(image.width() - expected.width()) <= 1 && qAbs(image.height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    // Rounding must never push the image past the box.
    QVERIFY(image.width() <= box.width() && image.height() <= box.height());
    // The page drawn whole and the right way up: the square where it was drawn, as poppler's own
    // tool draws it, and the page's marks telling it from the others.
    const QRectF square = squareOnPage(image);
    // The square's left edge lies a tenth of the way across, and it is a tenth wide. This fails if
    // the page was mirrored, turned or cropped.
    QVERIFY2(qAbs(square.x() - 0.1) < 0.01 && qAbs(square.width() - 0.1) < 0.01,
             qPrintable(QStringLiteral("square at %1, %2 wide").arg(square.x()).arg(square.width())));
    int marks = 0;
    // The row the marks cross, measured up from the bottom. For a 425 × 550 page it is 550 − 42 +
    // 5 = 513.
    const int markLine = image.height() - image.width() / 10 + image.width() / 80;
    bool inMark = false;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, markLine);
        const bool red = qRed(pixel) > 200 && qGreen(pixel) < 80;
        // Only the first red pixel of each run is counted, so a mark several pixels wide counts
        // once.
        marks += red && !inMark;
        inMark = red;
    }
    // The number of marks is the page's number, proving the page asked for was the one drawn.
    QCOMPARE(marks, page);
}

void TestPdfDocument::pageAtResolution()
{
    // The page at 600 dots to the inch, as its full-resolution copy keeps it.
    const QImage page = PdfDocument::pageAt(m_letter, 1, PdfDocument::FullResolutionDpi);
    // Letter at 600 dots to the inch: 8.5 × 600 = 5100 and 11 × 600 = 6600.
    QCOMPARE(page.size(), QSize(5100, 6600));
    // 600 dots to the inch is 600 / 0.0254 = 23622.05 dots to the metre, stored as a whole number.
    QCOMPARE(page.dotsPerMeterX(), 23622);
    const QImage reference = PdfPages::firstPage(m_letter, 150);
    QCOMPARE(reference.size(), QSize(1275, 1650));
    const QRectF square = squareOnPage(page);
    const QRectF expected = squareOnPage(reference);
    // 0.002 of the width is about 10 pixels at 5100 across. This allows for the reference being
    // drawn at a quarter of the resolution.
    QVERIFY2(qAbs(square.x() - expected.x()) < 0.002 && qAbs(square.y() - expected.y()) < 0.002
                 && qAbs(square.width() - expected.width()) < 0.002,
             qPrintable(QStringLiteral("square at %1, %2 (poppler's tool: %3, %4)")
                            .arg(square.x()).arg(square.y()).arg(expected.x()).arg(expected.y())));
}

void TestPdfDocument::thumbnailsOfEveryPage()
{
    QList<int> numbers;
    QList<QImage> thumbnails;
    // The callback is called once for each page, with its one-based number.
    PdfDocument::thumbnails(m_maps, QSize(120, 160), [&](int page, const QImage& thumbnail) {
        numbers << page;
        thumbnails << thumbnail;
    });
    QCOMPARE(numbers, QList<int>({1, 2, 3}));
    // Letter, A4 and A3 fitted to the box, each its own page.
    const QList<QSize> expected{QSize(120, 155), QSize(113, 160), QSize(113, 160)};
    for (int i = 0; i < 3; ++i) {
        const QSize size = thumbnails.at(i).size();
        QVERIFY2(qAbs(size.width() - expected.at(i).width()) <= 1 && qAbs(size.height() - expected.at(i).height()) <= 1,
                 qPrintable(QStringLiteral("page %1: %2 x %3").arg(i + 1).arg(size.width()).arg(size.height())));
    }
    // Each thumbnail must equal, pixel for pixel, the page drawn by pageFitting in the same box,
    // so both ways of drawing agree.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(thumbnails.at(i), PdfDocument::pageFitting(m_maps, i + 1, QSize(120, 160)));
}

void TestPdfDocument::fullResolutionStaysBounded_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<double>("expected"); // 0: less than 600, within the most pixels
    QTest::newRow("Letter") << QSizeF(612, 792) << 600.0;
    QTest::newRow("A3") << QSizeF(842, 1191) << 600.0;
    // A0 at 600 dpi would be about 19867 × 28083, some 558 million pixels, so its resolution must
    // be lowered.
    QTest::newRow("A0") << QSizeF(2384, 3370) << 0.0;
    QTest::newRow("200 inches square") << QSizeF(14400, 14400) << 0.0;
}

void TestPdfDocument::fullResolutionStaysBounded()
{
    QFETCH(QSizeF, points);
    QFETCH(double, expected);
    const double dpi = PdfDocument::fullResolutionDpi(points);
    if (expected > 0) {
        QCOMPARE(dpi, expected);
        return;
    }
    // A lowered resolution stays below 600 and never falls under 1.
    QVERIFY(dpi < 600 && dpi >= 1);
    // Pixels are counted as whole pixels per side, each side rounded up, the way a drawing of that
    // size would need them.
    const double pixels = std::ceil(points.width() * dpi / 72) * std::ceil(points.height() * dpi / 72);
    // The lowered resolution keeps within 100 million pixels but within 10% of that limit. For 200
    // inches square, that is about 10000 pixels per side, or 50 dpi.
    QVERIFY2(pixels <= 100e6 && pixels > 90e6, qPrintable(QString::number(pixels)));
}

void TestPdfDocument::refusedDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("page"); // 0: the document alone is asked for
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("message");

    QTest::newRow("no bytes") << QByteArray() << 0 << 0.0 << "not a PDF file, or it is damaged";
    QTest::newRow("text") << QByteArray("Judge: A. Example\nJumpers\n") << 0 << 0.0
                          << "not a PDF file, or it is damaged";
    QTest::newRow("no pages") << MadePdfs::handWritten({}) << 0 << 0.0 << "the document has no pages";
    // Ten times the 200 pages the message gives as the limit.
    QTest::newRow("2,000 pages") << MadePdfs::handWritten(QList<QSizeF>(2000, QSizeF(612, 792))) << 0 << 0.0
                                 << "the document has 2,000 pages; Kestrova opens documents of course maps of up "
                                    "to 200 pages";
    // 1e6 points is 1e6 / 72 = 13,888.9 inches, shown rounded in the message.
    QTest::newRow("page beyond PDF's largest")
        << MadePdfs::handWritten({QSizeF(612, 792), QSizeF(1e6, 1e6)}) << 0 << 0.0
        << "its page 2 is 13,889 by 13,889 inches, larger than a PDF page can be";
    // 200 inches at 600 dpi would be 120000 pixels a side. The page itself is allowed, but drawing
    // it at that resolution is refused.
    QTest::newRow("huge page at 600 dpi") << MadePdfs::handWritten({QSizeF(14400, 14400)}) << 1 << 600.0
                                          << "Page 1 is too large to draw at that size";
    QTest::newRow("page that is not there") << MadePdfs::handWritten({QSizeF(612, 792)}) << 2 << 72.0
                                            << "The document has no page 2";
    QByteArray letter;
    {
        QFile file(m_letter);
        QVERIFY(file.open(QIODevice::ReadOnly));
        letter = file.readAll();
    }
    // Only the message's start is fixed; what follows the colon is not compared.
    QTest::newRow("first bytes of a map") << letter.left(300) << 0 << 0.0 << "cannot be opened: ";
    QByteArray scrambled = letter;
    // Every third byte from the tenth on is changed. The file's start is kept, and the damage lies
    // past it.
    for (qsizetype i = 9; i < scrambled.size(); i += 3)
        scrambled[i] = char(scrambled.at(i) ^ 0x5a);
    QTest::newRow("scrambled map") << scrambled << 0 << 0.0 << "cannot be opened: ";
}

void TestPdfDocument::refusedDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, page);
    QFETCH(double, dpi);
    QFETCH(QString, message);
    // Every row writes to the same path, overwriting the previous row's file.
    const QString path = m_dir.filePath(QStringLiteral("refused.pdf"));
    QVERIFY(MadePdfs::writeFile(path, bytes));
    QElapsedTimer time;
    time.start();
    const AppError error = thrown([&] {
        // Page 0 asks only for the document's pages; any other number draws that page at the row's
        // dpi.
        if (page == 0)
            PdfDocument::pages(path);
        else
            PdfDocument::pageAt(path, page, dpi);
    });
    // Every refusal shares one error number; only the text tells the cases apart.
    QCOMPARE(error.number(), ImageError::InvalidPicture);
    QVERIFY2(error.description().contains(message), qPrintable(error.description()));
    // The message names the file as the platform writes paths.
    QVERIFY2(error.description().contains(QDir::toNativeSeparators(path)), qPrintable(error.description()));
    // Even damaged files must be refused within ten seconds.
    QVERIFY2(time.elapsed() < 10000, qPrintable(QString::number(time.elapsed())));
}

void TestPdfDocument::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("dpi"); // 0: the page is drawn to be shown, at a window's size
    QTest::addColumn<QString>("message"); // a pattern; empty: the page is drawn, as the file was mended

    // An alternation read as a regular expression, so either message passes.
    const QString harmful = QStringLiteral("the file is probably damaged or made to do harm|needed more memory than a "
                                           "page may take");
    QTest::newRow("page inflating to 400 MB of drawing") << MadePdfs::inflatingPage(400) << 0.0 << harmful;
    QTest::newRow("page tree looping to its root") << MadePdfs::loopingPageTree() << 0.0
                                                   << "its page 1 is damaged";
    // An empty message: the reader repairs this file and the page is drawn.
    QTest::newRow("table of objects preceded by itself") << MadePdfs::selfPrecedingTable() << 0.0 << "";
    QTest::newRow("object stream holding itself") << MadePdfs::selfHoldingObjectStream() << 0.0
                                                  << "the document has no pages";
    QTest::newRow("picture of 100,000 by 100,000 pixels") << MadePdfs::hugePicturePage() << 0.0 << harmful;
    QTest::newRow("picture of 100,000 by 100,000 pixels, at 600 dpi") << MadePdfs::hugePicturePage() << 600.0
                                                                      << harmful;
    QTest::newRow("100 million tiny paths") << MadePdfs::tinyPathsPage(100) << 0.0 << harmful;
}

// A small file made to keep the reader drawing, looping or swelling ends within the reader's
// limit of time with a message saying what is wrong with it.
void TestPdfDocument::hostileDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, dpi);
    QFETCH(QString, message);
    // Every hostile file is under 200,000 bytes, so what the reader suffers comes from what the
    // file says, not its size.
    QVERIFY2(bytes.size() < 200'000, qPrintable(QString::number(bytes.size())));
    const QString path = m_dir.filePath(QStringLiteral("hostile.pdf"));
    QVERIFY(MadePdfs::writeFile(path, bytes));
    QElapsedTimer time;
    time.start();
    QImage page;
    const AppError error = thrown([&] {
        // dpi 0 draws the page for showing, fitted to 900 × 700, and takes only its image.
        page = dpi > 0 ? PdfDocument::pageAt(path, 1, dpi) : PdfDocument::pageShown(path, 1, QSize(900, 700)).page;
    });
    // A handler waiting at the ring gives up on a page after about ten seconds; three more are
    // for ending the reader and hearing of it on a busy computer.
    const qint64 within = 13000;
    QVERIFY2(time.elapsed() < within, qPrintable(QStringLiteral("%1 ms: %2").arg(time.elapsed()).arg(error.description())));
    if (message.isEmpty()) {
        QVERIFY2(error.number() == 0, qPrintable(error.description()));
        // 700 high limits the page. For a Letter-shaped page, 700 × 612 / 792 = 540.9 gives 541
        // wide.
        QCOMPARE(page.size(), QSize(541, 700));
        return;
    }
    QCOMPARE(error.number(), ImageError::InvalidPicture);
    // The row's message is matched as a regular expression, not as plain text.
    QVERIFY2(error.description().contains(QRegularExpression(message)), qPrintable(error.description()));
    QVERIFY2(error.description().contains(QDir::toNativeSeparators(path)), qPrintable(error.description()));
}

void TestPdfDocument::lockedDocument()
{
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    // The password has a non-ASCII letter, so it must reach the reader intact.
    QVERIFY(MadePdfs::writeLocked(m_letter, locked, QStringLiteral("Sprünge")));
    // A locked file is still recognised as a PDF.
    QVERIFY(PdfDocument::isPdf(locked));

    // Without options there is no password, which gives PasswordNeeded rather than WrongPassword.
    AppError error = thrown([&] { PdfDocument::pages(locked); });
    QCOMPARE(error.number(), PdfDocument::PasswordNeeded);
    QVERIFY2(error.description().contains(QStringLiteral("is locked by a password")), qPrintable(error.description()));

    PdfDocument::Options wrong;
    // This differs from the right password only in ü written as u.
    wrong.password = QStringLiteral("Sprunge");
    error = thrown([&] { PdfDocument::pageFitting(locked, 1, QSize(200, 200), wrong); });
    QCOMPARE(error.number(), PdfDocument::WrongPassword);

    PdfDocument::Options right;
    right.password = QStringLiteral("Sprünge");
    // With the right password, both the page list and the drawing work.
    QCOMPARE(PdfDocument::pages(locked, right).count(), 1);
    const QImage page = PdfDocument::pageFitting(locked, 1, QSize(425, 550), right);
    QCOMPARE(page.size(), QSize(425, 550));
    QVERIFY(qAbs(squareOnPage(page).x() - 0.1) < 0.01);
}

void TestPdfDocument::stopEndsTheReader()
{
    QElapsedTimer time;
    time.start();
    PdfDocument::Options options;
    int asked = 0;
    // Returns true when first asked and false from the second time on, so the drawing is stopped
    // almost at once.
    options.keepGoing = [&] { return ++asked < 2; };
    const AppError error = thrown([&] { PdfDocument::pageAt(m_letter, 1, 600, options); });
    QCOMPARE(error.number(), PdfDocument::Stopped);
    // Stopping must end the reader well before a 600 dpi page could finish.
    QVERIFY(time.elapsed() < 5000);
}

QTEST_MAIN(TestPdfDocument)
#include "TestPdfDocument.moc"
