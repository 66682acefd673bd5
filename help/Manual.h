#pragma once

#include <QString>

// Kestrova's manual: pages installed with the program in the folder "manual" of the program
// folder, so that help works without a network. "index.html" is its first page and
// "search.html" looks words up in all of its pages.
namespace Manual {

QString folder();

// The address of one page of the manual, a file name such as "courses.html".
QString pageAddress(const QString& page);
QString homeAddress();
// The search page, looking up these words (none: the empty search page).
QString searchAddress(const QString& words = QString());

// The page shown for a file that is not there. When the whole manual is missing it says so and
// where the manual belongs, rather than leaving the help window blank.
QString missingPageHtml(const QString& filePath);

}
