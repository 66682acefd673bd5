/*
 * Records crops, quarter turns and flips of a shown picture as edits to its source. m_kept is the
 * source rectangle still used, m_orientation a 2x2 integer matrix built up with then, and m_shown
 * the shown size. crop maps shown margins through the result scale and unturned back into source
 * pixels. rotateFlip composes a step matrix and swaps m_shown on odd quarter turns. orient applies
 * the built-up orientation to the kept pixels with one rotation and at most one mirror.
 */
#include "imaging/SourceEdits.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// One turn a quarter clockwise, with y pointing down: x' = -y, y' = x.
constexpr int quarterTurn[4] = {0, -1, 1, 0};

}

SourceEdits::Orientation SourceEdits::Orientation::then(const Orientation& next) const
{
    // The result is next times this, so applying it equals applying this first and then next.
    return {next.xx * xx + next.xy * yx, next.xx * xy + next.xy * yy, next.yx * xx + next.yy * yx,
            next.yx * xy + next.yy * yy};
}

bool SourceEdits::Orientation::operator==(const Orientation& other) const
{
    return xx == other.xx && xy == other.xy && yx == other.yx && yy == other.yy;
}

SourceEdits::SourceEdits(const QSize& source, const QSize& shown)
    : m_source(source), m_kept(QPoint(0, 0), source), m_shown(shown)
{
    // With nothing shown there is no scale to map crops through, so the kept rectangle is emptied.
    if (shown.isEmpty())
        m_kept = QRect();
}

QSize SourceEdits::resultSize() const
{
    // A zero xx means an odd number of quarter turns, so width and height swap: kept 400 x 300
    // turned once gives 300 x 400.
    return m_orientation.xx != 0 ? m_kept.size() : m_kept.size().transposed();
}

QRect SourceEdits::unturned(const QRect& turned) const
{
    // The turned picture's corner (0, 0) is where the kept pixels' extreme corner lands.
    const int w = m_kept.width();
    const int h = m_kept.height();
    const Orientation& o = m_orientation;
    // After one quarter turn (xx 0, xy -1, yx 1, yy 0) with kept 400 x 300: offsetX = -min(0, 0,
    // -300, -300) = 300 and offsetY = 0.
    const int offsetX = -std::min({0, o.xx * w, o.xy * h, o.xx * w + o.xy * h});
    const int offsetY = -std::min({0, o.yx * w, o.yy * h, o.yx * w + o.yy * h});
    // The matrix is orthogonal: its transpose turns back.
    auto back = [&](int x, int y) {
        x -= offsetX;
        y -= offsetY;
        return QPoint(o.xx * x + o.yx * y, o.xy * x + o.yy * y);
    };
    const QPoint a = back(turned.left(), turned.top());
    // The second point is the exclusive bottom-right, so a and b bound the rectangle in any
    // orientation, and min and abs put it back in normal form.
    const QPoint b = back(turned.left() + turned.width(), turned.top() + turned.height());
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

void SourceEdits::crop(const QMargins& margins)
{
    if (isNull())
        return;
    const QSize result = resultSize();
    // This maps shown pixels to result pixels: 200 shown over a result 400 wide gives 2.
    const double scaleX = double(result.width()) / m_shown.width();
    const double scaleY = double(result.height()) / m_shown.height();
    // Each edge of the cut to the nearest edge between source pixels, keeping at least one.
    auto edge = [](double shownEdge, double scale, int limit) {
        return std::clamp(int(std::lround(shownEdge * scale)), 0, limit);
    };
    const int left = edge(margins.left(), scaleX, result.width() - 1);
    const int top = edge(margins.top(), scaleY, result.height() - 1);
    // Result 400 wide, shown 200, margins left 10 and right 20: left = 20, right = lround(180 * 2)
    // = 360, so 340 columns are kept; right is at least left + 1, so a cut never empties.
    const int right = std::max(left + 1, edge(m_shown.width() - margins.right(), scaleX, result.width()));
    const int bottom = std::max(top + 1, edge(m_shown.height() - margins.bottom(), scaleY, result.height()));
    // The cut is in turned result pixels; unturned maps it into the kept rectangle's frame, and
    // the translation makes it source coordinates.
    m_kept = unturned(QRect(left, top, right - left, bottom - top)).translated(m_kept.topLeft());
    // m_shown follows the shown picture after the cut, giving the next crop its scale.
    m_shown = QSize(m_shown.width() - margins.left() - margins.right(),
                    m_shown.height() - margins.top() - margins.bottom());
}

void SourceEdits::rotateFlip(int angle, bool horizontally, bool vertically)
{
    if (isNull())
        return;
    Orientation step;
    // Only whole quarters count: 270 gives three turns and 100 gives one.
    for (int quarters = (angle / 90) % 4; quarters > 0; --quarters)
        step = step.then({quarterTurn[0], quarterTurn[1], quarterTurn[2], quarterTurn[3]});
    if (horizontally)
        step = step.then({-1, 0, 0, 1});
    if (vertically)
        step = step.then({1, 0, 0, -1});
    // The step comes after the edits already made.
    m_orientation = m_orientation.then(step);
    // Odd quarter turns swap the shown width and height; flips keep them.
    if (step.xx == 0)
        m_shown.transpose();
}

QImage SourceEdits::orient(QImage kept) const
{
    // Every turn and flip is one of four quarter turns, mirrored left to right or not.
    for (int quarters = 0; quarters < 4; ++quarters) {
        for (bool mirrored : {false, true}) {
            Orientation candidate;
            for (int q = 0; q < quarters; ++q)
                candidate = candidate.then({quarterTurn[0], quarterTurn[1], quarterTurn[2], quarterTurn[3]});
            if (mirrored)
                candidate = candidate.then({-1, 0, 0, 1});
            if (!(candidate == m_orientation))
                continue;
            if (quarters != 0)
                kept = kept.transformed(QTransform().rotate(90 * quarters));
            return mirrored ? std::move(kept).mirrored(true, false) : kept;
        }
    }
    return kept;
}
