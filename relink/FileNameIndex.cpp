/*
 * Indexes the names of files under a set of folders so that a name can be looked up without regard
 * to case. enterFolder appends a folder's path, ending in '/', to the shared byte block. Each add
 * after it stores a file's name and then its folded key directly behind it, and records the key's
 * hash. finish builds an open-addressed table from those hashes, with one slot per distinct key;
 * files sharing a key are chained through File::next. filesNamed folds its queries the same way
 * and probes that table, and pathOf joins a folder's bytes with a name's. Calls must run
 * enterFolder, then add, then finish, then the lookups.
 */
#include "relink/FileNameIndex.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// A zero length gives true, since all_of over an empty range holds.
bool isAscii(const char* bytes, std::size_t length)
{
    return std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only 'A' to 'Z' change: 'Q' (0x51) becomes 'q' (0x71). Every other byte, including each byte of
// a multi-byte UTF-8 sequence, passes through unchanged.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Names are compared as Windows compares them, without regard to case: by Unicode's case folding,
// which for ASCII, nearly every name, is a byte at a time.
QByteArray foldedText(const QString& name)
{
    // For an ASCII name this yields the same bytes as lowerAscii. A stored name and a query
    // therefore meet at one key whichever branch folded each.
    return name.toCaseFolded().toUtf8();
}

std::uint32_t hashOf(const char* bytes, std::size_t length)
{
    // For an empty key no byte is mixed in, and the result is the starting value 2166136261.
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return hash;
}

}

// Lengths are not checked. A folder of length 0 is stored as "/" alone.
void FileNameIndex::enterFolder(const char* folder, std::size_t length)
{
    Folder entered;
    entered.offset = std::uint32_t(m_bytes.size());
    m_bytes.insert(m_bytes.end(), folder, folder + length);
    if (length == 0 || folder[length - 1] != '/')
        m_bytes.push_back('/');
    // The stored length counts the added '/': "/music" takes 6 bytes from the caller and 7 in the
    // block. pathOf relies on that '/' to join folder and name.
    entered.length = std::uint32_t(m_bytes.size() - entered.offset);
    // Pure ASCII is text at once. Anything else is decoded, and is refused when decoding had to
    // insert a replacement character.
    entered.isText = isAscii(folder, length)
        || !QString::fromUtf8(folder, qsizetype(length)).contains(QChar::ReplacementCharacter);
    m_folders.push_back(entered);
}

bool FileNameIndex::add(const char* name, std::size_t length)
{
    // Nothing is stored when no folder was entered or the current folder is not text.
    if (m_folders.empty() || !m_folders.back().isText)
        return false;
    File file;
    file.folder = std::uint32_t(m_folders.size() - 1);
    file.name = std::uint32_t(m_bytes.size());
    file.nameLength = std::uint32_t(length);
    // The key is written directly after the name, which is where keyOf looks for it (name +
    // nameLength).
    m_bytes.insert(m_bytes.end(), name, name + length);
    if (isAscii(name, length)) {
        // Grows the block by the name's length, then writes the lowercase copy into that new tail.
        // "Song.MP3" is stored as "Song.MP3song.mp3", with nameLength and keyLength both 8.
        m_bytes.resize(m_bytes.size() + length);
        std::transform(name, name + length, m_bytes.end() - std::ptrdiff_t(length), lowerAscii);
        file.keyLength = file.nameLength;
    } else {
        const QString text = QString::fromUtf8(name, qsizetype(length));
        if (text.contains(QChar::ReplacementCharacter)) {
            // Cuts the block back to where this name began, so a refused name leaves no bytes
            // behind.
            m_bytes.resize(file.name);
            return false;
        }
        const QByteArray key = foldedText(text);
        m_bytes.insert(m_bytes.end(), key.cbegin(), key.cend());
        // The key's length is taken from the folded UTF-8 itself, since folding may change the
        // number of bytes.
        file.keyLength = std::uint32_t(key.size());
    }
    // The hash is held in m_hashes only until finish. A file added after finish is in no slot.
    m_hashes.push_back(hashOf(keyOf(file), file.keyLength));
    m_files.push_back(file);
    return true;
}

// Valid only once finish has set m_slotBits. For example, with 4 bits the shift is 28, so the slot
// is the product's top 4 bits.
std::size_t FileNameIndex::slotOf(std::uint32_t hash) const
{
    // Fibonacci hashing: the top bits of the product depend on every bit of the hash.
    return (hash * 2654435769u) >> (32 - m_slotBits);
}

void FileNameIndex::finish()
{
    // The table has at least 16 slots and at least twice as many slots as files, as a power of
    // two. For 100 files, 2 × 100 = 200, so it gets 256 slots (8 bits). Slots hold distinct keys,
    // which number no more than files, so at most half are taken, and every probe reaches a free
    // slot.
    m_slotBits = 4;
    while ((std::size_t(1) << m_slotBits) < 2 * m_files.size())
        ++m_slotBits;
    m_slots.assign(std::size_t(1) << m_slotBits, Slot());
    // Because the size is a power of two, this mask makes the probe wrap from the last slot back
    // to slot 0.
    const std::size_t mask = m_slots.size() - 1;
    for (std::uint32_t i = 0; i < m_files.size(); ++i) {
        File& file = m_files[i];
        const std::uint32_t hash = m_hashes[i];
        // Linear probing from the hashed slot.
        for (std::size_t at = slotOf(hash);; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.file == 0) {
                // Ids are indexes plus one, because 0 marks a free slot.
                slot = {hash, i + 1};
                break;
            }
            const File& other = m_files[slot.file - 1];
            // The same hash, length and bytes mean the same key. The file goes to the front of
            // that key's chain, so a chain lists files newest first.
            if (slot.hash == hash && other.keyLength == file.keyLength
                && std::equal(keyOf(file), keyOf(file) + file.keyLength, keyOf(other))) {
                file.next = slot.file;
                slot.file = i + 1;
                break;
            }
        }
    }
    // The slots keep the hashes now, so the per-file copy is released.
    m_hashes = {};
}

std::uint32_t FileNameIndex::firstNamed(const char* key, std::size_t length, std::uint32_t hash) const
{
    // Before finish there is no table, and every lookup finds nothing.
    if (m_slots.empty())
        return 0;
    const std::size_t mask = m_slots.size() - 1;
    // Stops at the first free slot, where a key not yet met would have been placed.
    for (std::size_t at = slotOf(hash); m_slots[at].file != 0; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        // Comparing the stored hash first skips the byte comparison for most other keys.
        if (slot.hash != hash)
            continue;
        const File& file = m_files[slot.file - 1];
        if (file.keyLength == length && std::equal(key, key + length, keyOf(file)))
            return slot.file;
    }
    return 0;
}

std::vector<FileNameIndex::FileId> FileNameIndex::filesNamed(const std::vector<QStringView>& names) const
{
    // Offsets are stored rather than pointers, because folded reallocates as it grows.
    struct Key
    {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::uint32_t hash = 0;
    };
    std::vector<char> folded;
    std::vector<Key> keys;
    keys.reserve(names.size());
    for (QStringView name : names) {
        Key key;
        key.offset = folded.size();
        // ASCII names are folded one code unit at a time, exactly as add folds ASCII names. Others
        // go through foldedText, as in add.
        if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
            folded.resize(key.offset + std::size_t(name.size()));
            std::transform(name.cbegin(), name.cend(), folded.begin() + std::ptrdiff_t(key.offset),
                           [](QChar c) { return lowerAscii(char(c.unicode())); });
        } else {
            const QByteArray text = foldedText(name.toString());
            folded.insert(folded.end(), text.cbegin(), text.cend());
        }
        key.length = folded.size() - key.offset;
        key.hash = hashOf(folded.data() + key.offset, key.length);
        keys.push_back(key);
    }

    // The table is larger than the processor's caches: each name's slot, then its file, is
    // fetched while the names before it are looked up, rather than waited for one at a time.
    constexpr std::size_t slotsAhead = 16;
    // Slots are fetched 16 names ahead. When a name is 8 ahead, its slot has usually arrived and
    // its file can be fetched too. Only the first probed slot is read, so on a collision the
    // fetched file is a guess, and a wrong guess only costs time.
    constexpr std::size_t filesAhead = 8;
    // A name with no file keeps 0.
    std::vector<FileId> found(names.size(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!m_slots.empty() && i + slotsAhead < keys.size())
            __builtin_prefetch(&m_slots[slotOf(keys[i + slotsAhead].hash)]);
        if (!m_slots.empty() && i + filesAhead < keys.size()) {
            const Slot& slot = m_slots[slotOf(keys[i + filesAhead].hash)];
            if (slot.file != 0)
                __builtin_prefetch(&m_files[slot.file - 1]);
        }
        found[i] = firstNamed(folded.data() + keys[i].offset, keys[i].length, keys[i].hash);
    }
    return found;
}

// id must be nonzero, as returned by filesNamed or nextOfName. Folder and name are joined into a
// buffer on the stack, which moves to the heap past 1024 bytes, and decoded once.
QString FileNameIndex::pathOf(FileId id) const
{
    const File& file = m_files[id - 1];
    const Folder& folder = m_folders[file.folder];
    QVarLengthArray<char, 1024> path;
    path.append(m_bytes.data() + folder.offset, folder.length);
    path.append(m_bytes.data() + file.name, file.nameLength);
    return QString::fromUtf8(path.constData(), path.size());
}
