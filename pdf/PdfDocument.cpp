#include "pdf/PdfDocument.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"
#include "pdf/PdfFrames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QProcess>

#include <cmath>
#include <csignal>
#include <utility>

namespace PdfDocument {

namespace {

const QString programName = QStringLiteral("kestrova-pdf-reader");
// The processor time the reader allows itself (see reader/PdfReader.cpp).
constexpr qint64 readerProcessorSeconds = 20;
// The child's last words kept for a message, never more.
constexpr qsizetype stderrKept = 2000;

quint32 numberAt(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

AppError cannotOpen(const QString& file, const QString& why)
{
    return AppError(ImageError::InvalidPicture,
                    QStringLiteral("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(file), why));
}

// Why the reader ended without sending everything, in words for the handler.
QString readerEnding(QProcess::ExitStatus status, int exitCode, qint64 runMilliseconds)
{
    if (status == QProcess::NormalExit)
        return QStringLiteral("the reader stopped part-way, so the file is probably damaged");
    switch (exitCode) {
    case SIGXCPU:
        return QStringLiteral("drawing it took more than %1 seconds, so the reader was ended; the file is probably "
                              "damaged or made to do harm")
            .arg(readerProcessorSeconds);
    case SIGKILL:
        if (runMilliseconds >= readerProcessorSeconds * 1000)
            return QStringLiteral("drawing it took more than %1 seconds, so the reader was ended; the file is probably "
                                  "damaged or made to do harm")
                .arg(readerProcessorSeconds);
        return QStringLiteral("the reader was ended from outside (another program, or the system when memory ran "
                              "short); opening it again may succeed");
    case SIGABRT:
    case SIGSEGV:
    case SIGBUS:
        // Poppler aborts when memory runs out under the reader's limit, or fails on a broken file.
        return QStringLiteral("the reader failed on it (it needed more memory than a page may take, or the file is "
                              "damaged)");
    default:
        return QStringLiteral("the reader was ended by signal %1, so the file is probably damaged").arg(exitCode);
    }
}

// What one run of the reader sent.
struct Sent
{
    QString error;
    QString locked; // "none" or "wrong"
    bool documentSent = false;
    int pageCount = 0;
    QList<QSizeF> sizes;
    QImage page;
};

// Splits the reader's output into frames, and a page's lines into its picture.
class Output
{
public:
    // each: takes every page as soon as its lines are in, instead of the last page being kept.
    explicit Output(const QString& file, std::function<void(QImage)> each = {}) : m_file(file), m_each(std::move(each)) {}

    // Takes what the reader sent since last time.
    void read(QProcess& reader)
    {
        for (;;) {
            if (m_lineBytes > 0) {
                if (!readLines(reader))
                    return;
                continue;
            }
            m_buffer.append(reader.read(qMax<qint64>(0, 4 - m_buffer.size())));
            if (m_buffer.size() < 4)
                return;
            const qsizetype length = qsizetype(numberAt(m_buffer.constData()));
            if (length == 0 || length > 1 << 20)
                throw cannotOpen(m_file, QStringLiteral("the reader sent a damaged record."));
            m_buffer.append(reader.read(4 + length - m_buffer.size()));
            if (m_buffer.size() < 4 + length)
                return;
            take(m_buffer.mid(4));
            m_buffer.clear();
        }
    }

    bool complete() const { return m_buffer.isEmpty() && m_lineBytes == 0; }
    Sent& sent() { return m_sent; }

private:
    bool readLines(QProcess& reader)
    {
        const qint64 got = reader.read(reinterpret_cast<char*>(m_sent.page.bits()) + m_lineBytesRead,
                                       m_lineBytes - m_lineBytesRead);
        if (got <= 0)
            return false;
        m_lineBytesRead += got;
        if (m_lineBytesRead == m_lineBytes) {
            m_lineBytes = 0;
            if (m_each)
                m_each(std::exchange(m_sent.page, QImage()));
        }
        return true;
    }

    QList<QByteArray> fields(const QByteArray& frame) const
    {
        QList<QByteArray> fields;
        qsizetype at = 1;
        while (at < frame.size()) {
            if (frame.size() - at < 4)
                throw cannotOpen(m_file, QStringLiteral("the reader sent a damaged record."));
            const qsizetype size = qsizetype(numberAt(frame.constData() + at));
            at += 4;
            if (size > frame.size() - at)
                throw cannotOpen(m_file, QStringLiteral("the reader sent a damaged record."));
            fields.append(frame.mid(at, size));
            at += size;
        }
        return fields;
    }

    void take(const QByteArray& frame)
    {
        const QList<QByteArray> values = fields(frame);
        switch (frame.at(0)) {
        case PdfFrames::Document:
            m_sent.documentSent = true;
            m_sent.pageCount = values.value(0).toInt();
            for (qsizetype i = 1; i + 1 < values.size(); i += 2)
                m_sent.sizes.append(QSizeF(values.at(i).toDouble(), values.at(i + 1).toDouble()));
            break;
        case PdfFrames::Page: {
            const qint64 width = values.value(0).toLongLong();
            const qint64 height = values.value(1).toLongLong();
            const qint64 bytesPerLine = values.value(2).toLongLong();
            if (width < 1 || height < 1 || width * height > PdfFrames::MaxPixels || bytesPerLine != width * 4)
                throw cannotOpen(m_file, QStringLiteral("the reader sent a page of no possible size."));
            m_sent.page = QImage(int(width), int(height), QImage::Format_RGB32);
            if (m_sent.page.isNull())
                throw AppError(ImageError::OutOfMemory,
                               QStringLiteral("There is not enough memory to hold a page of %1 by %2 pixels.")
                                   .arg(width)
                                   .arg(height));
            m_lineBytes = bytesPerLine * height;
            m_lineBytesRead = 0;
            break;
        }
        case PdfFrames::Locked:
            m_sent.locked = QString::fromUtf8(values.value(0));
            break;
        case PdfFrames::Error:
            m_sent.error = QString::fromUtf8(values.value(0));
            break;
        default:
            throw cannotOpen(m_file, QStringLiteral("the reader sent a record of an unknown kind."));
        }
    }

    QString m_file;
    std::function<void(QImage)> m_each;
    QByteArray m_buffer;
    qint64 m_lineBytes = 0;
    qint64 m_lineBytesRead = 0;
    Sent m_sent;
};

// Runs the reader on the file and takes what it sends until it ends.
Sent run(const QString& file, const QStringList& arguments, const Options& options,
         std::function<void(QImage)> each = {})
{
    if (!QFileInfo(file).isFile())
        throw AppError(ImageError::FileNotFound,
                       QStringLiteral("%1 cannot be opened: there is no such file.").arg(QDir::toNativeSeparators(file)));
    QProcess reader;
    reader.setProgram(programPath());
    reader.setArguments(QStringList{file} + arguments);
    reader.start(QIODevice::ReadWrite);
    if (!reader.waitForStarted(-1))
        throw AppError(ImageError::InvalidPicture,
                       QStringLiteral("The reader of PDF files (%1) could not be started: %2")
                           .arg(QDir::toNativeSeparators(reader.program()), reader.errorString()));
    reader.write(options.password.toUtf8());
    reader.closeWriteChannel();

    QElapsedTimer runTime;
    runTime.start();
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    Output output(file, std::move(each));
    QByteArray lastWords;
    try {
        for (;;) {
            const bool running = reader.state() != QProcess::NotRunning;
            if (running)
                reader.waitForReadyRead(100);
            const bool any = reader.bytesAvailable() > 0;
            if (any) {
                output.read(reader);
                sinceOutput.start();
            }
            lastWords = (lastWords + reader.readAllStandardError()).right(stderrKept);
            if (options.keepGoing && !options.keepGoing())
                throw AppError(Stopped, QStringLiteral("The opening was stopped."));
            if (!running && reader.bytesAvailable() == 0)
                break;
            // A page that draws too long, or a reader that waits (a file on a stuck network
            // share), is ended here; the processor limit ends one that computes too long over
            // many pages.
            if (sinceOutput.elapsed() > silenceLimit().count())
                throw cannotOpen(file, QStringLiteral("reading it took longer than %1 seconds, so the reader was ended; "
                                                      "the file is probably damaged or made to do harm.")
                                           .arg(std::chrono::duration_cast<std::chrono::seconds>(silenceLimit()).count()));
        }
    } catch (...) {
        reader.kill();
        reader.waitForFinished(-1);
        throw;
    }
    Sent& sent = output.sent();
    if (!sent.locked.isEmpty()) {
        if (sent.locked == QLatin1String("wrong"))
            throw AppError(WrongPassword,
                           QStringLiteral("%1 is locked, and the password given does not open it.").arg(QDir::toNativeSeparators(file)));
        throw AppError(PasswordNeeded, QStringLiteral("%1 is locked by a password.").arg(QDir::toNativeSeparators(file)));
    }
    // What is wrong with the document as a whole is said first: a reader asked for a page of it
    // fails on that page too, in words that say less.
    if (sent.documentSent) {
        if (sent.pageCount < 1)
            throw cannotOpen(file, QStringLiteral("the document has no pages."));
        if (sent.pageCount > PdfFrames::MaxPages)
            throw cannotOpen(file, QStringLiteral("the document has %1 pages; Kestrova opens documents of course maps of up "
                                                  "to %2 pages.")
                                       .arg(QLocale().toString(sent.pageCount))
                                       .arg(PdfFrames::MaxPages));
        for (qsizetype i = 0; i < sent.sizes.size(); ++i) {
            const QSizeF size = sent.sizes.at(i);
            if (!(size.width() > 0 && size.height() > 0))
                throw cannotOpen(file, QStringLiteral("its page %1 is damaged (it has no size).").arg(i + 1));
            if (size.width() > PdfFrames::MaxPageSide || size.height() > PdfFrames::MaxPageSide)
                throw cannotOpen(file, QStringLiteral("its page %1 is %2 by %3 inches, larger than a PDF page can be; the "
                                                      "file is damaged or made to do harm.")
                                           .arg(i + 1)
                                           .arg(QLocale().toString(size.width() / 72, 'f', 0),
                                                QLocale().toString(size.height() / 72, 'f', 0)));
        }
    }
    if (!sent.error.isEmpty())
        throw cannotOpen(file, sent.error);
    if (reader.exitStatus() == QProcess::CrashExit || reader.exitCode() != 0 || !output.complete()) {
        const QString detail = QString::fromLocal8Bit(lastWords).trimmed().split(QLatin1Char('\n')).last();
        throw cannotOpen(file, QStringLiteral("%1%2.").arg(readerEnding(reader.exitStatus(), reader.exitCode(), runTime.elapsed()),
                                                           detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
    }
    if (!sent.documentSent)
        throw cannotOpen(file, QStringLiteral("the reader ended without a word, so the file is probably damaged."));
    if (sent.sizes.size() != sent.pageCount)
        throw cannotOpen(file, QStringLiteral("the reader did not send the size of every page."));
    return std::move(sent);
}

QImage page(const QString& file, int number, const QStringList& how, const Options& options)
{
    Sent sent = run(file, QStringList{QStringLiteral("--page"), QString::number(number)} + how, options);
    if (sent.page.isNull())
        throw cannotOpen(file, QStringLiteral("the reader sent no picture of page %1.").arg(number));
    return std::move(sent.page);
}

}

Pages pages(const QString& file, const Options& options)
{
    return Pages{run(file, {QStringLiteral("--document")}, options).sizes};
}

QImage pageFitting(const QString& file, int number, QSize box, const Options& options)
{
    return page(file, number,
                {QStringLiteral("--fit"), QString::number(qMax(1, box.width())), QString::number(qMax(1, box.height()))},
                options);
}

Shown pageShown(const QString& file, int number, QSize box, const Options& options)
{
    Sent sent = run(file,
                    {QStringLiteral("--page"), QString::number(number), QStringLiteral("--fit"),
                     QString::number(qMax(1, box.width())), QString::number(qMax(1, box.height()))},
                    options);
    if (sent.page.isNull())
        throw cannotOpen(file, QStringLiteral("the reader sent no picture of page %1.").arg(number));
    return Shown{Pages{std::move(sent.sizes)}, std::move(sent.page)};
}

QImage pageSized(const QString& file, int number, QSize size, const Options& options)
{
    QImage image = page(file, number,
                        {QStringLiteral("--size"), QString::number(qMax(1, size.width())),
                         QString::number(qMax(1, size.height()))},
                        options);
    if (image.size() != size)
        throw cannotOpen(file, QStringLiteral("the reader drew page %1 at another size than asked.").arg(number));
    return image;
}

QImage pageAt(const QString& file, int number, double dpi, const Options& options)
{
    QImage image = page(file, number, {QStringLiteral("--dpi"), QString::number(dpi, 'f', 3)}, options);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

void thumbnails(const QString& file, QSize box, const std::function<void(int page, const QImage&)>& each,
                const Options& options)
{
    int number = 0;
    run(file, {QStringLiteral("--thumbnails"), QString::number(qMax(1, box.width())), QString::number(qMax(1, box.height()))},
        options, [&](QImage page) { each(++number, page); });
}

double fullResolutionDpi(QSizeF points)
{
    const double squareInches = points.width() / 72.0 * points.height() / 72.0;
    if (!(squareInches > 0))
        return FullResolutionDpi;
    // A little under the most, so that rounding up each side stays within it.
    const double most = std::sqrt(double(PdfFrames::MaxPixels) * 0.99 / squareInches);
    return std::min<double>(FullResolutionDpi, std::floor(most));
}

QSize fullResolutionSize(QSizeF points)
{
    const double dpi = fullResolutionDpi(points);
    // As the reader rounds: up, but not past a whole pixel that the arithmetic only nearly reaches.
    return QSize(int(std::ceil(points.width() * dpi / 72.0 - 1e-6)), int(std::ceil(points.height() * dpi / 72.0 - 1e-6)));
}

bool isPdf(const QString& file)
{
    QFile pdf(file);
    // The header may follow some bytes of junk, as readers allow; a picture whose first bytes
    // happen to hold it (in a comment, say) is still a picture.
    return pdf.open(QIODevice::ReadOnly) && pdf.read(1024).contains("%PDF-")
        && QImageReader::imageFormat(file).isEmpty();
}

QString programPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName;
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef KESTROVA_PDF_BUILD_FOLDER
    // Tests and tools run from other folders of the build tree.
    const QString built = QStringLiteral(KESTROVA_PDF_BUILD_FOLDER "/") + programName;
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return beside;
}

std::chrono::milliseconds silenceLimit()
{
    // A handler waiting for a map at the ring takes a program that shows nothing for about ten
    // seconds to be stuck. A course map draws in well under a second at a window's size and in
    // one or two at 600 dots to the inch, so a page still drawing after ten is a file made to keep
    // the reader busy (a picture of billions of pixels, millions of paths, endless operators).
    // The reader's processor limit stays the backstop for a run of many pages (thumbnails).
    return std::chrono::seconds(10);
}

}
