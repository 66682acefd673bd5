#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Copies the course database into its backup file while the database may be open and in use.
// The copy is made under a read transaction, so that it holds one committed state, into a
// temporary file beside the backup; it is checked, flushed to disk and only then renamed over the
// earlier backup: a backup that fails or is stopped leaves the earlier one as it was. A change
// another program left unfinished when it was killed is undone first, as SQLite does for any
// program that may write: the copy holds the last committed state.
namespace DatabaseBackup {

enum class Stage { Copying, Checking };

// Called between steps: steps copied so far and in all while copying, 0 and 0 while waiting for a
// change under way or checking. Returning false stops the backup.
using Progress = std::function<bool(Stage stage, int done, int total)>;

struct Options
{
    Progress progress;
    // How long a change in progress may keep the database from being read before giving up.
    std::chrono::milliseconds lockWait{10000};
};

// The failure number of a backup stopped through its progress.
constexpr long Stopped = 18;

// Throws AppError saying in plain words why the backup was not made.
void copy(const QString& source, const QString& target, const Options& options = {});

}
