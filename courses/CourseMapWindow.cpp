/*
 * Builds a zoom window around a ZoomingPictureView and loads a course picture into it. open()
 * looks for a full-resolution file for the stored path, reads it at no more than firstRead, and
 * falls back to the stored picture when that read gives nothing; only once a picture is in hand
 * does it replace any open map window through the WindowRegistry. As the view zooms it asks for
 * detail: readDetail passes the part and a fresh tag to a background reader, and a decoded part is
 * shown only if its tag is still the latest.
 */
#include "courses/CourseMapWindow.h"

#include "app/Prompts.h"
#include "app/WindowRegistry.h"
#include "imaging/FullResolution.h"
#include "imaging/PictureInBackground.h"
#include "imaging/PictureReader.h"
#include "imaging/ZoomingPictureView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <new>

namespace {

// The picture the window opens on is read at no more than this, which fits it to most screens;
// zooming in reads the part in sight finer.
const QSize firstRead(2048, 2048);

}

CourseMapWindow::CourseMapWindow()
    : FormWindow(QStringLiteral("frmCourseMap"))
{
    setWindowTitle(QStringLiteral("Course Map"));
    resize(1000, 760);

    // Every button is made alike: not a default button and never focused, so a click leaves the
    // keyboard with the picture.
    auto button = [this](const char* name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        // The picture keeps the keyboard: its keys zoom and pan.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    cmdZoomIn = button("cmdZoomIn", QStringLiteral("Zoom In"), QStringLiteral("Enlarge (+ or the mouse wheel)"));
    cmdZoomOut = button("cmdZoomOut", QStringLiteral("Zoom Out"), QStringLiteral("Reduce (- or the mouse wheel)"));
    cmdFit = button("cmdFit", QStringLiteral("Fit"), QStringLiteral("The whole map in the window (F)"));
    cmdActualSize =
        button("cmdActualSize", QStringLiteral("1:1"), QStringLiteral("One pixel of the map to one of the screen (1)"));
    lblZoom = new QLabel(this);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblShown = new QLabel(this);
    lblShown->setObjectName(QStringLiteral("lblShown"));
    lblShown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    picture = new ZoomingPictureView(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAccessibleName(QStringLiteral("Course map"));
    picture->setAccessibleDescription(
        QStringLiteral("Plus and minus zoom, F fits, 1 shows one to one, the arrow keys move over the map."));

    auto* controls = new QHBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{cmdZoomIn, cmdZoomOut, cmdFit, cmdActualSize, lblZoom})
        controls->addWidget(control);
    controls->addStretch();
    controls->addWidget(lblShown);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(picture, 1);

    connect(cmdZoomIn, &QPushButton::clicked, picture, &ZoomingPictureView::zoomIn);
    connect(cmdZoomOut, &QPushButton::clicked, picture, &ZoomingPictureView::zoomOut);
    connect(cmdFit, &QPushButton::clicked, picture, &ZoomingPictureView::fitToWindow);
    connect(cmdActualSize, &QPushButton::clicked, picture, &ZoomingPictureView::showActualSize);
    // Keeps the percentage label in step with every zoom change the view reports, whichever
    // control caused it.
    connect(picture, &ZoomingPictureView::zoomChanged, this, &CourseMapWindow::showZoom);

    // Parented to the window, so it goes when the window goes.
    m_detailReader = new PictureInBackground(PictureInBackground::Detail::Full, this);
    connect(picture, &ZoomingPictureView::detailWanted, this, &CourseMapWindow::readDetail);
    connect(m_detailReader, &PictureInBackground::decoded, this, [this](quint64 tag, const QImage& detail) {
        // A part read for a view since moved on is of no use.
        if (tag == m_detailTag)
            picture->setDetail(detail, m_detailPart);
    });
}

void CourseMapWindow::open(QWidget* asker, const QString& imagePath)
{
    // A blank stored path means the course has no picture; no window is touched.
    const QString stored = imagePath.trimmed();
    if (stored.isEmpty()) {
        Prompts::message(asker, QStringLiteral("The course on show has no picture to show."));
        return;
    }
    const QString full = FullResolution::find(stored);
    QString shownPath = full;
    QImage shown;
    QSize fullSize;
    QString why;
    // Restored after the reads, including when they run out of memory.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (!full.isEmpty()) {
            // The size comes from the file itself, not the read, which is capped: a 6000 x 4000
            // map is read at no more than 2048 on a side while fullSize stays 6000 x 4000.
            fullSize = PictureReader::naturalSize(full);
            shown = PictureReader::read(full, firstRead);
        }
        // A full-resolution picture that cannot be read now leaves the stored one to show.
        if (shown.isNull()) {
            shownPath = stored;
            fullSize = PictureReader::naturalSize(stored);
            // Only this read reports why, so the message below explains the stored picture's
            // failure.
            shown = PictureReader::read(stored, firstRead, &why);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory leaves shown null, so the message below gives this reason.
        why = QStringLiteral("there is not enough memory to hold it");
    }
    QApplication::restoreOverrideCursor();
    if (shown.isNull()) {
        Prompts::message(asker, QStringLiteral("The course map %1 cannot be shown: %2")
                                    .arg(QDir::toNativeSeparators(stored), why));
        return;
    }
    // When naturalSize gives an empty size, the read picture's own size is used.
    if (fullSize.isEmpty())
        fullSize = shown.size();

    WindowRegistry& registry = WindowRegistry::instance();
    // A window still showing another course's map shows this one instead.
    if (auto* open = registry.find<CourseMapWindow>())
        registry.unload(open);
    // Loaded only after a picture is in hand, so a failed read never leaves an empty window.
    auto* window = registry.load<CourseMapWindow>();
    // Full resolution is claimed only when the full file itself was read, not the stored fallback.
    window->showPicture(shownPath, std::move(shown), fullSize, shownPath == full);
    registry.show<CourseMapWindow>();
    window->picture->setFocus();
    // Focus goes to the picture so its keys zoom and pan at once; the map then opens fitted to the
    // window.
    window->picture->fitToWindow();
}

void CourseMapWindow::showPicture(const QString& path, QImage shown, const QSize& fullSize, bool fullResolution)
{
    m_shownPath = path;
    const QSize size = fullSize;
    m_detailReader->stop();
    picture->setPicture(std::move(shown), fullSize);
    // Example: course1.jpg read in full at 6000 x 4000 gives "course1.jpg (6000 x 4000 pixels),
    // full resolution".
    lblShown->setText(QStringLiteral("%1 (%2 x %3 pixels)%4")
                          .arg(QFileInfo(path).fileName())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(fullResolution ? QStringLiteral(", full resolution") : QString()));
    lblShown->setToolTip(QDir::toNativeSeparators(path));
}

void CourseMapWindow::readDetail(const QRect& part, const QSize& pixels)
{
    // The part is kept with the request; a later request overwrites both, so the decoded handler
    // pairs only the newest tag with the newest part.
    m_detailPart = part;
    m_detailReader->request(++m_detailTag, m_shownPath, pixels, part);
}

void CourseMapWindow::showZoom(double zoom)
{
    // The zoom is a factor: 1.5 shows as 150%, 0.333 as 33%.
    lblZoom->setText(QStringLiteral("%1%").arg(std::lround(zoom * 100)));
}
