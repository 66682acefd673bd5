#pragma once

#include <QList>
#include <QString>

// A value read off a course map for one of the course's fields, for the handler to take or leave.
struct ParticularProposal
{
    QString column;    // the Courses column it is for: "Judge", "Date", "SCT_large" ...
    QString value;     // the text proposed for the field
    QString read;      // what was read on the map, label and all: "SCT 24\": 42"
    double confidence; // how sure the reading is, 0 to 1
};

using ParticularProposals = QList<ParticularProposal>;
