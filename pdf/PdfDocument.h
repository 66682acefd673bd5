#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>

// Reads PDF files through the child program kestrova-pdf-reader, which runs poppler under limits
// of memory and time: a PDF comes from someone else, and a crafted one that makes poppler crash,
// loop or swell ends that process with a message here, never Kestrova.
//
// Every call throws AppError saying why the file cannot be used: ImageError::InvalidPicture for a
// damaged, empty, endless or huge document, PasswordNeeded / WrongPassword for a locked one, and
// Stopped when keepGoing, asked now and then, says to stop.
namespace PdfDocument {

constexpr long Stopped = 18;
// The document is locked: no password was given, or the one given does not open it.
constexpr long PasswordNeeded = 2600;
constexpr long WrongPassword = 2601;

// The resolution of a page's full-resolution copy, as a scanned page's is kept.
constexpr int FullResolutionDpi = 600;

struct Pages
{
    QList<QSizeF> sizes; // each page's, in points (1/72 inch)
    int count() const { return int(sizes.size()); }
};

struct Options
{
    // Given by the handler for a locked document: held by the caller only while it is used.
    QString password;
    std::function<bool()> keepGoing;
};

// The file's pages and their sizes.
Pages pages(const QString& file, const Options& options = {});

// Page (from 1) drawn as large as fits in box, keeping its shape.
QImage pageFitting(const QString& file, int page, QSize box, const Options& options = {});

// The file's pages, and page (from 1) drawn as large as fits in box, in one reading: what a
// document is first opened with.
struct Shown
{
    Pages pages;
    QImage page;
};
Shown pageShown(const QString& file, int page, QSize box, const Options& options = {});

// Page (from 1) drawn to exactly size pixels (its shape is the caller's to keep).
QImage pageSized(const QString& file, int page, QSize size, const Options& options = {});

// Page (from 1) drawn at dpi dots to the inch.
QImage pageAt(const QString& file, int page, double dpi, const Options& options = {});

// Every page in turn drawn as large as fits in box, handed to each with its number (from 1) as
// soon as it is drawn.
void thumbnails(const QString& file, QSize box, const std::function<void(int page, const QImage&)>& each,
                const Options& options = {});

// The dots to the inch of a full-resolution copy of a page of this size: FullResolutionDpi,
// less for a page so large that it would pass the most pixels a page is drawn with.
double fullResolutionDpi(QSizeF points);
// The size in pixels of a page of this size drawn at fullResolutionDpi, as pageAt draws it.
QSize fullResolutionSize(QSizeF points);

// Whether the file is a PDF by its first bytes, whatever its name.
bool isPdf(const QString& file);

// The child program: beside the running program, where it is installed and built.
QString programPath();

// How long the reader may send nothing (a page being drawn, the document being read) before it
// is ended as stuck or made to do harm.
std::chrono::milliseconds silenceLimit();

}
