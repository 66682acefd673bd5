#pragma once

// Run before the QApplication is made, by the program and by every test or tool that shows the
// help browser. The web engine shares its drawing context with the windows, and refuses to start
// its sandbox as root (containers, CI): there, and only there, the sandbox is turned off.
void prepareWebEngine();
