#pragma once

#include <optional>

// Kestrova is configured by its settings file alone: the only options are --help and --version,
// which print and end the program before any window or display is used. Anything else on the
// command line is refused with a message. Returns the exit status when the command line was
// answered, or nothing when the program is to start.
std::optional<int> answerCommandLine(int& argc, char* argv[]);
