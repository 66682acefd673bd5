#pragma once

#include <QString>

// What the printing system (CUPS) says about a printer, in words for the user.
namespace PrintQueue {

// Why a job sent to this printer now would not be printed: the printing service is not
// running, there is no such printer, or it is stopped (a stopped printer would hold the job
// without a word). Empty when the printer can take a job.
QString whyNotReady(const QString& printerName);

// Why the printing system refused the job last handed to it on this thread (a printer that
// rejects jobs, for one); empty when it took the job.
QString refusalOfLastJob(const QString& printerName);

}
