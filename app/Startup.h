#pragma once

// Fills the shared state, reads the settings file, sets the default course query and shows the
// splash window. Returns once the splash window is up.
void Main();
