#pragma once

#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

// The files under the folders looked in, found by name without regard to case. Every folder's
// path, every name and every name folded to one case lie in one block of bytes, with no object
// for each file: a tree of a hundred thousand files is indexed in a few allocations, and let go
// in as few. A file's path is made text only when it is asked for.
class FileNameIndex
{
public:
    // The files added next are in this folder, spelled as the file system spells it.
    void enterFolder(const char* folder, std::size_t length);
    // A file of the folder entered last. False, and the file left out, when its path is not text
    // (not UTF-8): the library could not hold it, and it would come back as another name.
    bool add(const char* name, std::size_t length);
    // Makes the names added so far searchable.
    void finish();

    // A file of the index, plus one; 0: none.
    using FileId = std::uint32_t;
    // For each name, a file of that name, without regard to case: the first of those files.
    std::vector<FileId> filesNamed(const std::vector<QStringView>& names) const;
    // The next file of the same name; 0 after the last.
    FileId nextOfName(FileId file) const { return m_files[file - 1].next; }
    // A file's path, as text.
    QString pathOf(FileId file) const;

private:
    struct Folder
    {
        std::uint32_t offset = 0; // its path, ending in "/"
        std::uint32_t length = 0;
        bool isText = true;
    };
    struct File
    {
        std::uint32_t folder = 0;
        std::uint32_t name = 0; // its name, then the same folded, one after the other
        std::uint32_t nameLength = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t next = 0; // the next file of the same folded name, plus one; 0 ends
    };
    // A name's place in the table: its hash beside it, so that probing past other names reads
    // nothing else.
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t file = 0; // the first file of the name, plus one; 0: the slot is free
    };

    const char* keyOf(const File& file) const { return m_bytes.data() + file.name + file.nameLength; }
    // The first file of this folded name, plus one; 0 when there is none.
    std::uint32_t firstNamed(const char* key, std::size_t length, std::uint32_t hash) const;
    std::size_t slotOf(std::uint32_t hash) const;

    std::vector<char> m_bytes;
    std::vector<Folder> m_folders;
    std::vector<File> m_files;
    std::vector<std::uint32_t> m_hashes; // of each file's folded name, until finish()
    std::vector<Slot> m_slots; // open addressing: one for each name
    int m_slotBits = 0;
};
