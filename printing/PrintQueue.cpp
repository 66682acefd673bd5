#include "printing/PrintQueue.h"

#include <cups/cups.h>

#include <memory>

namespace PrintQueue {

namespace {

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};

struct DestinationFree
{
    void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
};

QString option(const cups_dest_t* destination, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, destination->num_options, destination->options));
}

constexpr int connectTimeoutMs = 5000;

}

QString whyNotReady(const QString& printerName)
{
    const std::unique_ptr<http_t, HttpClose> http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                                               cupsEncryption(), 1, connectTimeoutMs, nullptr));
    if (!http)
        return QStringLiteral("The printing service of this computer (CUPS) is not running, so nothing was "
                              "printed. Start it, or print to a PDF file instead.");
    if (printerName.isEmpty())
        return QStringLiteral("No printer is set up on this computer, so nothing was printed. Add one in the "
                              "system's printer settings, or print to a PDF file instead.");
    const std::unique_ptr<cups_dest_t, DestinationFree> destination(
        cupsGetNamedDest(http.get(), printerName.toUtf8().constData(), nullptr));
    if (!destination)
        return QStringLiteral("The printer \"%1\" is not known to this computer's printing service, so nothing "
                              "was printed. Choose another printer.").arg(printerName);
    if (option(destination.get(), "printer-state").toInt() == IPP_PSTATE_STOPPED) {
        const QString reason = option(destination.get(), "printer-state-message");
        return QStringLiteral("The printer \"%1\" is stopped%2, so nothing was printed. Start it again in the "
                              "system's printer settings, then print once more.")
            .arg(printerName, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
    }
    return QString();
}

// Qt hands a job to CUPS as it finishes painting, on the painting thread, without reading the
// answer; libcups keeps the status of each thread's last request, and that is the answer.
QString refusalOfLastJob(const QString& printerName)
{
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString();
    return QStringLiteral("The printer \"%1\" did not take the job, so nothing was printed. The printing "
                          "service says: %2")
        .arg(printerName, QString::fromUtf8(cupsLastErrorString()));
}

}
