#pragma once

// Fills the shared state, reads the settings file, sets the default course query and shows the
// splash window, or the first-use window when there is no settings file. Returns once it is up.
void Main();

// Run after a window is unloaded. When no window is left in sight, the Courses window comes back
// if it is loaded but hidden (a search from another window found nothing); otherwise every
// window still loaded is unloaded and the program ends, so no invisible process stays behind.
void afterWindowUnloaded();
