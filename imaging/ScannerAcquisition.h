#pragma once

#include <QImage>
#include <QString>

class QWidget;

// A page from a scanner, the way a person gets it: the scanner is chosen (without asking when only
// one is connected), then the scan dialog reads the page. The windows stay responsive meanwhile.
struct Acquisition
{
    enum class Result { Scanned, Cancelled, NoDevice, Failed };

    Result result = Result::Cancelled;
    QImage page;     // when Scanned
    QString failure; // when Failed, in plain words

    bool scanned() const { return result == Result::Scanned; }
};

Acquisition acquirePage(QWidget* parent);

// Says over parent why nothing was scanned: that there is no scanner, or the failure. A cancel
// needs no words.
void reportAcquisition(QWidget* parent, const Acquisition& acquisition);
