#pragma once

// The temporary file that a write fills before it takes its final name, and the sweep of the
// ones a killed run left behind.
//
// Every writer of the program (SafeFile, the workbook's save, the PDF printer, the backup's
// copy of the database, the blank database) makes its temporary file here: beside the final
// file, under the hidden name ".<final name>.orvtmp-XXXXXX" (six letters or digits), so that a
// run killed in the middle leaves nothing the user sees in a file list, and a name that says
// it is the program's: the marker "orvtmp-" is nothing a person types, so a user's own hidden
// copy (".OrvLumedra.orv.antigo", ".termo.xlsx.backup") never looks like one.
//
// The file is held under an exclusive lock (flock) for as long as it lives, which is how the
// sweep tells a leftover from the file of a run still writing (another instance of the
// program): a killed run's lock went with it. A file is never seen unlocked: its name is made
// and locked while its folder is held shared (flock on the folder), and a sweep holds the
// folder exclusively while it looks, so no sweep runs between the two.
//
// A killed run's leftovers are there when a run starts, so a folder is listed for a name's
// leftovers at most once in a run: the run notes what it swept where, and neither a new
// temporary file nor sweepOnce() looks through a folder again for a name swept there (the
// start-up sweeps the program folder's names, the printouts' among them, so a printout's file
// is made without listing the folder).

#include "FileError.h"

#include <QByteArray>
#include <QFileDevice>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TempFile {
public:
    // Sweeps the leftovers of finalPath's name in its folder, unless this run swept them there
    // already, then creates ".<name>.orvtmp-XXXXXX" there, new, empty and already locked, with
    // the given permissions. A failure leaves isOpen() false and the errno value in error().
    explicit TempFile(const QString &finalPath, QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Removes the file (and a journal SQLite left beside it) unless it took its final name.
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }
    int fd() const { return m_fd; } // open for reading and writing; every write goes through it
    QString path() const;
    const QByteArray &nativePath() const { return m_path; }

    // Renames the file over finalPath (replacing what is there) and makes the new name reach
    // the disk; then the lock goes. 0, or the errno value of the failed rename (the file is
    // then still here, and still removed at the end); Removed when another program deleted
    // the file while it was written.
    int renameOver(const QString &finalPath);

    // Gives the file the name finalPath only when no file has it (never replacing one), and
    // makes the new name reach the disk; then the lock goes. 0, EEXIST when the name is taken
    // (the file is still here), or the errno value of another failure.
    int renameNoReplace(const QString &finalPath);

    // Gives the file `from` the name `to`, never over a file that has that name: 0, EEXIST when
    // the name is taken, or the errno value of another failure.
    static int renameNoReplace(const QString &from, const QString &to);

    // The "errno value" of a temporary file that another program deleted while it was written.
    static constexpr int Removed = FileError::TemporaryRemoved;

    // Removes what killed runs left in folder of the temporary files of the given final names
    // (exact names, or patterns where "*" stands for any text): regular files of this user
    // named ".<final name>.orvtmp-XXXXXX" that no running program holds, with the "-journal"
    // SQLite may have left beside one. Nothing else is touched. Returns how many files went.
    // The names are noted as swept there in this run.
    static int sweep(const QString &folder, const QStringList &finalNames);
    // The same, and in the same listing the visible names the program's earlier versions gave
    // such files, matched whole by earlierNames (a name no user would give a file of theirs).
    static int sweep(const QString &folder, const QStringList &finalNames, const QRegularExpression &earlierNames);
    // The same as sweep() for the names this run has not swept in folder yet; with none left,
    // the folder is not listed.
    static int sweepOnce(const QString &folder, const QStringList &finalNames);

    // The marker that makes a hidden name the program's own ("orvtmp-").
    static const QString &marker();

    // The permissions as a file mode.
    static unsigned mode(QFileDevice::Permissions permissions);

private:
    int takeName(const QString &finalPath, bool replace);
    QByteArray m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_renamed = false;
};
