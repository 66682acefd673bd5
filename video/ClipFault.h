#pragma once

#include <QString>

// Why the player could not play a clip, judged from the file itself.
enum class ClipFault {
    Missing,     // no readable file at the path
    NotAVideo,   // a file, but not a video or sound recording (empty, text, a picture...)
    Undecodable, // a recording that is damaged or in a format no installed decoder reads
};

ClipFault clipFault(const QString& path);
