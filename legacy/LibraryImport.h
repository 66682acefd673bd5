#pragma once

class QWidget;

// "Import Library...": asks for a library (of the earlier Windows program, or another Kestrova
// library), merges it into Kestrova's library with a progress bar and Stop, and reports how many
// rows came, were skipped and could not be read.
void importLibrary(QWidget* parent);
