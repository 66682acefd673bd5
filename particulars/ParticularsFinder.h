#pragma once

#include "particulars/LibraryVocabulary.h"
#include "particulars/MapWord.h"
#include "particulars/ParticularProposal.h"

#include <QList>

// Turns the words printed on a course map into proposals for the course's fields. Words are read
// by the labels maps print ("Judge:", "Date:", "Yards", "Yds", "SCT", "Std. Course Time", the
// heights 24"/20"/16" or the classes L/M/S, in lines or in a table) and by the library's own
// values (a judge, level, event or club already in the library, found anywhere on the map).
// A wrong proposal costs the handler more than none: what is unclear, contradicted or read with
// little confidence is not proposed.
namespace ParticularsFinder {

ParticularProposals propose(const QList<MapWord>& words, const LibraryVocabulary& vocabulary);

}
