// The causes of failed file operations in the treasurer's words, and their error numbers.
#include "FileError.h"

#include <QDir>

#include <cerrno>

// Each errno value, and each of the program's own negative codes, gets a fixed phrase. Only ENOENT
// reads missing: MissingFile gives "o arquivo não existe" and MissingFolder gives "a pasta não
// existe". Any value not listed, errno or not, falls to the default, which shows the raw number as
// "falha do sistema (código N)".
QString FileError::cause(int e, Missing missing)
{
    switch (e) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("disco cheio");
    case EROFS: return QStringLiteral("somente leitura");
    case EACCES:
    case EPERM: return QStringLiteral("sem permissão");
    case ENOENT: return missing == MissingFile ? QStringLiteral("o arquivo não existe") : QStringLiteral("a pasta não existe");
    case ENOTDIR: return QStringLiteral("um arquivo ocupa o lugar de uma pasta do caminho");
    case EEXIST: return QStringLiteral("já existe");
    case EISDIR: return QStringLiteral("é uma pasta");
    case EIO: return QStringLiteral("erro de leitura ou gravação no disco");
    case EFBIG: return QStringLiteral("o arquivo ficaria grande demais");
    case ENAMETOOLONG: return QStringLiteral("o nome é longo demais");
    case EMFILE:
    case ENFILE: return QStringLiteral("arquivos abertos demais");
    case ENOMEM: return QStringLiteral("memória insuficiente");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("o arquivo está em uso");
    case ELOOP: return QStringLiteral("um laço de links, ou links demais no caminho");
    case ENOEXEC: return QStringLiteral("o arquivo não é um programa");
    case EXDEV: return QStringLiteral("o destino está em outro disco");
    case ENODEV:
    case ENXIO: return QStringLiteral("o disco não está disponível");
    case TemporaryRemoved: return QStringLiteral("o arquivo temporário da gravação foi apagado por outro programa");
    case NotRegular: return QStringLiteral("não é um arquivo comum");
    case SymbolicLink: return QStringLiteral("é um link simbólico");
    case DanglingLink: return QStringLiteral("é um link para um arquivo que não existe");
    default: return QStringLiteral("falha do sistema (código %1)").arg(e);
    }
}

// Several causes share one number. EROFS counts as permission denied (70) with EACCES and EPERM,
// and DanglingLink counts as file not found (53). TemporaryRemoved, NotRegular and SymbolicLink,
// like every unlisted value, end at 75.
int FileError::number(int e, Missing missing)
{
    switch (e) {
    case ENOSPC:
    case EDQUOT: return 61;
    case EACCES:
    case EPERM:
    case EROFS: return 70;
    case ENOENT: return missing == MissingFile ? 53 : 76;
    case DanglingLink: return 53;
    case ENOTDIR: return 76;
    case EEXIST: return 58;
    case EIO: return 57;
    default: return 75;
    }
}

// Example: what "Não foi possível ler o arquivo", path "/a/b.db", ENOENT and MissingFile give
// number 53 and the line "Não foi possível ler o arquivo /a/b.db: o arquivo não existe." The path
// is written with the platform's separators.
FileFailure::FileFailure(int e, const QString &what, const QString &path, FileError::Missing missing)
    : OrvError(FileError::number(e, missing),
               QStringLiteral("%1 %2: %3.").arg(what, QDir::toNativeSeparators(path), FileError::cause(e, missing)),
               QStringLiteral("%1 %2: %3.").arg(what, QDir::toNativeSeparators(path), FileError::cause(e, missing))),
      m_errno(e), m_cause(FileError::cause(e, missing))
{
}
