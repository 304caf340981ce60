#pragma once

// The causes of failed file operations in the treasurer's words, worded here once: every
// message about a file that could not be read, written, copied or created names its cause
// this way ("disco cheio", "somente leitura", "sem permissão", "a pasta não existe", ...), never
// in the system's own English text.

#include "OrvError.h"

#include <QString>

namespace FileError {

// What a missing name means: the file that was to be read is not there, or the folder a new
// file or folder was to go into is not there.
enum Missing { MissingFile, MissingFolder };

// Not an errno value: the temporary file a write was filling was deleted by another program
// meanwhile (75, said as it is).
inline constexpr int TemporaryRemoved = -1000;
// Not an errno value: the name stands for a named pipe, a device or a socket, which no read of
// the program opens (75, "não é um arquivo comum").
inline constexpr int NotRegular = -1001;
// Not an errno value: the name is a symbolic link where the program takes only a file of its own
// (75, "é um link simbólico").
inline constexpr int SymbolicLink = -1002;

// Not an errno value: the name is a symbolic link to a name where no file is (53, "é um link para
// um arquivo que não existe").
inline constexpr int DanglingLink = -1003;

// The cause of a failure, from its errno value.
QString cause(int errnoValue, Missing missing = MissingFile);

// The error number the common dialog words for it: 61 disk full, 70 permission denied (a
// read-only folder or disk too), 53 file not found, 76 path not found, 58 file already
// exists, 57 device I/O error, 75 any other.
int number(int errnoValue, Missing missing = MissingFile);

} // namespace FileError

// A failed file operation: its number from the errno value, and as its detail a line naming
// the file and the cause ("<what> <file>: <cause>."). The cause alone is kept for a message
// of the caller's own.
class FileFailure : public OrvError {
public:
    FileFailure(int errnoValue, const QString &what, const QString &path, FileError::Missing missing);

    int errnoValue() const { return m_errno; }
    const QString &cause() const { return m_cause; }

private:
    int m_errno;
    QString m_cause;
};
