#include "relink/FileNameIndex.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>

namespace {

bool isAscii(const char* bytes, std::size_t length)
{
    return std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Names are compared as Windows compares them, without regard to case: by Unicode's case folding,
// which for ASCII, nearly every name, is a byte at a time.
QByteArray foldedText(const QString& name)
{
    return name.toCaseFolded().toUtf8();
}

std::uint32_t hashOf(const char* bytes, std::size_t length)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return hash;
}

}

void FileNameIndex::enterFolder(const char* folder, std::size_t length)
{
    Folder entered;
    entered.offset = std::uint32_t(m_bytes.size());
    m_bytes.insert(m_bytes.end(), folder, folder + length);
    if (length == 0 || folder[length - 1] != '/')
        m_bytes.push_back('/');
    entered.length = std::uint32_t(m_bytes.size() - entered.offset);
    entered.isText = isAscii(folder, length)
        || !QString::fromUtf8(folder, qsizetype(length)).contains(QChar::ReplacementCharacter);
    m_folders.push_back(entered);
}

bool FileNameIndex::add(const char* name, std::size_t length)
{
    if (m_folders.empty() || !m_folders.back().isText)
        return false;
    File file;
    file.folder = std::uint32_t(m_folders.size() - 1);
    file.name = std::uint32_t(m_bytes.size());
    file.nameLength = std::uint32_t(length);
    m_bytes.insert(m_bytes.end(), name, name + length);
    if (isAscii(name, length)) {
        std::transform(name, name + length, std::back_inserter(m_bytes), lowerAscii);
        file.keyLength = file.nameLength;
    } else {
        const QString text = QString::fromUtf8(name, qsizetype(length));
        if (text.contains(QChar::ReplacementCharacter)) {
            m_bytes.resize(file.name);
            return false;
        }
        const QByteArray key = foldedText(text);
        m_bytes.insert(m_bytes.end(), key.cbegin(), key.cend());
        file.keyLength = std::uint32_t(key.size());
    }
    m_hashes.push_back(hashOf(keyOf(file), file.keyLength));
    m_files.push_back(file);
    return true;
}

std::size_t FileNameIndex::slotOf(std::uint32_t hash) const
{
    // Fibonacci hashing: the top bits of the product depend on every bit of the hash.
    return (hash * 2654435769u) >> (32 - m_slotBits);
}

void FileNameIndex::finish()
{
    m_slotBits = 4;
    while ((std::size_t(1) << m_slotBits) < 2 * m_files.size())
        ++m_slotBits;
    m_slots.assign(std::size_t(1) << m_slotBits, Slot());
    const std::size_t mask = m_slots.size() - 1;
    for (std::uint32_t i = 0; i < m_files.size(); ++i) {
        File& file = m_files[i];
        const std::uint32_t hash = m_hashes[i];
        for (std::size_t at = slotOf(hash);; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.file == 0) {
                slot = {hash, i + 1};
                break;
            }
            const File& other = m_files[slot.file - 1];
            if (slot.hash == hash && other.keyLength == file.keyLength
                && std::equal(keyOf(file), keyOf(file) + file.keyLength, keyOf(other))) {
                file.next = slot.file;
                slot.file = i + 1;
                break;
            }
        }
    }
    m_hashes = {};
}

std::uint32_t FileNameIndex::firstNamed(const char* key, std::size_t length) const
{
    if (m_slots.empty())
        return 0;
    const std::uint32_t hash = hashOf(key, length);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = slotOf(hash); m_slots[at].file != 0; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash != hash)
            continue;
        const File& file = m_files[slot.file - 1];
        if (file.keyLength == length && std::equal(key, key + length, keyOf(file)))
            return slot.file;
    }
    return 0;
}

QStringList FileNameIndex::pathsNamed(QStringView name) const
{
    // Nearly every name is ASCII and short enough to be folded here, without allocating.
    char folded[256];
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    QByteArray key;
    std::uint32_t first = 0;
    if (ascii && name.size() <= qsizetype(sizeof folded)) {
        std::transform(name.cbegin(), name.cend(), folded, [](QChar c) { return lowerAscii(char(c.unicode())); });
        first = firstNamed(folded, std::size_t(name.size()));
    } else {
        key = foldedText(name.toString());
        first = firstNamed(key.constData(), std::size_t(key.size()));
    }
    QStringList paths;
    for (std::uint32_t at = first; at != 0; at = m_files[at - 1].next)
        paths.append(pathOf(m_files[at - 1]));
    if (paths.size() > 1)
        std::sort(paths.begin(), paths.end());
    return paths;
}

QString FileNameIndex::pathOf(const File& file) const
{
    const Folder& folder = m_folders[file.folder];
    QVarLengthArray<char, 1024> path;
    path.append(m_bytes.data() + folder.offset, folder.length);
    path.append(m_bytes.data() + file.name, file.nameLength);
    return QString::fromUtf8(path.constData(), path.size());
}
