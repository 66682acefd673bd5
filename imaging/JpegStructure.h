#pragma once

#include <QByteArrayView>

// What a walk over a JPEG's markers finds, from its start to its end-of-image marker, without
// decoding anything.
struct JpegStructure
{
    enum class End { Whole, CutShort, BadSegmentLength };
    End end = End::CutShort;
    // Start-of-scan markers: a progressive JPEG is drawn in one pass a scan, and a decoder works
    // through every scan however small the picture is wanted.
    int scans = 0;
};

// Walks the markers from the start up to the end-of-image marker; whatever follows it (phones
// append a video to a "motion photo") is not part of the picture. Segments are skipped by their
// length (an embedded thumbnail with them); in the entropy-coded data after a start of scan
// every 0xFF is escaped, so the first real marker ends it. Stray bytes between segments are
// passed over, as the decoder does.
JpegStructure walkJpeg(QByteArrayView bytes);
