/*
 * Tests the picture layer: ImageFile loading, saving and frames, ImageProcess filters, ImageFormat
 * file types, PictureReader and the scratch file paths. Pictures are drawn in memory (courseMap,
 * cornerPicture) or built by support helpers. They are passed through edit(), which rebuilds the
 * process around a single filter, and are judged by size, single pixels, mean error, bytes on disk
 * and AppError number. The saving tests use fork, umask and RLIMIT_FSIZE to check the file mode
 * and that a failed or interrupted write leaves the old file and no stray entries. The loading
 * tests cover multi-frame TIFF and GIF, damaged input, trailing data, special files and a large
 * scan.
 */
#include "app/AppError.h"
#include "app/SharedState.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFormat.h"
#include "imaging/ImageProcess.h"
#include "imaging/PictureReader.h"
#include "imaging/ScratchImages.h"
#include "support/ForgedPictures.h"
#include "support/AnimatedGif.h"
#include "support/MultiPageTiff.h"
#include "support/NonRegularFiles.h"
#include "support/PictureBytes.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A course map as handlers scan or draw them: white page, black lines, coloured numbers, smooth
// edges (so more than 256 colours).
QImage courseMap(int width, int height)
{
    // RGB32 has no alpha channel, so the map is fully opaque; the transparency tests convert it to
    // ARGB32 when they need see-through pixels.
    QImage map(width, height, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient titleBar(0, 0, width, 0);
    titleBar.setColorAt(0, QColor(200, 220, 255));
    titleBar.setColorAt(1, QColor(255, 240, 200));
    // The gradient band along the top is height / 12 tall; its smooth shading is what pushes the
    // map past 256 colours.
    painter.fillRect(0, 0, width, height / 12, titleBar);
    // A fixed seed makes every call with the same size draw the same lines, arcs and numbers, so
    // results repeat from run to run.
    QRandomGenerator random(7);
    painter.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < 30; ++i)
        painter.drawLine(random.bounded(width), random.bounded(height), random.bounded(width), random.bounded(height));
    painter.setPen(QPen(QColor(0, 90, 200), 3));
    for (int i = 0; i < 6; ++i)
        painter.drawArc(random.bounded(width), random.bounded(height), width / 6, height / 8, 0, 180 * 16);
    QFont font;
    // The font grows with the height but is never below 8 pixels: a height of 40 gives 8, and a
    // height of 1000 gives 50.
    font.setPixelSize(qMax(8, height / 20));
    font.setBold(true);
    painter.setFont(font);
    const QColor numberColours[] = {Qt::red, QColor(0, 140, 0), Qt::blue, QColor(230, 120, 0), QColor(130, 0, 160)};
    for (int number = 1; number <= 20; ++number) {
        // number % 5 cycles through the five colours, so number 5 gets red, 1 gets green and so
        // on.
        painter.setPen(numberColours[number % 5]);
        // The x position stays below width - width / 10 and the y position starts at height / 10,
        // keeping most numbers off the right edge and the title band.
        painter.drawText(random.bounded(width - width / 10), height / 10 + random.bounded(height - height / 8),
                         QString::number(number));
    }
    return map;
}

// 3 x 2 with a colour of its own in every pixel, to follow pixels through turns and cuts.
constexpr QRgb red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, yellow = 0xFFFFFF00;
// Row 0 is red, teal, green and row 1 is blue, purple, yellow. The corners are therefore red,
// green, blue and yellow, and the middle column is teal over purple.
constexpr QRgb teal = 0xFF008080, purple = 0xFF800080;
QImage cornerPicture()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, red);
    picture.setPixel(1, 0, teal);
    picture.setPixel(2, 0, green);
    picture.setPixel(0, 1, blue);
    picture.setPixel(1, 1, purple);
    picture.setPixel(2, 1, yellow);
    return picture;
}

// Mean difference per colour channel (0 to 255); alpha is not compared.
double meanError(const QImage& first, const QImage& second)
{
    // Both pictures are converted to RGB32, which drops alpha, so a see-through pixel compares by
    // its hidden colour.
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    // Pictures of different sizes get the highest possible score, so any threshold a test sets
    // fails for them.
    if (a.size() != b.size())
        return 255;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            total += qAbs(qRed(rowA[x]) - qRed(rowB[x])) + qAbs(qGreen(rowA[x]) - qGreen(rowB[x]))
                + qAbs(qBlue(rowA[x]) - qBlue(rowB[x]));
    }
    // The sum covers three channels per pixel. If every red channel is off by 6 and the rest are
    // exact, the result is 6 / 3 = 2.
    return double(total) / (3.0 * a.width() * a.height());
}

// Takes the bytes by value, so the caller's copy is untouched. Each byte from from to from + count
// - 1 is XORed with the same non-zero constant, so every one of them changes.
QByteArray withBytesFlipped(QByteArray bytes, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY2 and QCOMPARE here fail the running test and return from this helper; the caller
    // carries on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file compares equal to
    // QByteArray().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList everyEntry(const QString& folder)
{
    // Hidden and system entries are included and sorted by name, so a leftover dot-named temporary
    // file shows up in the listing.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs what must fail and gives its AppError; a test failure when nothing is thrown.
AppError failureOf(const std::function<void()>& action)
{
    // Only AppError is caught; any other exception passes through to the test framework.
    try {
        action();
    } catch (const AppError& error) {
        return error;
    }
    // Number 0 and an empty description mean nothing was thrown. Tests that expect a failure then
    // fail their number comparison, and picturesTakeTheModeOfNewFiles compares against 0 to check
    // that the save succeeded.
    return AppError(0, QString());
}

// One edit the way the windows make it: filter 1 removed until none is left, the filter added,
// its properties set (by name or by position), the process applied.
std::optional<ImageFile> edit(ImageProcess& process, const ImageFile& image, const QString& filter,
                              const QVariantList& settings)
{
    // Filters are numbered from 1, so removing filter 1 until none are left empties the list;
    // processList shows that removing a position past the end throws.
    while (process.filterCount() > 0)
        process.removeFilter(1);
    process.addFilter(filter);
    // Settings come in key and value pairs. A string key sets the property by name and any other
    // key sets it by position; a trailing key with no value is ignored because i + 1 must stay
    // below the size.
    for (int i = 0; i + 1 < settings.size(); i += 2) {
        if (settings[i].typeId() == QMetaType::QString)
            process.filter(1).setProperty(settings[i].toString(), settings[i + 1]);
        else
            process.filter(1).setProperty(settings[i].toInt(), settings[i + 1]);
    }
    // An empty optional means apply refused, and process.lastError() then says why; filterSizes
    // relies on both.
    return process.apply(image);
}

std::optional<ImageFile> convert(const ImageFile& image, int fileTypeIndex)
{
    ImageProcess process;
    // Property 1 of the Convert filter is the target format id; for example, file type 2 gives
    // Bmp, according to formatsAreWrittenAndRecognisedByContent_data.
    return edit(process, image, QStringLiteral("Convert"), {1, ImageFormat::formatIdForFileType(fileTypeIndex)});
}

}

class TestImageComponent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterSizes_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantList>("settings");
        QTest::addColumn<QSize>("source");
        // The expected sizes round down after fitting whole limits. The limit 574.5 acts as 574,
        // and a 2480 x 3508 page gives 2480 * 574 / 3508 ≈ 405.8, so the width is 405.
        QTest::addColumn<QSize>("result"); // invalid: the process gives no result
        QTest::addColumn<QString>("why");  // for no result: what the reason names

        const QString scale = QStringLiteral("Scale"), crop = QStringLiteral("Crop"), turn = QStringLiteral("RotateFlip");
        const QString maxWidth = QStringLiteral("MaximumWidth"), maxHeight = QStringLiteral("MaximumHeight");
        const QVariantList loadLimits{maxWidth, 702.0, maxHeight, 574.5};
        const QString fits;
        QTest::newRow("Scale: landscape into 702 x 574.5")
            << scale << loadLimits << QSize(3000, 2000) << QSize(702, 468) << fits;
        QTest::newRow("Scale: portrait page into 702 x 574.5")
            << scale << loadLimits << QSize(2480, 3508) << QSize(405, 574) << fits;
        QTest::newRow("Scale: limits of divisor 8")
            << scale << QVariantList{maxWidth, 1755.0, maxHeight, 1436.25} << QSize(2480, 3508) << QSize(1015, 1436) << fits;
        QTest::newRow("Scale: a small picture is enlarged")
            << scale << loadLimits << QSize(100, 50) << QSize(702, 351) << fits;
        QTest::newRow("Scale: proportions not kept")
            << scale << (loadLimits + QVariantList{QStringLiteral("PreserveAspectRatio"), false}) << QSize(100, 50)
            << QSize(702, 574) << fits;
        QTest::newRow("Scale: to no width")
            << scale << QVariantList{maxWidth, 0, maxHeight, 574.5} << QSize(100, 50) << QSize() << maxWidth;
        // With no settings at all, the missing MaximumWidth is what the error names.
        QTest::newRow("Scale: limits never set") << scale << QVariantList{} << QSize(100, 50) << QSize() << maxWidth;
        QTest::newRow("Scale: a word for a limit")
            << scale << QVariantList{maxWidth, QStringLiteral("wide"), maxHeight, 50} << QSize(100, 50) << QSize()
            << QStringLiteral("\"wide\"");
        QTest::newRow("Crop: margins by position")
            << crop << QVariantList{1, 10, 2, 20, 3, 30, 4, 40} << QSize(300, 200) << QSize(260, 140) << fits;
        QTest::newRow("Crop: margins by name")
            << crop << QVariantList{QStringLiteral("Left"), 10, QStringLiteral("Bottom"), 40} << QSize(300, 200)
            << QSize(290, 160) << fits;
        QTest::newRow("Crop: one pixel left")
            << crop << QVariantList{1, 150, 2, 0, 3, 149, 4, 199} << QSize(300, 200) << QSize(1, 1) << fits;
        QTest::newRow("Crop: margins leaving nothing")
            << crop << QVariantList{1, 150, 3, 150} << QSize(300, 200) << QSize() << QStringLiteral("leave nothing");
        QTest::newRow("Crop: a negative margin")
            << crop << QVariantList{1, -5} << QSize(300, 200) << QSize() << QStringLiteral("negative");
        // A quarter turn swaps width and height.
        QTest::newRow("RotateFlip: 90") << turn << QVariantList{1, 90} << QSize(300, 200) << QSize(200, 300) << fits;
        QTest::newRow("RotateFlip: 180") << turn << QVariantList{1, 180} << QSize(300, 200) << QSize(300, 200) << fits;
        QTest::newRow("RotateFlip: 270 flipped")
            << turn << QVariantList{1, 270, 2, true} << QSize(300, 200) << QSize(200, 300) << fits;
        QTest::newRow("RotateFlip: 0, both flips")
            << turn << QVariantList{1, 0, 2, true, 3, true} << QSize(300, 200) << QSize(300, 200) << fits;
        QTest::newRow("RotateFlip: 45")
            << turn << QVariantList{1, 45} << QSize(300, 200) << QSize() << QStringLiteral("RotationAngle");
    }
    void filterSizes()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantList, settings);
        QFETCH(QSize, source);
        QFETCH(QSize, result);
        QFETCH(QString, why);

        // The source is a single PNG frame of the row's size.
        const ImageFile image = ImageFile::fromFrames({courseMap(source.width(), source.height())}, ImageFormat::Png);
        ImageProcess process;
        const std::optional<ImageFile> edited = edit(process, image, filter, settings);
        QCOMPARE(edited.has_value(), result.isValid());
        if (edited) {
            QCOMPARE(QSize(edited->width(), edited->height()), result);
            QCOMPARE(edited->picture().size(), result);
            // A successful apply leaves lastError empty.
            QVERIFY(process.lastError().isEmpty());
        } else {
            QVERIFY2(process.lastError().contains(why), qPrintable(process.lastError()));
        }
        // apply works on a copy, so the input ImageFile keeps its own size.
        QCOMPARE(QSize(image.width(), image.height()), source); // the picture edited stays as it was
    }

    void filtersMovePixels_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantList>("settings");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVector<QRgb>>("corners"); // top-left, top-right, bottom-left, bottom-right

        const QString turn = QStringLiteral("RotateFlip"), crop = QStringLiteral("Crop");
        using Corners = QVector<QRgb>;
        QTest::newRow("0") << turn << QVariantList{1, 0} << QSize(3, 2) << Corners{red, green, blue, yellow};
        // Turning clockwise makes the old left column, read bottom to top, the new top row: blue
        // then red.
        QTest::newRow("90 turns clockwise") << turn << QVariantList{1, 90} << QSize(2, 3) << Corners{blue, red, yellow, green};
        QTest::newRow("180") << turn << QVariantList{1, 180} << QSize(3, 2) << Corners{yellow, blue, green, red};
        QTest::newRow("270") << turn << QVariantList{1, 270} << QSize(2, 3) << Corners{green, yellow, red, blue};
        // Position 2 flips horizontally and position 3 flips vertically.
        QTest::newRow("flip horizontally") << turn << QVariantList{1, 0, 2, true} << QSize(3, 2)
                                           << Corners{green, red, yellow, blue};
        QTest::newRow("flip vertically") << turn << QVariantList{1, 0, 3, true} << QSize(3, 2)
                                         << Corners{blue, yellow, red, green};
        QTest::newRow("90 then flip horizontally") << turn << QVariantList{1, 90, 2, true} << QSize(2, 3)
                                                   << Corners{red, blue, green, yellow};
        QTest::newRow("90 then both flips") << turn << QVariantList{1, 90, 2, true, 3, true} << QSize(2, 3)
                                            << Corners{green, yellow, red, blue};
        QTest::newRow("crop to the middle column") << crop << QVariantList{1, 1, 2, 0, 3, 1, 4, 0} << QSize(1, 2)
                                                   << Corners{teal, teal, purple, purple};
        QTest::newRow("crop to the bottom-right pixel") << crop << QVariantList{1, 2, 2, 1} << QSize(1, 1)
                                                        << Corners{yellow, yellow, yellow, yellow};
    }
    void filtersMovePixels()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantList, settings);
        QFETCH(QSize, size);
        QFETCH(QVector<QRgb>, corners);

        ImageProcess process;
        const std::optional<ImageFile> edited =
            edit(process, ImageFile::fromFrames({cornerPicture()}, ImageFormat::Png), filter, settings);
        // The optional converts to bool; on failure, the message shows the process's reason.
        QVERIFY2(edited, qPrintable(process.lastError()));
        const QImage picture = edited->picture();
        QCOMPARE(picture.size(), size);
        // right and bottom are the last column and row of the result, so a 1 x 1 picture checks
        // the same pixel four times.
        const int right = size.width() - 1, bottom = size.height() - 1;
        QCOMPARE(picture.pixel(0, 0), corners[0]);
        QCOMPARE(picture.pixel(right, 0), corners[1]);
        QCOMPARE(picture.pixel(0, bottom), corners[2]);
        QCOMPARE(picture.pixel(right, bottom), corners[3]);
    }

    void processList()
    {
        ImageProcess process;
        // An unknown filter name throws, names the filter, and adds nothing to the list.
        const AppError unknown = failureOf([&] { process.addFilter(QStringLiteral("Sharpen")); });
        QVERIFY2(unknown.description().contains(QStringLiteral("Sharpen")), qPrintable(unknown.description()));
        QCOMPARE(process.filterCount(), 0);

        ImageFilter& crop = process.addFilter(QStringLiteral("Crop"));
        QCOMPARE(crop.propertyName(3), QStringLiteral("Right"));
        crop.setProperty(3, 2);
        QCOMPARE(crop.property(QStringLiteral("Right")).toInt(), 2);
        // A position past the filter's properties, an unknown property name and removing a filter
        // position that does not exist all throw number 5.
        QCOMPARE(failureOf([&] { crop.setProperty(5, 1); }).number(), 5L);
        QCOMPARE(failureOf([&] { crop.setProperty(QStringLiteral("Width"), 1); }).number(), 5L);
        QCOMPARE(failureOf([&] { process.removeFilter(2); }).number(), 5L);

        // Filters run in the order they were added: the left column, then turned.
        process.addFilter(QStringLiteral("RotateFlip")).setProperty(QStringLiteral("RotationAngle"), 90);
        const std::optional<ImageFile> both = process.apply(ImageFile::fromFrames({cornerPicture()}, ImageFormat::Png));
        QVERIFY2(both, qPrintable(process.lastError()));
        QCOMPARE(both->picture().size(), QSize(2, 1));
        QCOMPARE(both->picture().pixel(0, 0), blue);
        QCOMPARE(both->picture().pixel(1, 0), red);
    }

    void formatsAreWrittenAndRecognisedByContent_data()
    {
        QTest::addColumn<int>("fileTypeIndex");
        QTest::addColumn<QString>("formatId");
        QTest::addColumn<QByteArrayList>("signatures");
        QTest::addColumn<double>("largestError");

        // The two signatures are the TIFF header's byte-order forms, and either is accepted.
        const QByteArrayList tiff{QByteArray("II*\0", 4), QByteArray("MM\0*", 4)};
        // largestError is the mean error allowed after a round trip: JPEG may lose up to 4, GIF up
        // to 1 from its palette, and the others must come back exact.
        QTest::newRow("1 JPEG") << 1 << ImageFormat::Jpeg << QByteArrayList{QByteArray("\xFF\xD8\xFF")} << 4.0;
        QTest::newRow("2 BMP") << 2 << ImageFormat::Bmp << QByteArrayList{QByteArray("BM")} << 0.0;
        QTest::newRow("3 GIF") << 3 << ImageFormat::Gif << QByteArrayList{QByteArray("GIF8")} << 1.0;
        QTest::newRow("4 PNG") << 4 << ImageFormat::Png << QByteArrayList{QByteArray("\x89PNG")} << 0.0;
        QTest::newRow("5 TIFF") << 5 << ImageFormat::Tiff << tiff << 0.0;
        // File types 0 and 6 fall outside 1 to 5 and map to TIFF.
        QTest::newRow("0 is TIFF too") << 0 << ImageFormat::Tiff << tiff << 0.0;
        QTest::newRow("6 is TIFF too") << 6 << ImageFormat::Tiff << tiff << 0.0;
    }
    void formatsAreWrittenAndRecognisedByContent()
    {
        QFETCH(int, fileTypeIndex);
        QFETCH(QString, formatId);
        QFETCH(QByteArrayList, signatures);
        QFETCH(double, largestError);

        QCOMPARE(ImageFormat::formatIdForFileType(fileTypeIndex), formatId);
        const QImage source = courseMap(240, 160);
        const std::optional<ImageFile> converted = convert(ImageFile::fromFrames({source}, ImageFormat::Png), fileTypeIndex);
        QVERIFY(converted);
        QCOMPARE(converted->formatId(), formatId);

        QTemporaryDir dir;
        // The file is named .jpg whatever its format, so both the signature check and loadFile
        // must go by content.
        const QString path = dir.filePath(QStringLiteral("course.jpg")); // the name says nothing
        converted->saveFile(path);
        const QByteArray bytes = readFile(path);
        // On failure, the first 8 bytes are printed in hex.
        QVERIFY2(std::any_of(signatures.begin(), signatures.end(), [&](const QByteArray& s) { return bytes.startsWith(s); }),
                 bytes.left(8).toHex().constData());

        ImageFile loaded;
        loaded.loadFile(path);
        QCOMPARE(loaded.formatId(), formatId);
        QCOMPARE(QSize(loaded.width(), loaded.height()), source.size());
        // A picture converted from one frame loads back as one frame.
        QCOMPARE(loaded.frameCount(), 1);
        const double error = meanError(loaded.picture(), source);
        QVERIFY2(error <= largestError, qPrintable(QString::number(error)));
    }

    void saveRefusesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.png"));
        writeFile(path, "precious course notes");
        const ImageFile image = ImageFile::fromFrames({courseMap(60, 40)}, ImageFormat::Png);

        // saveFile refuses to overwrite an existing file, throws number 58 and names the file.
        const AppError error = failureOf([&] { image.saveFile(path); });
        QCOMPARE(error.number(), 58L);
        QVERIFY2(error.description().contains(QStringLiteral("course.png")), qPrintable(error.description()));
        QCOMPARE(readFile(path), QByteArray("precious course notes"));
        // The refusal also leaves no second entry in the folder.
        QCOMPARE(everyEntry(dir.path()), QStringList{QStringLiteral("course.png")});

        // The way a file is replaced: deleted first, then saved.
        deleteBeforeSaving(path);
        image.saveFile(path);
        QVERIFY(readFile(path).startsWith("\x89PNG"));
        QCOMPARE(everyEntry(dir.path()), QStringList{QStringLiteral("course.png")});
    }

    // A picture file gets the mode any new file gets, so that others may read it where the
    // umask allows (a shared folder, a backup program); a replaced file keeps its own.
    void picturesTakeTheModeOfNewFiles_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("oldMode"); // 0: no file there yet
        QTest::addColumn<int>("mode");
        // The mode is 0666 masked by the umask: 0666 & ~022 = 0644, 0666 & ~002 = 0664 and 0666 &
        // ~077 = 0600.
        QTest::newRow("new file, umask 022") << false << 022 << 0 << 0644;
        QTest::newRow("new file, umask 002") << false << 002 << 0 << 0664;
        QTest::newRow("new file, umask 077") << false << 077 << 0 << 0600;
        // replaceFile with no file present acts like a new save and takes the umask mode.
        QTest::newRow("replacing where none was, umask 022") << true << 022 << 0 << 0644;
        QTest::newRow("replacing keeps the old mode") << true << 022 << 0640 << 0640;
    }
    void picturesTakeTheModeOfNewFiles()
    {
        QFETCH(bool, replacing);
        QFETCH(int, umask);
        QFETCH(int, oldMode);
        QFETCH(int, mode);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.png"));
        // An oldMode of 0 means no earlier file is written, so the save starts from an empty
        // folder.
        if (oldMode != 0) {
            writeFile(path, "last week's picture");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
        }
        const ImageFile image = ImageFile::fromFrames({courseMap(60, 40)}, ImageFormat::Png);
        // The umask belongs to the whole process, so it is set just around the save and restored
        // on the next line before any check can fail.
        const mode_t oldUmask = ::umask(mode_t(umask));
        // Depending on the row, the same image is either replaced or saved as new.
        const AppError error = failureOf([&] { replacing ? image.replaceFile(path) : image.saveFile(path); });
        ::umask(oldUmask);

        // Number 0 from failureOf means the save threw nothing.
        QCOMPARE(error.number(), 0L);
        struct stat written {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &written), 0);
        // Only the permission bits are compared, so the file type bits in st_mode do not matter.
        QCOMPARE(int(written.st_mode & 0777), mode);
        QVERIFY(readFile(path).startsWith("\x89PNG"));
    }

    // A process killed while writing leaves nothing beside the file; a temporary file that a kill
    // at the last moment could leave is removed when the file is next written, and nothing else.
    void nothingIsLeftBesideAReplacedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.bmp"));
        writeFile(path, "the course picture saved last week");
        const std::optional<ImageFile> bmp = convert(ImageFile::fromFrames({courseMap(400, 300)}, ImageFormat::Png), 2);
        QVERIFY(bmp);

        // Killed by the file size limit after 64 KB of the 360 KB.
        const pid_t child = ::fork();
        if (child == 0) {
            // Both the soft and hard limits are set, so the child cannot raise them again.
            const rlimit small{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &small);
            // With the default action for SIGXFSZ, the first write past the limit kills the child
            // instead of returning an error, as a real kill in the middle of writing would.
            std::signal(SIGXFSZ, SIG_DFL);
            try {
                bmp->replaceFile(path);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        // The old bytes are still in place, so the replace never touched the file itself before
        // the kill.
        QCOMPARE(readFile(path), QByteArray("the course picture saved last week"));
        QCOMPARE(everyEntry(dir.path()), QStringList{QStringLiteral("course.bmp")});

        // The first two names have the file's hidden temporary form, a dot, the file name, the
        // temporary tag and six characters, and count as leftovers. The last three differ in
        // suffix, leading dot or file name and must be kept.
        const QStringList ours{QStringLiteral(".course.bmp.kestrova-Ab12Cd"), QStringLiteral(".course.bmp.kestrova-zzzzzz")};
        const QStringList notOurs{QStringLiteral(".course.bmp.kestrova-notes.txt"), QStringLiteral("course.bmp.backup"),
                                  QStringLiteral(".other.bmp.kestrova-Ab12Cd")};
        for (const QString& name : ours + notOurs)
            writeFile(dir.filePath(name), "left over");
        // The next replace writes the new file and removes both leftovers, and nothing else.
        bmp->replaceFile(path);
        QVERIFY(readFile(path).startsWith("BM"));
        QStringList left = notOurs + QStringList{QStringLiteral("course.bmp")};
        // The expected list is sorted to match everyEntry's order by name.
        left.sort();
        QCOMPARE(everyEntry(dir.path()), left);
    }

    void replacingKeepsTheOldFileUntilTheNewIsWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.bmp"));
        writeFile(path, "the course picture saved last week");
        const std::optional<ImageFile> bmp = convert(ImageFile::fromFrames({courseMap(400, 300)}, ImageFormat::Png), 2);
        QVERIFY(bmp);

        // The disk fills up half-way: the old file stays as it was, and nothing is left beside it.
        rlimit oldLimit{};
        // The current limits are saved so the hard limit can be kept and everything restored
        // afterwards.
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error in this process instead
        // of killing the test run.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{64 * 1024, oldLimit.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const AppError error = failureOf([&] { bmp->replaceFile(path); });
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldSignal);
        // A write stopped by the limit throws number 61.
        QCOMPARE(error.number(), 61L);
        QCOMPARE(readFile(path), QByteArray("the course picture saved last week"));
        QCOMPARE(everyEntry(dir.path()), QStringList{QStringLiteral("course.bmp")});

        // Without the limit the same replace succeeds, which shows that the earlier failure left
        // nothing that blocks a later write.
        bmp->replaceFile(path);
        QVERIFY(readFile(path).startsWith("BM"));
        QCOMPARE(everyEntry(dir.path()), QStringList{QStringLiteral("course.bmp")});
    }

    void failedSaveLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("diskFillsUp");
        QTest::addColumn<long>("number");
        // A folder that does not exist and a regular file standing where the folder should be both
        // throw number 76; a write stopped half-way throws 61.
        QTest::newRow("missing folder") << QStringLiteral("missing/course.bmp") << false << 76L;
        QTest::newRow("folder is a file") << QStringLiteral("notes.txt/course.bmp") << false << 76L;
        QTest::newRow("disk full half-way") << QStringLiteral("course.bmp") << true << 61L;
    }
    void failedSaveLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, diskFillsUp);
        QFETCH(long, number);

        QTemporaryDir dir;
        // notes.txt exists in every row: the second row needs it as the file in the folder's
        // place, and every row takes it into the before listing.
        writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a folder");
        const QStringList before = everyEntry(dir.path());
        const std::optional<ImageFile> bmp = convert(ImageFile::fromFrames({courseMap(400, 300)}, ImageFormat::Png), 2);
        QVERIFY(bmp);
        const QString path = dir.filePath(target);

        // A file size limit stands for a full disk: writing stops after 64 KB of the 360 KB.
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        // The signal disposition is changed only when the disk is to fill up. In the other rows,
        // oldSignal holds SIG_DFL and is never used.
        const auto oldSignal = diskFillsUp ? std::signal(SIGXFSZ, SIG_IGN) : SIG_DFL;
        if (diskFillsUp) {
            const rlimit small{64 * 1024, oldLimit.rlim_max};
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const AppError error = failureOf([&] { bmp->saveFile(path); });
        if (diskFillsUp) {
            setrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, oldSignal);
        }

        QCOMPARE(error.number(), number);
        QVERIFY2(error.description().contains(QStringLiteral("course.bmp")), qPrintable(error.description()));
        // Even a save stopped half-way leaves no file at the target name.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(everyEntry(dir.path()), before); // no temporary file left behind either
    }

    void multiPageTiffIsReadFrameByFrame_data()
    {
        QTest::addColumn<bool>("bigEndian");
        // An empty chainEnd keeps the last page's link as multiPageTiff wrote it.
        QTest::addColumn<QString>("chainEnd"); // where the last page's link to a next one leads
        QTest::newRow("Intel byte order") << false << QString();
        QTest::newRow("Motorola byte order") << true << QString();
        QTest::newRow("last page links back to the first") << false << QStringLiteral("first page");
        QTest::newRow("last page links beyond the file") << true << QStringLiteral("beyond the file");
    }
    void multiPageTiffIsReadFrameByFrame()
    {
        QFETCH(bool, bigEndian);
        QFETCH(QString, chainEnd);
        QImage page1(40, 30, QImage::Format_RGB32), page2(50, 20, QImage::Format_RGB32), page3(10, 60, QImage::Format_RGB32);
        page1.fill(red), page2.fill(green), page3.fill(blue);
        QByteArray tiff = multiPageTiff({page1, page2, page3}, bigEndian);
        if (!chainEnd.isEmpty()) {
            // Bytes 4 to 7 of a TIFF header hold the offset of the first directory, in the file's
            // byte order, so copying them makes a link back to the first page.
            const QByteArray firstPage = tiff.mid(4, 4);
            const QByteArray beyond = bigEndian ? QByteArray("\x7F\0\0\0", 4) : QByteArray("\0\0\0\x7F", 4);
            // The last four bytes are taken to be the last page's next-directory link and are
            // replaced by either the first page's offset or an offset past the end of the file.
            tiff.replace(tiff.size() - 4, 4, chainEnd == QLatin1String("first page") ? firstPage : beyond);
        }
        QTemporaryDir dir;
        // The TIFF is named .jpg, so the format must come from its content.
        const QString path = dir.filePath(QStringLiteral("SaveImage.jpg"));
        writeFile(path, tiff);

        ImageFile scan;
        scan.loadFile(path);
        QCOMPARE(scan.formatId(), ImageFormat::Tiff);
        // Every row gives three frames: a link back to the first page adds no frame, and a link
        // beyond the file loses none.
        QCOMPARE(scan.frameCount(), 3);
        // A link beyond the file leads to a page that cannot be read; one back to the first adds none.
        QCOMPARE(scan.missingFramesMessage().isEmpty(), chainEnd != QLatin1String("beyond the file"));
        // Frames are numbered from 1, and loading makes the first frame active; width and height
        // are those of the active frame.
        QCOMPARE(scan.activeFrame(), 1);
        QCOMPARE(QSize(scan.width(), scan.height()), QSize(40, 30));
        scan.setActiveFrame(2);
        QCOMPARE(QSize(scan.width(), scan.height()), QSize(50, 20));
        QCOMPARE(scan.picture().size(), QSize(50, 20));
        QCOMPARE(scan.picture().pixel(25, 10), green);
        scan.setActiveFrame(3);
        QCOMPARE(scan.picture().pixel(5, 30), blue);
        // Frame 4 of three and frame 0 both throw number 5, and the active frame stays 3.
        QCOMPARE(failureOf([&] { scan.setActiveFrame(4); }).number(), 5L);
        QCOMPARE(failureOf([&] { scan.setActiveFrame(0); }).number(), 5L);
        QCOMPARE(scan.activeFrame(), 3);

        // Scaling gives the active frame alone, which is all the windows keep.
        ImageProcess process;
        // Frame 3 is active, so only its 10 x 60 picture is scaled: 20 high and 10 * 20 / 60 ≈
        // 3.3, giving a width of 3.
        std::optional<ImageFile> scaled = edit(process, scan, QStringLiteral("Scale"),
                                               {QStringLiteral("MaximumWidth"), 20, QStringLiteral("MaximumHeight"), 20});
        QVERIFY2(scaled, qPrintable(process.lastError()));
        QCOMPARE(scaled->frameCount(), 1);
        QCOMPARE(scaled->frameSize(1), QSize(3, 20));
        QCOMPARE(scaled->picture().pixel(1, 10), blue);

        // Turning edits every frame; the caller hands the active frame on when the counts match.
        std::optional<ImageFile> turned = edit(process, scan, QStringLiteral("RotateFlip"), {1, 90});
        QVERIFY2(turned, qPrintable(process.lastError()));
        QCOMPARE(turned->frameCount(), 3);
        QCOMPARE(turned->frameSize(2), QSize(20, 50));
        QCOMPARE(turned->framePicture(2).pixel(10, 4), green);

        // Converting keeps the active frame only; saving what was loaded copies every page.
        const std::optional<ImageFile> png = convert(scan, 4);
        QVERIFY(png);
        QCOMPARE(png->frameCount(), 1);
        QCOMPARE(png->picture().size(), QSize(10, 60));
        scan.saveFile(dir.filePath(QStringLiteral("copy.tif")));
        // Saving an unedited loaded TIFF writes exactly the bytes that were loaded.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("copy.tif"))), readFile(path));
    }

    void animatedGifIsReadFrameByFrame()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SaveImage.jpg"));
        // Five 30 x 20 frames, with a colour index for each frame.
        writeFile(path, animatedGif(5, 30, 20, {0, 1, 2, 3, 1})); // red, green, blue, white, green

        ImageFile animation;
        animation.loadFile(path);
        QCOMPARE(animation.formatId(), ImageFormat::Gif);
        QCOMPARE(animation.frameCount(), 5);
        const QRgb expected[] = {red, green, blue, 0xFFFFFFFF, green};
        for (int frame = 1; frame <= 5; ++frame) {
            QCOMPARE(animation.frameSize(frame), QSize(30, 20));
            QCOMPARE(animation.framePicture(frame).pixel(15, 10), expected[frame - 1]);
        }

        // Frame 3 is the blue one. Scaling 30 x 20 into 60 x 60 doubles it to 60 x 40, keeping
        // that frame only.
        animation.setActiveFrame(3);
        ImageProcess process;
        std::optional<ImageFile> scaled = edit(process, animation, QStringLiteral("Scale"),
                                               {QStringLiteral("MaximumWidth"), 60, QStringLiteral("MaximumHeight"), 60});
        QVERIFY2(scaled, qPrintable(process.lastError()));
        QCOMPARE(scaled->frameCount(), 1);
        QCOMPARE(scaled->picture().size(), QSize(60, 40));
        QCOMPARE(scaled->picture().pixel(30, 20), blue);
    }

    void transparency_data()
    {
        QTest::addColumn<int>("fileTypeIndex");
        // JPEG and BMP lay the picture onto white; GIF, PNG and TIFF keep alpha 0.
        QTest::addColumn<bool>("keepsTransparency");
        QTest::newRow("JPEG lays it onto white") << 1 << false;
        QTest::newRow("BMP lays it onto white") << 2 << false;
        QTest::newRow("GIF keeps it") << 3 << true;
        QTest::newRow("PNG keeps it") << 4 << true;
        QTest::newRow("TIFF keeps it") << 5 << true;
    }
    void transparency()
    {
        QFETCH(int, fileTypeIndex);
        QFETCH(bool, keepsTransparency);

        // A red square on a transparent ground whose hidden colour is black, as usual.
        QImage picture(40, 40, QImage::Format_ARGB32);
        // Qt::transparent fills every pixel with black at alpha 0.
        picture.fill(Qt::transparent);
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                picture.setPixel(x, y, red);
        const std::optional<ImageFile> converted = convert(ImageFile::fromFrames({picture}, ImageFormat::Png), fileTypeIndex);
        QVERIFY(converted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.jpg"));
        converted->saveFile(path);
        ImageFile loaded;
        loaded.loadFile(path);
        const QImage back = loaded.picture().convertToFormat(QImage::Format_ARGB32);

        // Pixel (2, 2) lies outside the red square, so it shows what became of the transparent
        // ground.
        const QRgb ground = back.pixel(2, 2);
        if (keepsTransparency) {
            QCOMPARE(qAlpha(ground), 0);
        } else {
            QCOMPARE(qAlpha(ground), 255);
            // A floor of 245 leaves room for JPEG's loss around white.
            QVERIFY2(qRed(ground) >= 245 && qGreen(ground) >= 245 && qBlue(ground) >= 245,
                     qPrintable(QString::number(ground, 16)));
        }
        const QRgb square = back.pixel(20, 20);
        // The square must stay opaque and close to pure red in every format.
        QVERIFY2(qAlpha(square) == 255 && qRed(square) >= 230 && qGreen(square) <= 30 && qBlue(square) <= 30,
                 qPrintable(QString::number(square, 16)));
    }

    void gifKeepsTheFewTransparentPixelsOfALargePicture()
    {
        // A large map whose only see-through pixels are a short stretch of one row near the top:
        // they stay see-through, and the rest keeps its colours.
        QImage picture = courseMap(700, 1000).convertToFormat(QImage::Format_ARGB32);
        // Only row 1, columns 100 to 139, are made see-through; the rest of the map stays opaque.
        for (int x = 100; x < 140; ++x)
            picture.setPixel(x, 1, qRgba(0, 0, 0, 0));
        const std::optional<ImageFile> gif = convert(ImageFile::fromFrames({picture}, ImageFormat::Png), 3);
        QVERIFY(gif);
        const QImage back = gif->picture().convertToFormat(QImage::Format_ARGB32);
        for (int x = 100; x < 140; ++x)
            QCOMPARE(qAlpha(back.pixel(x, 1)), 0);
        // The opaque pixels just left of and just below the stretch must stay opaque.
        QCOMPARE(qAlpha(back.pixel(99, 1)), 255);
        QCOMPARE(qAlpha(back.pixel(120, 2)), 255);
        // The comparison starts at row 2, leaving out the rows that hold the cleared pixels, so
        // their hidden colour does not count.
        const QRect below(0, 2, picture.width(), picture.height() - 2);
        const double error = meanError(back.copy(below), picture.copy(below));
        QVERIFY2(error < 0.5, qPrintable(QString::number(error)));
    }

    void gifColoursStayCloseToTheSource()
    {
        const QImage source = courseMap(700, 1000);
        QSet<QRgb> colours;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                colours.insert(source.pixel(x, y));
        // More than 256 distinct colours means the GIF palette must leave some out, so the test
        // really measures quantising.
        QVERIFY2(colours.size() > 256, "the map must need quantizing");

        const std::optional<ImageFile> gif = convert(ImageFile::fromFrames({source}, ImageFormat::Png), 3);
        QVERIFY(gif);
        const QImage back = gif->picture();
        QCOMPARE(back.size(), source.size());
        const double error = meanError(back, source);
        // Qt's own reduction to 256 colours is off by about 2 on this map.
        QVERIFY2(error < 0.5, qPrintable(QString::number(error)));
    }

    void gifDithersSmoothShading()
    {
        // A shaded title bar has more colours than a GIF; undithered it shows bands, which
        // survive averaging over small blocks (an error of about 1.3 here, against 0.3).
        QImage shading(512, 128, QImage::Format_RGB32);
        for (int y = 0; y < shading.height(); ++y)
            for (int x = 0; x < shading.width(); ++x)
                shading.setPixel(x, y, qRgb(x / 2, 40 + y, 255 - x / 3));
        const std::optional<ImageFile> gif = convert(ImageFile::fromFrames({shading}, ImageFormat::Png), 3);
        QVERIFY(gif);
        auto blocks = [](const QImage& image) {
            // Shrinking by 8 each way with smooth scaling averages 8 x 8 blocks. Dither noise
            // averages out there, but bands do not.
            return image.convertToFormat(QImage::Format_RGB32)
                .scaled(image.width() / 8, image.height() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        const double error = meanError(blocks(gif->picture()), blocks(shading));
        QVERIFY2(error < 0.6, qPrintable(QString::number(error)));
    }

    void gifBandsMeetWithoutASeam()
    {
        // The picture is mapped and dithered in two bands, the top half and the bottom half. Where
        // they meet, shading shows no line: the 8 x 8 blocks across the seam are as close to the
        // source as those elsewhere, and both halves keep the colours of the one palette.
        QImage shading(512, 300, QImage::Format_RGB32);
        for (int y = 0; y < shading.height(); ++y)
            for (int x = 0; x < shading.width(); ++x)
                shading.setPixel(x, y, qRgb(x / 2, 20 + y * 2 / 3, 255 - x / 3));
        const std::optional<ImageFile> gif = convert(ImageFile::fromFrames({shading}, ImageFormat::Png), 3);
        QVERIFY(gif);
        const QImage back = gif->picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back.size(), shading.size());

        // With 300 rows the seam is at row 150, so the block row from 146 to 153 straddles it.
        const int seam = shading.height() / 2;
        auto blockRowError = [&](int top) {
            // Each block row is 8 pixels high and shrunk to one pixel per 8 columns, averaging 8 x
            // 8 blocks along the row.
            auto blocks = [top](const QImage& image) {
                return image.copy(0, top, image.width(), 8)
                    .scaled(image.width() / 8, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            return meanError(blocks(back), blocks(shading));
        };
        const double acrossSeam = blockRowError(seam - 4);
        std::vector<double> elsewhere;
        // Starting at (146 % 8) = 2 and stepping by 8 keeps every other block row on the same grid
        // as the one across the seam. The last one starts at 290, since 290 + 8 = 298 fits in 300
        // rows.
        for (int top = (seam - 4) % 8; top + 8 <= shading.height(); top += 8)
            if (top != seam - 4)
                elsewhere.push_back(blockRowError(top));
        std::sort(elsewhere.begin(), elsewhere.end());
        // The middle element of the sorted errors is the median, so a few unusual rows do not set
        // the yardstick.
        const double usual = elsewhere[elsewhere.size() / 2]; // about 0.3
        QVERIFY2(acrossSeam <= 2 * usual,
                 qPrintable(QStringLiteral("%1 across the seam, %2 as a rule").arg(acrossSeam).arg(usual)));

        // Pixel by pixel, dithering is off by about 4 in either half; other colours would be off by tens.
        const QRect top(0, 0, shading.width(), seam), bottom(0, seam, shading.width(), shading.height() - seam);
        // Each half is compared with its own part of the source, so a half mapped to other colours
        // would stand out.
        const double topError = meanError(back.copy(top), shading.copy(top));
        const double bottomError = meanError(back.copy(bottom), shading.copy(bottom));
        QVERIFY2(topError < 6 && bottomError < 6, qPrintable(QStringLiteral("%1 %2").arg(topError).arg(bottomError)));
    }

    void gifOfVeryFewRows_data()
    {
        QTest::addColumn<QSize>("size");
        // One, two and three rows test how the picture is split into bands when it is too short to
        // give each band several rows.
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("one row") << QSize(7, 1);
        QTest::newRow("two rows") << QSize(3, 2);
        QTest::newRow("three rows") << QSize(2, 3);
    }
    void gifOfVeryFewRows()
    {
        // Few colours, so that every pixel comes back as it was, whichever band mapped it.
        QFETCH(QSize, size);
        const QRgb colours[] = {red, green, blue, yellow, teal, purple, 0xFFFFFFFF};
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, colours[(x + 3 * y) % 7]);
        const std::optional<ImageFile> gif = convert(ImageFile::fromFrames({picture}, ImageFormat::Png), 3);
        QVERIFY(gif);
        const QImage back = gif->picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back.size(), size);
        // Seven colours fit in a GIF palette, so every pixel must come back exactly.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(back.pixel(x, y), picture.pixel(x, y));
    }

    void gifKeepsTransparencyInEveryBand()
    {
        // See-through stripes down the whole height, a shaded ground between them: the stripes stay
        // see-through in the top band and the bottom one alike, and the ground keeps its colours.
        QImage picture(300, 200, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, x % 50 < 10 ? qRgba(0, 0, 0, 0) : qRgb(x * 255 / 300, 100 + y / 2, 200 - y / 2));
        const std::optional<ImageFile> gif = convert(ImageFile::fromFrames({picture}, ImageFormat::Png), 3);
        QVERIFY(gif);
        const QImage back = gif->picture().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(back.pixel(x, y)) != qAlpha(picture.pixel(x, y)))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 changed its transparency").arg(x).arg(y)));
        QImage ground = back;
        QImage sourceGround = picture;
        // The stripes are painted opaque black in both copies, so meanError compares only the
        // ground and ignores the hidden colour under the stripes.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); x += 50)
                for (int stripe = x; stripe < x + 10; ++stripe) {
                    ground.setPixel(stripe, y, 0xFF000000);
                    sourceGround.setPixel(stripe, y, 0xFF000000);
                }
        const double error = meanError(ground, sourceGround); // dithered: about 2 pixel by pixel
        QVERIFY2(error < 4, qPrintable(QString::number(error)));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");

        const QImage map = courseMap(300, 200);
        // encoded comes from the support helpers; the GIF is made through convert and saveFile
        // instead.
        const QByteArray jpeg = encoded(map, "jpeg");
        const QByteArray png = encoded(map, "png");
        const QByteArray bmp = encoded(map, "bmp");
        const QByteArray tiff = encoded(map, "tiff");
        const std::optional<ImageFile> gifImage = convert(ImageFile::fromFrames({map}, ImageFormat::Png), 3);
        QVERIFY(gifImage);
        QTemporaryDir dir;
        gifImage->saveFile(dir.filePath(QStringLiteral("map.gif")));
        const QByteArray gif = readFile(dir.filePath(QStringLiteral("map.gif")));
        const int huffmanCounts = jpeg.indexOf(QByteArray("\xFF\xC4", 2)) + 5;

        const QString damaged = QStringLiteral("is damaged or incomplete");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("is empty");
        QTest::newRow("text named .jpg") << QByteArray("Course notes: start at the tunnel.\n") << QStringLiteral("not a picture");
        // withClaimedSize changes only the size the header states; the message must quote that
        // size.
        QTest::newRow("forged 60000 x 60000 header") << withClaimedSize(jpeg, 60000, 60000) << QStringLiteral("60000 x 60000");
        QTest::newRow("damaged JPEG tables") << withBytesFlipped(jpeg, huffmanCounts, 16) << damaged;
        // Flipping 20 bytes from the middle of the PNG damages its data.
        QTest::newRow("damaged PNG") << withBytesFlipped(png, png.size() / 2, 20) << damaged;
        QTest::newRow("truncated JPEG") << jpeg.left(jpeg.size() / 2) << damaged;
        QTest::newRow("truncated PNG") << png.left(png.size() / 2) << damaged;
        // The truncated GIF is cut from bytes this program wrote, so the GIF case works without an
        // encoder of its own.
        QTest::newRow("truncated GIF") << gif.left(gif.size() / 2) << damaged;
        QTest::newRow("truncated BMP") << bmp.left(bmp.size() / 2) << damaged;
        QTest::newRow("truncated TIFF") << tiff.left(tiff.size() / 2) << damaged;
        // Headers that pass, and what follows them asks too much or says nothing of the size.
        QTest::newRow("progressive JPEG of 150 scans") << progressiveJpegOfScans(150) << QStringLiteral("150 passes");
        // The TIFF holds tags 259 and 262 but neither size tag.
        QTest::newRow("TIFF without width and height") << tiffOfTags({{259, 1}, {262, 2}})
                                                       << QStringLiteral("gives no width or height");
        QTest::newRow("TIFF of overlapping directories") << tiffOfOverlappingDirectories(2000, 2000)
                                                         << QStringLiteral("gives no width or height");
    }
    void badInputIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SaveImage.jpg"));
        writeFile(path, bytes);
        // The image already holds a 30 x 20 picture, so the test can see that a failed load leaves
        // it in place.
        ImageFile image = ImageFile::fromFrames({courseMap(30, 20)}, ImageFormat::Png);
        const AppError error = failureOf([&] { image.loadFile(path); });
        // Every refused input throws number 481, and its message names both the reason and the
        // file.
        QCOMPARE(error.number(), 481L);
        QVERIFY2(error.description().contains(says) && error.description().contains(QStringLiteral("SaveImage.jpg")),
                 qPrintable(error.description()));
        QCOMPARE(QSize(image.width(), image.height()), QSize(30, 20)); // the picture in hand stays
        // Loading never writes to the file it reads.
        QCOMPARE(readFile(path), bytes);
    }

    // Data after the end of the picture, as phones append a video to a "motion photo": the
    // picture is whole, whatever the trailer holds.
    void trailingDataIsNoDamage_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QByteArray>("trailer");

        // The trailer starts with 24 bytes shaped like the head of a video file, followed by
        // random bytes.
        QByteArray video("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24);
        // A fixed seed keeps the trailer the same on every run.
        QRandomGenerator random(17);
        for (int i = 0; i < 4000; ++i)
            video.append(char(random.bounded(0xFF))); // no 0xFF, so no marker of its own
        // The lone start-of-scan at position 3000 tests that a marker inside the trailer is not
        // taken as more of the picture.
        video.insert(3000, QByteArray("\xFF\xDA", 2)); // a start of scan in the trailer, with no end after it
        QTest::newRow("video after a baseline JPEG") << false << video;
        QTest::newRow("video after a progressive JPEG") << true << video;
        // A whole second JPEG after the first must not replace or damage it.
        QTest::newRow("a second JPEG") << false << encoded(courseMap(60, 40), "jpeg");
        // The trailer can also be just a start-of-scan marker with nothing after it.
        QTest::newRow("stray start of scan at the very end") << false << QByteArray("\xFF\xDA", 2);
    }
    void trailingDataIsNoDamage()
    {
        QFETCH(bool, progressive);
        QFETCH(QByteArray, trailer);

        const QImage map = courseMap(300, 200);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // The baseline and progressive rows differ only in this setting.
        writer.setProgressiveScanWrite(progressive);
        QVERIFY(writer.write(map));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PXL_20260401_motion.jpg"));
        writeFile(path, jpeg + trailer);

        ImageFile photo;
        photo.loadFile(path);
        QCOMPARE(photo.formatId(), ImageFormat::Jpeg);
        QCOMPARE(QSize(photo.width(), photo.height()), map.size());
        // The picture decoded from the front of the file must match the map within JPEG's loss.
        QVERIFY(meanError(photo.picture(), map) < 4);
        photo.saveFile(dir.filePath(QStringLiteral("copy.jpg")));
        // Saving the unedited photo writes every byte that was loaded, trailer included.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("copy.jpg"))), jpeg + trailer);

        // Cut short inside the picture, it is still refused.
        writeFile(path, jpeg.left(jpeg.size() - 300));
        QCOMPARE(failureOf([&] { photo.loadFile(path); }).number(), 481L);
    }

    // A progressive JPEG is drawn in about ten scans; one of as many as Kestrova reads still loads.
    void jpegOfManyScansWithinTheLimitLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        writeFile(path, progressiveJpegOfScans(100));
        ImageFile photo;
        photo.loadFile(path);
        // The picture from progressiveJpegOfScans must be 64 x 48, with green close to 128 in the
        // middle.
        QCOMPARE(photo.picture().size(), QSize(64, 48));
        QVERIFY(qAbs(qGreen(photo.picture().pixel(30, 20)) - 128) < 8);
    }

    // A TIFF cut short loads the pages before the cut and says that the others could not be read.
    void cutMultiPageTiffSaysPagesAreMissing_data()
    {
        // kept is the share of the file's bytes left in place, from 1.0 for the whole file down to
        // 0.5 for half.
        QTest::addColumn<double>("kept");   // the part of the file left
        QTest::addColumn<int>("pages");     // whole pages before the cut, of four
        QTest::newRow("whole") << 1.0 << 4;
        QTest::newRow("cut at half") << 0.5 << 1;
        QTest::newRow("cut at three quarters") << 0.75 << 2;
        // 0.9999 cuts only the last bytes. According to the row's name, these hold the last link,
        // so three pages are still read.
        QTest::newRow("last link cut") << 0.9999 << 3;
    }
    void cutMultiPageTiffSaysPagesAreMissing()
    {
        QFETCH(double, kept);
        QFETCH(int, pages);
        QVector<QImage> written;
        for (QRgb colour : {red, green, blue, red}) {
            QImage page(40, 30, QImage::Format_RGB32);
            page.fill(colour);
            written.append(page);
        }
        // All four pages are 40 x 30 single-colour pages, the last one red like the first.
        const QByteArray tiff = multiPageTiff(written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan.tif"));
        // The byte count is truncated to a whole number, so 0.5 keeps exactly half of an even
        // size.
        writeFile(path, tiff.left(qsizetype(tiff.size() * kept)));

        ImageFile scan;
        scan.loadFile(path);
        QCOMPARE(scan.frameCount(), pages);
        for (int page = 1; page <= pages; ++page)
            QCOMPARE(scan.framePicture(page).pixel(20, 15), written.at(page - 1).pixel(20, 15));
        const QString said = scan.missingFramesMessage();
        // The message is empty only when all four pages load.
        QCOMPARE(said.isEmpty(), pages == 4);
        // One page is reported as the first page alone, and more pages are reported by their
        // count.
        if (pages < 4)
            QVERIFY2(said.contains(QStringLiteral("Some pages of")) && said.contains(QStringLiteral("scan.tif"))
                         && said.contains(pages == 1 ? QStringLiteral("Only the first page")
                                                     : QStringLiteral("Only the %1 pages").arg(pages)),
                     qPrintable(said));
    }

    // A FIFO would keep the load waiting for ever and /dev/zero never ends: neither is read.
    void specialFilesAreNotRead_data()
    {
        QTest::addColumn<SpecialFile>("kind");
        QTest::newRow("FIFO") << SpecialFile::Fifo;
        QTest::newRow("link to /dev/zero") << SpecialFile::LinkToZeroDevice;
    }
    void specialFilesAreNotRead()
    {
        QFETCH(SpecialFile, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("course.jpg"));
        // makeSpecialFile puts either a FIFO or a link to /dev/zero at a .jpg name; the test stops
        // if it cannot.
        QVERIFY(makeSpecialFile(kind, path));

        ImageFile image = ImageFile::fromFrames({courseMap(30, 20)}, ImageFormat::Png);
        // Both check modes refuse before reading, with number 75 and a message naming the file.
        for (ImageFile::Check check : {ImageFile::Check::Decode, ImageFile::Check::Structure}) {
            const AppError error = failureOf([&] { image.loadFile(path, check); });
            QCOMPARE(error.number(), 75L);
            QVERIFY2(error.description().contains(QStringLiteral("course.jpg"))
                         && error.description().contains(QStringLiteral("device, pipe or socket")),
                     qPrintable(error.description()));
            // A refused load keeps the picture that was already in hand.
            QCOMPARE(QSize(image.width(), image.height()), QSize(30, 20));
        }
        // PictureReader refuses too: no size, a null image and a reason given in why.
        QVERIFY(!PictureReader::naturalSize(path).isValid());
        QString why;
        QVERIFY(PictureReader::read(path, QSize(100, 100), &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("device, pipe or socket")), qPrintable(why));
    }

    void missingOrFolderIsRefused()
    {
        QTemporaryDir dir;
        ImageFile image;
        // A missing file throws 53, and a folder throws 75, the number special files get.
        QCOMPARE(failureOf([&] { image.loadFile(dir.filePath(QStringLiteral("gone.jpg"))); }).number(), 53L);
        QCOMPARE(failureOf([&] { image.loadFile(dir.path()); }).number(), 75L);
        // After both failures, the image that never loaded is still null.
        QVERIFY(image.isNull());
        ImageProcess process;
        // Applying to a null image gives an empty optional.
        QVERIFY(!process.apply(image)); // no picture, no result
    }

    void scratchFilesCarryALoad()
    {
        QTemporaryDir dir;
        // shared is global state, so it is reset before ImagePath points the scratch names into
        // this test's folder.
        shared = SharedState{};
        shared.ImagePath = dir.path();
        const QString unedited = scratchImagePath(ScratchImage::Unedited);
        const QString scaledPath = scratchImagePath(ScratchImage::Scaled);
        // Both scratch names end in .jpg whatever the format of their content.
        QCOMPARE(unedited, dir.path() + QStringLiteral("/SaveImage.jpg"));
        QCOMPARE(scaledPath, dir.path() + QStringLiteral("/SaveImage2.jpg"));

        // A PNG handed over under the scratch name, scaled and written to the second one twice.
        writeFile(unedited, encoded(courseMap(1400, 1000), "png"));
        // Two rounds: in the second, deleteBeforeSaving has a file from the first round to remove.
        for (int load = 0; load < 2; ++load) {
            ImageFile image;
            image.loadFile(unedited);
            ImageProcess process;
            const std::optional<ImageFile> scaled = edit(process, image, QStringLiteral("Scale"),
                                                         {QStringLiteral("MaximumWidth"), 702.0,
                                                          QStringLiteral("MaximumHeight"), 574.5});
            QVERIFY(scaled);
            deleteBeforeSaving(scaledPath);
            scaled->saveFile(scaledPath);
            ImageFile work;
            work.loadFile(scaledPath);
            // 702 / 1400 is the smaller factor, so the width binds: 1000 * 702 / 1400 ≈ 501.4,
            // giving 501.
            QCOMPARE(QSize(work.width(), work.height()), QSize(702, 501));
            // The scaled image keeps PNG, the format of its source, even under a .jpg name.
            QCOMPARE(work.formatId(), ImageFormat::Png);
        }

        // Something that is not a file in the way is reported and left alone.
        deleteBeforeSaving(scaledPath);
        // A folder with an entry inside stands at the scratch name, so it is not a file that can
        // simply be deleted.
        QVERIFY(QDir().mkpath(scaledPath + QStringLiteral("/inside")));
        const AppError error = failureOf([&] { deleteBeforeSaving(scaledPath); });
        // deleteBeforeSaving refuses it with 75, names it, and leaves the folder and its contents
        // in place.
        QCOMPARE(error.number(), 75L);
        QVERIFY2(error.description().contains(QStringLiteral("SaveImage2.jpg")), qPrintable(error.description()));
        QVERIFY(QFileInfo(scaledPath + QStringLiteral("/inside")).isDir());
        // A path with nothing at it is not an error.
        deleteBeforeSaving(dir.filePath(QStringLiteral("never-there.jpg"))); // nothing to delete is fine
    }

    void largeScanLoadsAndScales()
    {
        // An A4 page at 600 dpi: 35 megapixels, a black band across its top.
        QImage page(4960, 7016, QImage::Format_RGB32);
        page.fill(Qt::white);
        // The black band covers the top 700 of 7016 rows, about 57 rows once the page is scaled to
        // 574 high.
        QPainter(&page).fillRect(0, 0, 4960, 700, Qt::black);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SaveImage.jpg"));
        // The page is written as a JPEG at quality 75.
        writeFile(path, encoded(page, "jpeg", 75));
        // Releasing the page frees its memory before the load makes a picture just as large.
        page = QImage();

        ImageFile scan;
        scan.loadFile(path);
        QCOMPARE(QSize(scan.width(), scan.height()), QSize(4960, 7016));
        ImageProcess process;
        const std::optional<ImageFile> scaled = edit(process, scan, QStringLiteral("Scale"),
                                                     {QStringLiteral("MaximumWidth"), 702.0,
                                                      QStringLiteral("MaximumHeight"), 574.5});
        QVERIFY2(scaled, qPrintable(process.lastError()));
        const QImage picture = scaled->picture();
        // The height binds: 4960 * 574 / 7016 ≈ 405.8, giving 405 x 574, as in the portrait row of
        // filterSizes.
        QCOMPARE(picture.size(), QSize(405, 574));
        // Row 20 lies inside the scaled black band and row 400 well below it.
        QVERIFY(qGray(picture.pixel(200, 20)) < 40);
        QVERIFY(qGray(picture.pixel(200, 400)) > 215);
        scan.saveFile(dir.filePath(QStringLiteral("copy.jpg")));
        // Saving the unedited scan writes the loaded bytes unchanged.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("copy.jpg"))), readFile(path));
    }
};

// QTEST_MAIN creates the application, runs every private slot in declaration order and runs each
// _data slot's rows before its test.
QTEST_MAIN(TestImageComponent)
#include "TestImageComponent.moc"
