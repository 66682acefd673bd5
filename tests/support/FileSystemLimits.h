#pragma once

#include <QFile>
#include <QString>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Stands in for a full disk: files this process writes cannot grow past the given size, and a
// write that would gets an error instead of the signal that would end the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
    bool m_set = false;
};

// A folder whose permissions are narrowed for the superuser too: the superuser's right to pass over
// file permissions is laid down on this thread while it lives, and taken up again after.
class LockedFolder
{
public:
    LockedFolder(const QString& path, QFile::Permissions permissions)
        : m_path(path), m_permissions(QFile::permissions(path))
    {
        m_set = QFile::setPermissions(path, permissions);
        syscall(SYS_capget, &m_header, m_capabilities);
        __user_cap_data_struct lowered[2] = {m_capabilities[0], m_capabilities[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &m_header, lowered);
    }
    ~LockedFolder()
    {
        syscall(SYS_capset, &m_header, m_capabilities);
        QFile::setPermissions(m_path, m_permissions);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool isSet() const { return m_set; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_set = false;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_capabilities[2]{};
};

// A folder nobody may write in.
class ReadOnlyFolder : public LockedFolder
{
public:
    explicit ReadOnlyFolder(const QString& path)
        : LockedFolder(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                 | QFile::ExeOther)
    {
    }
};

// A folder nobody may read.
class UnreadableFolder : public LockedFolder
{
public:
    explicit UnreadableFolder(const QString& path) : LockedFolder(path, QFile::Permissions()) {}
};
