#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes a file so that its name never shows it half-written: the bytes go to a file that has no
// name yet, are flushed to disk, and only then take the file's name, in one step. Where the file
// system cannot make a file without a name, a temporary file beside it stands in, called
// ".<name>.kestrova-" and six letters or digits; one left there by a killed process is removed
// the next time that file is written. A new file gets the mode new files normally get (the
// umask's); a replaced file keeps its mode. Failures are errno values, for the caller to report.
class SafeFile
{
public:
    enum class Existing { Replace, Refuse };

    // Symbolic links are followed when replacing: the file they lead to is written.
    SafeFile(const QString& path, Existing existing);
    ~SafeFile(); // an uncommitted file is given up: the old one, if any, stays as it was
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Allows writing into the file itself where no new file can be made in its folder but the
    // file can be written. A failure half-way then leaves it half-written.
    void setInPlaceFallback(bool allowed) { m_inPlaceFallback = allowed; }

    // Endings of the files a library makes beside the temporary file while it has it open by name
    // (SQLite's "-wal" and "-shm"): those a killed process left go with its temporary file.
    void setCompanionSuffixes(const QStringList& suffixes) { m_companionSuffixes = suffixes; }

    bool open();
    bool write(const QByteArray& bytes);
    // A name the file can be opened by before it is committed, for a library that reads or writes
    // it by name (SQLite): that of the temporary file beside it. Empty when it cannot have one.
    QString temporaryPath();
    // Flushes what is written to disk. May run on another thread while the file is only read.
    bool flush();
    // Flushes the bytes to disk, then puts the file in place and makes its name last. EEXIST when
    // refusing to replace.
    bool commit();
    void cancel();

    bool writesInPlace() const { return m_inPlace; }
    int error() const { return m_error; } // the errno of the first failure; 0 when none
    QString errorString() const;

private:
    // The prefix of the temporary files of a file of that name.
    static QString temporaryPrefix(const QString& fileName);
    bool fail(int error);
    int createUnnamed();
    int createNamed();
    bool giveName();
    bool putInPlace();
    void removeLeftovers() const;

    QString m_target;
    QString m_folder;
    QString m_fileName;
    Existing m_existing;
    bool m_inPlaceFallback = false;
    QStringList m_companionSuffixes;
    bool m_inPlace = false;
    int m_fd = -1;
    QString m_temporary; // the temporary file's path once it has a name
    int m_error = 0;
};
