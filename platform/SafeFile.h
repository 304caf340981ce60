#pragma once

// The program's safe file writes.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TempFile;

// The one way the program writes a file of its own (the INI file, the settings file, a
// downloaded update): the bytes go into a new hidden file in the same folder (a TempFile),
// created with its final permissions from the first byte, synced and only then renamed over the
// final name. A failure
// leaves nothing under the final name (an existing file stays as it was) and raises
// FileFailure, which names the file and the cause: 61 disk full, 70 permission denied (a
// read-only folder or file system), 76 folder not found, 75 any other failure.
namespace SafeFile {

inline constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions Shared = OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// `check`, when given, reads the written temporary file before the rename; false stops the
// write (75).
void write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
           const std::function<bool(const QString &tempPath)> &check = {});

// The same write piece by piece (a download): nothing is under the final name before
// commit(), and a writer that goes uncommitted leaves nothing behind.
class Writer {
public:
    Writer(const QString &path, QFileDevice::Permissions permissions);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void write(const QByteArray &bytes);
    void commit(const std::function<bool(const QString &tempPath)> &check = {});

private:
    void discard();
    QString m_path;
    std::unique_ptr<TempFile> m_temp;
    int m_fd = -1; // the temporary file as the opener opened it for writing
};

// Writes the bytes into a new file that only this user can write, in a new folder
// "<parent>/.<fileName>.orvtmp-XXXXXX" that only this user can enter, and gives its path: nobody else
// can put other bytes under that name. The folder goes when this object goes, unless kept.
class PrivateCopy {
public:
    PrivateCopy(const QByteArray &bytes, const QString &parent, const QString &fileName, QFileDevice::Permissions permissions);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy &) = delete;
    PrivateCopy &operator=(const PrivateCopy &) = delete;
    QString path() const { return m_path; }
    QString folder() const { return m_folder; }
    void keep() { m_keep = true; } // the folder outlives this object (a started program uses it)

    // Removes the folders of such copies that were kept in parent (".<fileName>.orvtmp-XXXXXX"): only
    // a real folder of this user (never a link) that holds nothing but the regular file
    // fileName; no link in it is followed, and a folder holding anything else stays whole.
    // Returns how many folders went.
    static int removeKept(const QString &parent, const QString &fileName);

private:
    QString m_folder;
    QString m_path;
    QString m_fileName;
    bool m_keep = false;
};

// The whole of a regular file (through a link too); a failure raises FileFailure (53 when the
// file does not exist). Only a regular file is opened, and without waiting: a named pipe (which
// would wait for a writer for ever), a device or a folder under the name is refused, never
// read (75 "não é um arquivo comum", "é uma pasta").
QByteArray read(const QString &path);

// Why path does not name a regular file, as the errno value FileError words (a link is
// followed): the system's own (ENOENT), EISDIR for a folder, FileError::NotRegular for a named
// pipe, a device or a socket; 0 when it does.
int whyNotRegular(const QString &path);

// The whole of a regular file of at most maxBytes, opened without following a link and without
// waiting: a link, a named pipe, a device, a folder or a larger file is never read (nothing is
// returned then, nor when the file cannot be read).
std::optional<QByteArray> readRegular(const QString &path, qint64 maxBytes);

// Removes the files of the given names from folder that are regular files of this user; a
// link (never followed), a folder or another user's file of such a name stays. Returns how
// many went.
int removeLeftovers(const QString &folder, const QStringList &names);

// Where a write sends its bytes: given the descriptor its temporary file holds (the file is
// never opened again by its name), a descriptor open for writing that this write then owns, or
// -1 with errno set. By default a duplicate of the held one. Tests hand in another opener to
// see a write fail for real (the device "/dev/full" has no space left); an empty opener
// restores the default.
using Opener = std::function<int(int heldFd)>;
void setOpener(Opener opener);

} // namespace SafeFile
