#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>

// Scanners through SANE, the scanner interface of Linux. ScannerLibrary starts the interface for
// as long as it lives and lists the devices; a Scanner is one device opened in it, with the
// settings a person makes before a scan, and the page it reads. Failures throw AppError with a
// description in plain words.

namespace ScannerError {
constexpr long NoDevice = 68;     // no scanner is connected, or the interface cannot start
constexpr long DeviceFailed = 57; // the scanner refused, jammed, ran out of paper, went away
}

struct ScannerDevice
{
    QString name; // how the interface knows it ("test:0", "genesys:libusb:001:004")
    QString vendor;
    QString model;
    QString type;

    // What a person knows it by.
    QString description() const;
};

class ScannerLibrary
{
public:
    // AppError NoDevice when the interface cannot start. One at a time.
    ScannerLibrary();
    ~ScannerLibrary();
    ScannerLibrary(const ScannerLibrary&) = delete;
    ScannerLibrary& operator=(const ScannerLibrary&) = delete;

    // The scanners connected now, also those on the network. Can take a few seconds.
    QList<ScannerDevice> devices() const;
};

class Scanner
{
public:
    // Opens the device; it must belong to a ScannerLibrary that outlives this object.
    explicit Scanner(const ScannerDevice& device);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    const ScannerDevice& device() const { return m_device; }

    // The choices the device offers, and the one set now. An empty list when the device has no
    // such setting. Setting one can change what the others offer.
    QStringList sources() const;
    QString source() const;
    void setSource(const QString& source);

    QStringList modes() const;
    QString mode() const;
    void setMode(const QString& mode);

    QList<int> resolutions() const; // dots per inch
    int resolution() const;
    void setResolution(int dpi);

    // The largest area the device scans, in millimetres; empty when the area cannot be chosen.
    QRectF largestArea() const;
    QRectF area() const;
    void setArea(const QRectF& millimetres);

    // Reads one page with the settings made. Blocks until the page is in, so it belongs on a
    // thread of its own. progress follows the part read, from 0 to 1, or is -1 while the page's
    // length is unknown. A null picture when cancelled.
    QImage scanPage(std::atomic<double>* progress = nullptr);
    // Asks a scanPage running on another thread to stop as soon as the device has answered.
    void cancel() { m_cancelRequested = true; }

private:
    QString optionText(const char* name) const;
    QStringList optionChoices(const char* name) const;
    void setOptionText(const char* name, const QString& value);
    void setOptionNumber(const char* name, double value);
    double optionNumber(const char* name) const;
    // Waits until the device has data for sane_read, so that a cancel is seen while a slow device
    // sends nothing; false once the scan is cancelled.
    bool waitForData(int readable) const;

    void* m_handle = nullptr;
    ScannerDevice m_device;
    std::atomic<bool> m_cancelRequested{false};
};
