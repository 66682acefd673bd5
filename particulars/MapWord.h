#pragma once

#include <QRect>
#include <QString>

// One word printed on a course map, where it stands on the picture read (right way up) and how
// sure the reading is, 0 to 1. A page's own text layer gives words read for certain (1).
struct MapWord
{
    QString text;
    QRect box;
    double confidence = 0;
};
