/*
 * Tells, in words for the user, why the CUPS printing service would not print a job or did not
 * take one. whyNotReady connects to the service, looks up the named printer and reads its
 * printer-state option; for a stopped printer it asks the printer for its state message with a
 * Get-Printer-Attributes request. Each libcups object is held in a unique_ptr with its own
 * deleter, so every return frees the connection, the destination and the response.
 * refusalOfLastJob opens no connection: it reads only the status libcups kept for this thread.
 */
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
    // cupsGetNamedDest gives a single destination, hence the count of 1.
    void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
};

struct IppDelete
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

QString option(const cups_dest_t* destination, const char* name)
{
    // An option the destination lacks gives an empty string, which toInt reads as 0, never the
    // stopped state.
    return QString::fromUtf8(cupsGetOption(name, destination->num_options, destination->options));
}

// The printer's own words on its state ("Out of paper"), which the destination's options leave
// out: asked of the printer itself. Empty when it gives none.
QString stateMessage(http_t* http, const cups_dest_t* destination)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    QByteArray uri = cupsGetOption("printer-uri-supported", destination->num_options, destination->options);
    if (uri.isEmpty()) {
        char assembled[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, assembled, sizeof assembled, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", destination->name);
        uri = assembled;
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    // cupsDoRequest frees the request itself, so only the response is owned here.
    const std::unique_ptr<ipp_t, IppDelete> response(cupsDoRequest(http, request, "/"));
    // A request that failed leaves no response, and so no message and an empty result.
    ipp_attribute_t* message = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
    return message ? QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed() : QString();
}

// How long whyNotReady waits for the service before it reports it as not running.
constexpr int connectTimeoutMs = 5000;

}

QString whyNotReady(const QString& printerName)
{
    const std::unique_ptr<http_t, HttpClose> http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                                               cupsEncryption(), 1, connectTimeoutMs, nullptr));
    if (!http)
        return QStringLiteral("The printing service of this computer (CUPS) is not running, so nothing was "
                              "printed. Start it, or print to a PDF file instead.");
    // Checked after connecting, so a service that is not running is reported before a missing
    // printer.
    if (printerName.isEmpty())
        return QStringLiteral("No printer is set up on this computer, so nothing was printed. Add one in the "
                              "system's printer settings, or print to a PDF file instead.");
    const std::unique_ptr<cups_dest_t, DestinationFree> destination(
        cupsGetNamedDest(http.get(), printerName.toUtf8().constData(), nullptr));
    if (!destination)
        return QStringLiteral("The printer \"%1\" is not known to this computer's printing service, so nothing "
                              "was printed. Choose another printer.").arg(printerName);
    // Only a stopped printer is turned away; an idle or busy one can take the job.
    if (option(destination.get(), "printer-state").toInt() == IPP_PSTATE_STOPPED) {
        const QString reason = stateMessage(http.get(), destination.get());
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
    // Every status up to IPP_STATUS_OK_EVENTS_COMPLETE is a success, so only an error status gives
    // a refusal.
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString();
    return QStringLiteral("The printer \"%1\" did not take the job, so nothing was printed. The printing "
                          "service says: %2")
        .arg(printerName, QString::fromUtf8(cupsLastErrorString()));
}

}
