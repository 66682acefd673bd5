#include "particulars/TextReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTransform>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace TextReader {

namespace {

// Tesseract rates its orientation guess; below this it guesses on too little text (a map of
// obstacle numbers), and the map is read as it lies.
constexpr float kSureOrientation = 2.0f;
// The longer side of the picture read, in pixels: 11 inches at 300 dpi, and a little room.
constexpr int kLongestRead = 3600;
// Below this a figure is read a second time (the proposals leave out figures below it).
constexpr double kSureFigure = 0.6;
// A doubtful word read again as a height is taken only as surely as this.
constexpr double kSureHeight = 0.9;

struct Engines
{
    std::unique_ptr<tesseract::TessBaseAPI> text;
    QString textKey; // data folder and languages the text engine was made for
    std::unique_ptr<tesseract::TessBaseAPI> orientation;
    QString orientationKey;
};

Engines& enginesOfThisThread()
{
    thread_local Engines engines;
    return engines;
}

// Tesseract prints its complaints (a missing file, a guessed resolution) on standard error; the
// outcome says all a caller needs.
void quieten(tesseract::TessBaseAPI& engine)
{
    engine.SetVariable("debug_file", "/dev/null");
}

tesseract::TessBaseAPI* engineFor(std::unique_ptr<tesseract::TessBaseAPI>& engine, QString& key,
                                  const QString& dataFolder, const QString& languages, tesseract::OcrEngineMode mode)
{
    const QString wanted = dataFolder + QLatin1Char('\n') + languages;
    if (engine && key == wanted)
        return engine.get();
    engine = std::make_unique<tesseract::TessBaseAPI>();
    key.clear();
    const QByteArray folder = QFile::encodeName(dataFolder);
    if (engine->Init(folder.constData(), languages.toUtf8().constData(), mode) != 0) {
        engine.reset();
        return nullptr;
    }
    quieten(*engine);
    key = wanted;
    return engine.get();
}

bool stopWanted(void* stop, int)
{
    return static_cast<const std::atomic_bool*>(stop)->load();
}

bool hasData(const QString& dataFolder, const QString& language)
{
    return QFileInfo::exists(QDir(dataFolder).filePath(language + QStringLiteral(".traineddata")));
}

// Clockwise turn (0, 90, 180, 270) that stands the picture the right way up, 0 when unsure or
// when the orientation data is not installed.
int uprightTurn(const QImage& gray, const QString& dataFolder, int dotsPerInch)
{
    if (!hasData(dataFolder, QStringLiteral("osd")))
        return 0;
    Engines& engines = enginesOfThisThread();
    tesseract::TessBaseAPI* engine = engineFor(engines.orientation, engines.orientationKey, dataFolder,
                                               QStringLiteral("osd"), tesseract::OEM_TESSERACT_ONLY);
    if (!engine)
        return 0;
    engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    engine->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    engine->SetSourceResolution(dotsPerInch);
    int lyingAt = 0;
    float sureness = 0;
    const char* script = nullptr;
    float scriptSureness = 0;
    const bool found = engine->DetectOrientationScript(&lyingAt, &sureness, &script, &scriptSureness);
    engine->Clear();
    if (!found || sureness < kSureOrientation)
        return 0;
    // Tesseract names how far the picture lies turned clockwise; turning it back undoes that.
    return (360 - lyingAt) % 360;
}

struct WordAlone
{
    QString text;
    double sureness = 0;
};

// A word's box read again on its own, with a margin of half its height around it, by an engine
// already told what to look for.
WordAlone readAlone(tesseract::TessBaseAPI& engine, const QImage& gray, int dotsPerInch, const QRect& box)
{
    const int margin = box.height() / 2;
    const QImage alone = gray.copy(box.adjusted(-margin, -margin, margin, margin).intersected(gray.rect()));
    engine.SetImage(alone.constBits(), alone.width(), alone.height(), 1, int(alone.bytesPerLine()));
    engine.SetSourceResolution(dotsPerInch);
    std::unique_ptr<char[]> text(engine.GetUTF8Text());
    return {text ? QString::fromUtf8(text.get()).trimmed() : QString(), engine.MeanTextConf() / 100.0};
}

// A figure read among marks it knows less well (the inch marks of 24" 42, grain) is read with
// little confidence however plainly printed. Read again alone, as digits only, it is trusted as
// much as that second reading when both agree; when they differ it stays doubtful.
void secondOpinionOnFigures(tesseract::TessBaseAPI& engine, const QImage& gray, int dotsPerInch, QList<MapWord>& words,
                            const std::atomic_bool& stop)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}([.,][0-9]{1,2})?$"));
    bool asked = false;
    for (MapWord& word : words) {
        if (stop)
            break;
        if (word.confidence >= kSureFigure || !digits.match(word.text).hasMatch())
            continue;
        if (!asked) {
            engine.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
            engine.SetVariable("tessedit_char_whitelist", "0123456789.,");
            asked = true;
        }
        const WordAlone again = readAlone(engine, gray, dotsPerInch, word.box);
        if (again.text == word.text)
            word.confidence = qMax(word.confidence, qBound(0.0, again.sureness, 1.0));
    }
    if (asked)
        engine.SetVariable("tessedit_char_whitelist", "");
}

// A jump height's inch mark among grain reads as anything ("D2", "lee", "1?)" for 24", 20",
// 12"), and a class lost that way takes its course times with it. A doubtful word is read again
// alone as digits and inch marks; it is taken as a height only when that reading is sure of one.
void secondOpinionOnHeights(tesseract::TessBaseAPI& engine, const QImage& gray, int dotsPerInch,
                            QList<MapWord>& words, const std::atomic_bool& stop)
{
    static const QRegularExpression height(QStringLiteral("^([0-9]{1,2})\"$"));
    bool asked = false;
    for (MapWord& word : words) {
        if (stop)
            break;
        // Short words only: a height is two or three marks wide, and a name is no height.
        if (word.confidence >= kSureFigure || word.text.size() > 4 || word.box.width() > 3 * word.box.height())
            continue;
        if (!asked) {
            engine.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
            engine.SetVariable("tessedit_char_whitelist", "0123456789\"");
            asked = true;
        }
        const WordAlone again = readAlone(engine, gray, dotsPerInch, word.box);
        const QRegularExpressionMatch match = height.match(again.text);
        const int inches = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (inches >= 4 && inches <= 30 && again.sureness >= kSureHeight)
            word = MapWord{again.text, word.box, again.sureness};
    }
    if (asked)
        engine.SetVariable("tessedit_char_whitelist", "");
}

}

QString systemDataFolder()
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QFile::decodeName(prefix);
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QStringList installedLanguages(const QString& dataFolder)
{
    const QString folder = dataFolder.isEmpty() ? systemDataFolder() : dataFolder;
    QStringList languages;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name)) {
        if (file.completeBaseName() != QLatin1String("osd"))
            languages << file.completeBaseName();
    }
    return languages;
}

MapText read(const QImage& picture, const Options& options, const std::atomic_bool& stop)
{
    MapText result;
    if (picture.isNull())
        return result;
    const QString dataFolder = options.dataFolder.isEmpty() ? systemDataFolder() : options.dataFolder;
    QStringList languages;
    for (const QString& language : options.languages) {
        if (language != QLatin1String("osd") && hasData(dataFolder, language))
            languages << language;
    }
    if (languages.isEmpty()) {
        result.outcome = MapText::Outcome::NoLanguageData;
        return result;
    }
    if (stop) {
        result.outcome = MapText::Outcome::Stopped;
        return result;
    }

    // Tesseract reads a map's print best, and soonest, at about 300 dpi: a 600-dpi copy or a phone's
    // large photo is read at half size or less, which also bounds the memory reading takes.
    QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    int dotsPerInch = options.dotsPerInch;
    const int longer = qMax(gray.width(), gray.height());
    if (longer > kLongestRead) {
        gray = gray.scaled(gray.size() * kLongestRead / longer, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        dotsPerInch = qMax(70, dotsPerInch * kLongestRead / longer);
        result.scaledBy = double(kLongestRead) / longer;
    }
    result.turnedBy = uprightTurn(gray, dataFolder, dotsPerInch);
    if (result.turnedBy != 0)
        gray = gray.transformed(QTransform().rotate(result.turnedBy));

    Engines& engines = enginesOfThisThread();
    tesseract::TessBaseAPI* engine = engineFor(engines.text, engines.textKey, dataFolder, languages.join(QLatin1Char('+')),
                                               tesseract::OEM_LSTM_ONLY);
    if (!engine) {
        result.outcome = MapText::Outcome::NoLanguageData;
        return result;
    }
    // A map's text is scattered among the obstacles: found wherever it stands, in no set order.
    engine->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    engine->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    engine->SetSourceResolution(dotsPerInch);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = stopWanted;
    monitor.cancel_this = const_cast<std::atomic_bool*>(&stop);
    const bool recognised = engine->Recognize(&monitor) == 0;
    if (stop) {
        engine->Clear();
        result.outcome = MapText::Outcome::Stopped;
        return result;
    }
    if (recognised) {
        std::unique_ptr<tesseract::ResultIterator> words(engine->GetIterator());
        if (words) {
            do {
                std::unique_ptr<char[]> text(words->GetUTF8Text(tesseract::RIL_WORD));
                const QString word = text ? QString::fromUtf8(text.get()).trimmed() : QString();
                if (word.isEmpty())
                    continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                words->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
                result.words.append(MapWord{word, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                                            qBound(0.0, words->Confidence(tesseract::RIL_WORD) / 100.0, 1.0)});
            } while (words->Next(tesseract::RIL_WORD));
        }
    }
    secondOpinionOnFigures(*engine, gray, dotsPerInch, result.words, stop);
    secondOpinionOnHeights(*engine, gray, dotsPerInch, result.words, stop);
    engine->Clear();
    if (stop) {
        result.outcome = MapText::Outcome::Stopped;
        return result;
    }
    result.outcome = result.words.isEmpty() ? MapText::Outcome::NoText : MapText::Outcome::Read;
    return result;
}

}
