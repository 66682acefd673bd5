/*
 * Drives scanners through the SANE C interface. ScannerLibrary starts and ends the interface and
 * lists devices; a Scanner opens one device handle and reads or sets its options, looking each
 * option up by name on every call, so a setting that changes the device's other options is seen at
 * once. scanPage starts each frame, reads its layout, and feeds the bytes it reads to a
 * ScannedPageBuilder until the device marks the last frame. A cancel from another thread reaches
 * the reading loop through the atomic m_cancelRequested, checked after each start, each read and
 * each wait. The replacement pthread_setcanceltype at the end keeps the backends' reader threads
 * on deferred cancellation.
 */
#include "imaging/Scanner.h"

#include "app/AppError.h"
#include "imaging/ScannedPageBuilder.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <vector>

#include <poll.h>
#include <pthread.h>

namespace {

// Large enough that a page takes few calls, small enough that a cancel is seen soon.
constexpr SANE_Int readSize = 256 * 1024;

// How often a device that sends nothing is asked whether the scan was cancelled, in ms.
constexpr int cancelCheckInterval = 100;

// The resolutions offered from a device that takes any value in a range.
constexpr int usualResolutions[] = {75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800};

// Turns a SANE status into advice for the user; any status not listed gets the interface's own
// text.
QString inWords(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("The scanner is busy, perhaps with another program. Wait until it is free and try again.");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("The paper is jammed in the scanner. Clear the jam and scan again.");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("There is no paper in the scanner's document feeder. Put the page in and scan again.");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("The scanner's cover is open. Close it and scan again.");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("The scanner stopped answering. Check that it is switched on and connected, then scan "
                              "again.");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("There is not enough memory for this scan. Choose a lower resolution or a smaller page "
                              "size.");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("This user may not use the scanner. Ask whoever looks after the computer for access "
                              "to it.");
    case SANE_STATUS_INVAL:
        return QStringLiteral("The scanner refused the settings chosen. Choose others and scan again.");
    case SANE_STATUS_UNSUPPORTED:
        return QStringLiteral("The scanner cannot scan with the settings chosen. Choose others and scan again.");
    // Used for a frame that ended before any line came.
    case SANE_STATUS_EOF:
        return QStringLiteral("The scanner sent no picture.");
    default:
        return QStringLiteral("The scanner reported: %1.").arg(QString::fromLocal8Bit(sane_strstatus(status)));
    }
}

AppError scanFailure(SANE_Status status)
{
    return AppError(ScannerError::DeviceFailed, QStringLiteral("The scan did not finish. ") + inWords(status));
}

// m_handle is kept as void*; this turns it back into SANE's handle type.
SANE_Handle handleOf(void* handle)
{
    return static_cast<SANE_Handle>(handle);
}

// An option of the device, found by its well-known name; none when the device lacks it or it
// does not apply to the settings made.
struct Option
{
    // -1 with no descriptor is the "not found" value, which tests false.
    SANE_Int index = -1;
    const SANE_Option_Descriptor* descriptor = nullptr;
    explicit operator bool() const { return descriptor != nullptr; }
    bool isNumber() const { return descriptor->type == SANE_TYPE_INT || descriptor->type == SANE_TYPE_FIXED; }
    double toDouble(SANE_Word word) const
    {
        // SANE_FIXED values are fixed-point numbers with 16 fraction bits, which SANE_UNFIX turns
        // into a double.
        return descriptor->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
    }
};

// Inactive options and group headings are skipped, so an option that does not apply to the current
// settings counts as missing.
Option findOption(void* handle, const char* name)
{
    SANE_Int count = 0;
    // In SANE, option 0 holds the number of options, so the search starts at 1.
    if (sane_control_option(handleOf(handle), 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return {};
    for (SANE_Int index = 1; index < count; ++index) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(handleOf(handle), index);
        if (descriptor && descriptor->name && qstrcmp(descriptor->name, name) == 0
            && descriptor->type != SANE_TYPE_GROUP && SANE_OPTION_IS_ACTIVE(descriptor->cap))
            return {index, descriptor};
    }
    return {};
}

// The range a numeric option takes; nothing when its values are not a range.
bool rangeOf(const Option& option, double* minimum, double* maximum, double* step)
{
    // Word lists and string lists give no range, and the caller gets false.
    if (option.descriptor->constraint_type != SANE_CONSTRAINT_RANGE)
        return false;
    const SANE_Range* range = option.descriptor->constraint.range;
    *minimum = option.toDouble(range->min);
    *maximum = option.toDouble(range->max);
    *step = option.toDouble(range->quant);
    return true;
}

}

QString ScannerDevice::description() const
{
    // Vendor and model are joined, and the device name follows in brackets; when both are empty
    // the name alone is shown.
    const QString maker = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
    return maker.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(maker, name);
}

ScannerLibrary::ScannerLibrary()
{
    // Devices send their pages through pipes from threads of their own; one that writes on after
    // a scan has ended would otherwise end Kestrova with SIGPIPE instead of failing that write.
    std::signal(SIGPIPE, SIG_IGN);
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD)
        throw AppError(ScannerError::NoDevice, QStringLiteral("The scanner interface cannot start. ") + inWords(status));
}

ScannerLibrary::~ScannerLibrary()
{
    sane_exit();
}

QList<ScannerDevice> ScannerLibrary::devices() const
{
    const SANE_Device** list = nullptr;
    QList<ScannerDevice> devices;
    // SANE_FALSE asks for network devices as well as local ones; a failure gives an empty list
    // instead of an error.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return devices;
    // The device list ends with a null pointer.
    for (; *list; ++list) {
        const SANE_Device& device = **list;
        devices.append({QString::fromLocal8Bit(device.name), QString::fromLocal8Bit(device.vendor),
                        QString::fromLocal8Bit(device.model), QString::fromLocal8Bit(device.type)});
    }
    return devices;
}

Scanner::Scanner(const ScannerDevice& device)
    : m_device(device)
{
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(device.name.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        // Opening tells a device that has gone away by "invalid".
        const QString why = status == SANE_STATUS_INVAL
            ? QStringLiteral("It is no longer connected. Check its cable and power, then scan again.")
            : inWords(status);
        throw AppError(ScannerError::DeviceFailed,
                       QStringLiteral("The scanner %1 cannot be used. ").arg(device.description()) + why);
    }
    // Stored only after a successful open; a throw above means the destructor never runs, so
    // sane_close is called only on an opened handle.
    m_handle = handle;
}

Scanner::~Scanner()
{
    sane_close(handleOf(m_handle));
}

QString Scanner::optionText(const char* name) const
{
    const Option option = findOption(m_handle, name);
    if (!option || option.descriptor->type != SANE_TYPE_STRING)
        return QString();
    // One byte beyond the option's size stays zero, so the text ends even when the device fills
    // the whole size.
    std::vector<char> value(size_t(option.descriptor->size) + 1, '\0');
    if (sane_control_option(handleOf(m_handle), option.index, SANE_ACTION_GET_VALUE, value.data(), nullptr)
        != SANE_STATUS_GOOD)
        return QString();
    return QString::fromLocal8Bit(value.data());
}

QStringList Scanner::optionChoices(const char* name) const
{
    const Option option = findOption(m_handle, name);
    QStringList choices;
    if (!option || option.descriptor->type != SANE_TYPE_STRING
        || option.descriptor->constraint_type != SANE_CONSTRAINT_STRING_LIST
        || !SANE_OPTION_IS_SETTABLE(option.descriptor->cap))
        return choices;
    // The list of choices ends with a null pointer.
    for (const SANE_String_Const* choice = option.descriptor->constraint.string_list; *choice; ++choice)
        choices << QString::fromLocal8Bit(*choice);
    return choices;
}

void Scanner::setOptionText(const char* name, const QString& value)
{
    const Option option = findOption(m_handle, name);
    if (!option || option.descriptor->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option.descriptor->cap))
        return;
    // The text is cut to one byte less than the option's size so the last byte stays zero: with
    // size 8, a value of 10 bytes keeps its first 7.
    std::vector<char> text(size_t(qMax(option.descriptor->size, 1)), '\0');
    const QByteArray bytes = value.toLocal8Bit();
    std::copy_n(bytes.constData(), qMin(bytes.size(), qsizetype(text.size() - 1)), text.begin());
    SANE_Int info = 0;
    const SANE_Status status = sane_control_option(handleOf(m_handle), option.index, SANE_ACTION_SET_VALUE,
                                                   text.data(), &info);
    if (status != SANE_STATUS_GOOD)
        throw AppError(ScannerError::DeviceFailed, QStringLiteral("The scanner would not take \"%1\" as its %2. ")
                                                           .arg(value, QString::fromLocal8Bit(option.descriptor->title))
                                                       + inWords(status));
}

double Scanner::optionNumber(const char* name) const
{
    const Option option = findOption(m_handle, name);
    // An option smaller than one word gives 0, and so does one that cannot be read.
    if (!option || !option.isNumber() || option.descriptor->size < SANE_Int(sizeof(SANE_Word)))
        return 0;
    // An option may hold several words; all are read and only the first is returned.
    std::vector<SANE_Word> words(size_t(option.descriptor->size) / sizeof(SANE_Word));
    if (sane_control_option(handleOf(m_handle), option.index, SANE_ACTION_GET_VALUE, words.data(), nullptr)
        != SANE_STATUS_GOOD)
        return 0;
    return option.toDouble(words.front());
}

void Scanner::setOptionNumber(const char* name, double value)
{
    const Option option = findOption(m_handle, name);
    // Only settable options of exactly one word are set; any other option is left as it is without
    // an error.
    if (!option || !option.isNumber() || !SANE_OPTION_IS_SETTABLE(option.descriptor->cap)
        || option.descriptor->size != SANE_Int(sizeof(SANE_Word)))
        return;
    // SANE_FIX scales the value by 65536; an integer option takes the rounded value, so 300.4
    // becomes 300.
    SANE_Word word = option.descriptor->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(qRound(value));
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(handleOf(m_handle), option.index, SANE_ACTION_SET_VALUE, &word, &info);
    if (status != SANE_STATUS_GOOD)
        throw AppError(ScannerError::DeviceFailed, QStringLiteral("The scanner would not take %1 as its %2. ")
                                                           .arg(value)
                                                           .arg(QString::fromLocal8Bit(option.descriptor->title))
                                                       + inWords(status));
}

QStringList Scanner::sources() const
{
    return optionChoices(SANE_NAME_SCAN_SOURCE);
}

QString Scanner::source() const
{
    return optionText(SANE_NAME_SCAN_SOURCE);
}

void Scanner::setSource(const QString& source)
{
    setOptionText(SANE_NAME_SCAN_SOURCE, source);
}

QStringList Scanner::modes() const
{
    return optionChoices(SANE_NAME_SCAN_MODE);
}

QString Scanner::mode() const
{
    return optionText(SANE_NAME_SCAN_MODE);
}

void Scanner::setMode(const QString& mode)
{
    setOptionText(SANE_NAME_SCAN_MODE, mode);
}

QList<int> Scanner::resolutions() const
{
    const Option option = findOption(m_handle, SANE_NAME_SCAN_RESOLUTION);
    QList<int> offered;
    if (!option || !option.isNumber() || !SANE_OPTION_IS_SETTABLE(option.descriptor->cap))
        return offered;
    double minimum = 0, maximum = 0, step = 0;
    // The first word of a word list is its count: {3, 150, 300, 600} offers 150, 300 and 600.
    if (option.descriptor->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = option.descriptor->constraint.word_list;
        for (SANE_Word i = 1; i <= list[0]; ++i)
            offered << qRound(option.toDouble(list[i]));
    } else if (rangeOf(option, &minimum, &maximum, &step)) {
        for (int dpi : usualResolutions) {
            // A step of 0 takes any value; otherwise a value counts only on a step from the
            // minimum: for 50 to 1200 in steps of 50, 75 is left out and 100 is offered.
            const bool onStep = step <= 0 || std::fmod(dpi - minimum, step) == 0;
            if (dpi >= minimum && dpi <= maximum && onStep)
                offered << dpi;
        }
    }
    // The current resolution is always offered; sorting lets std::unique drop duplicates, and 0,
    // which resolution gives when the option cannot be read, is removed.
    offered << resolution();
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    offered.removeAll(0);
    return offered;
}

int Scanner::resolution() const
{
    return qRound(optionNumber(SANE_NAME_SCAN_RESOLUTION));
}

void Scanner::setResolution(int dpi)
{
    setOptionNumber(SANE_NAME_SCAN_RESOLUTION, dpi);
}

QRectF Scanner::largestArea() const
{
    const Option left = findOption(m_handle, SANE_NAME_SCAN_TL_X);
    const Option top = findOption(m_handle, SANE_NAME_SCAN_TL_Y);
    const Option right = findOption(m_handle, SANE_NAME_SCAN_BR_X);
    const Option bottom = findOption(m_handle, SANE_NAME_SCAN_BR_Y);
    // All four corners must be numbers in millimetres, settable and given as ranges, or the area
    // counts as not choosable.
    for (const Option& option : {left, top, right, bottom}) {
        if (!option || !option.isNumber() || option.descriptor->unit != SANE_UNIT_MM
            || !SANE_OPTION_IS_SETTABLE(option.descriptor->cap))
            return QRectF();
    }
    double leftMost = 0, topMost = 0, rightMost = 0, bottomMost = 0, unused = 0;
    if (!rangeOf(left, &leftMost, &unused, &unused) || !rangeOf(top, &topMost, &unused, &unused)
        || !rangeOf(right, &unused, &rightMost, &unused) || !rangeOf(bottom, &unused, &bottomMost, &unused))
        return QRectF();
    // The left and top corners take their ranges' minimums, right and bottom their maximums.
    return QRectF(QPointF(leftMost, topMost), QPointF(rightMost, bottomMost));
}

QRectF Scanner::area() const
{
    // A corner that cannot be read counts as 0.
    return QRectF(QPointF(optionNumber(SANE_NAME_SCAN_TL_X), optionNumber(SANE_NAME_SCAN_TL_Y)),
                  QPointF(optionNumber(SANE_NAME_SCAN_BR_X), optionNumber(SANE_NAME_SCAN_BR_Y)));
}

void Scanner::setArea(const QRectF& millimetres)
{
    // The corner nearest the origin first, so that the far corner never lies before it.
    setOptionNumber(SANE_NAME_SCAN_TL_X, millimetres.left());
    setOptionNumber(SANE_NAME_SCAN_TL_Y, millimetres.top());
    setOptionNumber(SANE_NAME_SCAN_BR_X, millimetres.right());
    setOptionNumber(SANE_NAME_SCAN_BR_Y, millimetres.bottom());
}

// poll waits at most 100 ms at a time so the cancel flag is checked at that interval; a timeout or
// EINTR loops again, and any other poll error returns true so that sane_read reports it.
bool Scanner::waitForData(int readable) const
{
    pollfd waiting{readable, POLLIN, 0};
    while (!m_cancelRequested) {
        const int ready = ::poll(&waiting, 1, cancelCheckInterval);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true; // data, the end of the page, or a failure sane_read will tell
    }
    return false;
}

QImage Scanner::scanPage(std::atomic<double>* progress)
{
    // Any cancel from before this call is dropped.
    m_cancelRequested = false;
    const SANE_Handle handle = handleOf(m_handle);
    // The interface asks for this after every page, finished or not.
    struct EndOfPage
    {
        SANE_Handle handle;
        ~EndOfPage() { sane_cancel(handle); }
    } endOfPage{handle};

    // One builder for the whole page, so the single-colour frames all fill the same picture.
    ScannedPageBuilder page;
    std::vector<SANE_Byte> buffer(readSize);
    qint64 bytesRead = 0;
    // Stays -1 until a frame announces its lines; set once, from the first such frame. Example:
    // 7650 bytes a line, 3300 lines, colour by colour: 7650 * 3300 * 3 = 75735000 bytes.
    qint64 bytesExpected = -1;
    // One pass for each frame; sane_start must be called before each frame, including the next
    // colour of a page.
    for (;;) {
        SANE_Status status = sane_start(handle);
        if (status == SANE_STATUS_CANCELLED || m_cancelRequested)
            return QImage();
        if (status != SANE_STATUS_GOOD)
            throw scanFailure(status);
        SANE_Parameters parameters{};
        status = sane_get_parameters(handle, &parameters);
        if (status != SANE_STATUS_GOOD)
            throw scanFailure(status);

        ScannedPageBuilder::Layout layout;
        switch (parameters.format) {
        case SANE_FRAME_GRAY: layout.frame = ScannedPageBuilder::Frame::Gray; break;
        case SANE_FRAME_RGB: layout.frame = ScannedPageBuilder::Frame::Rgb; break;
        case SANE_FRAME_RED: layout.frame = ScannedPageBuilder::Frame::Red; break;
        case SANE_FRAME_GREEN: layout.frame = ScannedPageBuilder::Frame::Green; break;
        case SANE_FRAME_BLUE: layout.frame = ScannedPageBuilder::Frame::Blue; break;
        default:
            throw AppError(ScannerError::DeviceFailed,
                           QStringLiteral("The scanner sends its pages in a form Kestrova cannot read (frame type "
                                          "%1). Choose another mode.")
                               .arg(int(parameters.format)));
        }
        layout.depth = parameters.depth;
        layout.pixelsPerLine = parameters.pixels_per_line;
        layout.bytesPerLine = parameters.bytes_per_line;
        layout.lines = parameters.lines;
        page.beginFrame(layout);
        // A page sent colour by colour takes three frames, hence the factor 3.
        if (bytesExpected < 0 && parameters.lines > 0) {
            const bool colourByColour = parameters.format != SANE_FRAME_GRAY && parameters.format != SANE_FRAME_RGB;
            bytesExpected = qint64(parameters.bytes_per_line) * parameters.lines * (colourByColour ? 3 : 1);
        }

        SANE_Int readable = -1;
        // Without a descriptor to wait on, sane_read blocks and a cancel is seen only between
        // reads.
        const bool canWait = sane_get_select_fd(handle, &readable) == SANE_STATUS_GOOD && readable >= 0;
        for (;;) {
            if (canWait && !waitForData(readable))
                return QImage();
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), readSize, &length);
            // EOF ends the frame, not necessarily the page.
            if (status == SANE_STATUS_EOF)
                break;
            if (status == SANE_STATUS_CANCELLED || m_cancelRequested)
                return QImage();
            if (status != SANE_STATUS_GOOD)
                throw scanFailure(status);
            page.append(buffer.data(), length);
            bytesRead += length;
            // -1 tells the reader of progress that the page's length is unknown.
            if (progress)
                *progress = bytesExpected > 0 ? qMin(1.0, double(bytesRead) / double(bytesExpected)) : -1.0;
        }
        // A frame that ended short, or with a part line left over, fails the scan instead of
        // giving a partial page.
        if (!page.frameComplete())
            throw AppError(ScannerError::DeviceFailed,
                           page.linesReceived() == 0
                               ? QStringLiteral("The scan did not finish. ") + inWords(SANE_STATUS_EOF)
                               : QStringLiteral("The scan did not finish: the scanner stopped after %1 of the page's "
                                                "%2 lines. Check the scanner and scan again.")
                                     .arg(page.linesReceived())
                                     .arg(page.linesExpected()));
        // Without the last-frame mark, the loop starts the next frame, such as the next colour.
        if (parameters.last_frame)
            break;
    }
    return page.take();
}

// Many SANE backends read the device on a thread of their own that asks to be cancellable at any
// instant, and cancel it at the end of every page. Caught inside malloc or free, such a thread
// leaves the allocator locked and the whole program hangs for good. So no thread of this program
// is cancelled asynchronously: every thread keeps deferred cancellation, and a reader is stopped at
// its next cancellation point, the read, write or wait on the device a stuck reader is blocked in.
// This definition takes the place of the C library's for the backends Kestrova loads.
extern "C" int pthread_setcanceltype(int type, int* oldType)
{
    // Like the library's own function, an unknown type gets EINVAL; asynchronous is accepted, yet
    // no thread's type is ever changed, and the old type is always reported as deferred.
    if (type != PTHREAD_CANCEL_DEFERRED && type != PTHREAD_CANCEL_ASYNCHRONOUS)
        return EINVAL;
    if (oldType)
        *oldType = PTHREAD_CANCEL_DEFERRED;
    return 0;
}
