#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target needs around the reader it feeds.
namespace Fuzz {

// Qt finds its plugins (picture readers, the SQLite driver) and the program's folder through the
// application object; one is made before the first input.
inline void startQt()
{
    static int argc = 1;
    static char name[] = "kestrova-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Qt's readers warn of every damaged input, the expected answer to most of them.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

// The input as bytes, without a copy: a read past its end is caught at the input's last byte,
// rather than within a copy's spare room.
inline QByteArray view(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QByteArrayView bytes(const uint8_t* data, size_t size)
{
    return QByteArrayView(data, qsizetype(size));
}

// A folder of this process for files that a reader is handed by name; removed at the end.
inline QString scratchFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kestrova-fuzz-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder: %s\n", qPrintable(folder.errorString()));
        std::abort();
    }
    return folder.path();
}

// Writes the input to a file whole; a target that cannot is of no use, so it stops.
inline void writeFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
}

// A property of the reader that an input broke: reported as a crash, with the input kept.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

}
