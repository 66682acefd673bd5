#pragma once

#include <Qt>

// What a key does in a records window (the Courses window and the performance windows), which
// sees every key before its controls: Escape closes, the paging and arrow keys move, with Ctrl
// alone to the first or last row.
enum class RecordKey { None, Close, First, Previous, Next, Last };

RecordKey recordKeyFor(int key, Qt::KeyboardModifiers modifiers);
