// The backup: the folder of the moment, the copies of the database and the other files, and
// the backup window.
#include "Backup.h"

#include "Clock.h"
#include "DialogService.h"
#include "FileError.h"
#include "Funcoes.h"
#include "Kit.h"
#include "LocalDatabase.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "TempFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

QString Pasta_Backup(const QDateTime &agora)
{
    return QDir(ProgramFolder::path()).filePath(agora.toString(QStringLiteral("ddMMyyHHmm")));
}

namespace {

QString semPasta(const QString &caminho)
{
    return QFileInfo(caminho).fileName();
}

// The cause of a failed file operation in the treasurer's words.
QString causa(int err, FileError::Missing falta = FileError::MissingFolder)
{
    return FileError::cause(err, falta);
}

int numeroDe(int err, FileError::Missing falta = FileError::MissingFolder)
{
    return FileError::number(err, falta);
}

// A copy that failed: the dialog names the file, the backup folder and the cause.
[[noreturn]] void falhaCopia(int numero, const QString &origem, const QString &destino, const QString &porque)
{
    throw OrvError(numero, QStringLiteral("%1: %2").arg(origem, porque),
                   QStringLiteral("Não foi possível copiar %1 para %2: %3.")
                       .arg(semPasta(origem), QDir::toNativeSeparators(QFileInfo(destino).absolutePath()), porque));
}

// An open SQLite connection, closed when it goes.
struct Conexao {
    sqlite3 *db = nullptr;
    ~Conexao()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    int sistema() const { return db ? sqlite3_system_errno(db) : 0; }
};

// The cause of a failed SQLite step, in words: the system's cause when the system failed (a
// full disk, a read-only or missing folder), else what SQLite met.
QString causaSqlite(int rc, const Conexao &c, FileError::Missing falta)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return causa(ENOSPC);
    case SQLITE_READONLY:
        return causa(EROFS);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (c.sistema() != 0)
            return causa(c.sistema(), falta);
        return (rc & 0xff) == SQLITE_IOERR ? causa(EIO) : QStringLiteral("não foi possível abrir o arquivo");
    case SQLITE_NOMEM:
        return causa(ENOMEM);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return causa(EACCES);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("a base de dados está ocupada com outra gravação");
    default:
        return QStringLiteral("falha da base de dados (código %1)").arg(rc);
    }
}

int numeroSqlite(int rc, const Conexao &c, FileError::Missing falta)
{
    if ((rc & 0xff) == SQLITE_FULL)
        return 61;
    if (((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_CANTOPEN) && c.sistema() != 0)
        return numeroDe(c.sistema(), falta);
    return 75;
}

bool danificada(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// The result of SQLite's quick check of a database: "ok" when it reads whole.
QString verifica(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    QString resultado;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            resultado += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return resultado;
}

} // namespace

QString Pasta_Recusada(const QString &pasta)
{
    struct stat st;
    if (::lstat(QFile::encodeName(pasta).constData(), &st) != 0)
        return QString();
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("A pasta de backup %1 é um link para outro lugar: nada foi copiado para ela.")
            .arg(QDir::toNativeSeparators(pasta));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 já existe e não é uma pasta: nada foi copiado para ela.").arg(QDir::toNativeSeparators(pasta));
    return QString();
}

void Copia_Banco(const QString &origem, const QString &destino)
{
    // Only a regular file is read: a named pipe under the database's name would hold the
    // backup for ever.
    if (const int e = SafeFile::whyNotRegular(origem))
        falhaCopia(numeroDe(e, FileError::MissingFile), origem, destino, causa(e, FileError::MissingFile));
    // Read as every other read is: a save cut short is rolled back first (a read-only copy
    // could not do it and would fail), and a file that is not ours is refused.
    LocalDatabase::open(origem, true);

    // The copy is made under a hidden temporary name beside the destination and renamed at the
    // end; a run killed meanwhile leaves only that hidden file, which the next backup removes.
    TempFile temp(destino);
    if (!temp.isOpen())
        falhaCopia(numeroDe(temp.error()), origem, destino, causa(temp.error()));
    const QByteArray tempNome = temp.nativePath();

    {
        Conexao de, para;
        int rc = sqlite3_open_v2(QFile::encodeName(origem).constData(), &de.db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            falhaCopia(numeroSqlite(rc, de, FileError::MissingFile), origem, destino, causaSqlite(rc, de, FileError::MissingFile));
        rc = sqlite3_open_v2(tempNome.constData(), &para.db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            falhaCopia(numeroSqlite(rc, para, FileError::MissingFolder), origem, destino, causaSqlite(rc, para, FileError::MissingFolder));
        sqlite3_busy_timeout(de.db, 5000);
        sqlite3_backup *b = sqlite3_backup_init(para.db, "main", de.db, "main");
        if (!b) {
            rc = sqlite3_extended_errcode(para.db);
            falhaCopia(numeroSqlite(rc, para, FileError::MissingFolder), origem, destino, causaSqlite(rc, para, FileError::MissingFolder));
        }
        int esperas = 0;
        // A writer of another window may hold the file for a moment: wait for it.
        while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++esperas > 100)
                break;
            sqlite3_sleep(50);
        }
        sqlite3_backup_finish(b);
        if (danificada(rc))
            throw LocalDatabase::damagedFile(origem);
        if (rc != SQLITE_DONE)
            falhaCopia(numeroSqlite(rc, para, FileError::MissingFolder), origem, destino, causaSqlite(rc, para, FileError::MissingFolder));

        // The copy must read back whole. The copy holds the pages of the database as they
        // are: when the database itself does not read whole either, it is damaged, and says so.
        if (verifica(para.db) != QLatin1String("ok")) {
            if (verifica(de.db) != QLatin1String("ok"))
                throw LocalDatabase::damagedFile(origem);
            falhaCopia(75, origem, destino, QStringLiteral("o arquivo copiado não confere"));
        }
    }
    if (const int e = temp.renameOver(destino))
        falhaCopia(numeroDe(e), origem, destino, causa(e));
}

void Remove_Sobras_Backup()
{
    static const QRegularExpression pastaBackup(QStringLiteral("^[0-9]{10}$"));
    const QDir pasta(ProgramFolder::path());
    for (const QString &nome : pasta.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (pastaBackup.match(nome).hasMatch())
            TempFile::sweepOnce(pasta.filePath(nome), {QStringLiteral("OrvLumedra.xex"), QStringLiteral("OrvLumedra.orv"),
                                                       QStringLiteral("impresso.orv"), QStringLiteral("recibo.orv")});
}

void Copia_Arquivo(const QString &origem, const QString &destino)
{
    try {
        const QByteArray dados = SafeFile::read(origem);
        const QFileDevice::Permissions permissoes = QFile::permissions(origem);
        SafeFile::write(destino, dados, permissoes);
    } catch (const FileFailure &e) {
        falhaCopia(e.number(), origem, destino, e.cause());
    }
}

Backup::Backup() : Janela(QStringLiteral("Backup"))
{
    Kit::Painel(this, QStringLiteral("Backup do Sistema"), 9600, 6300);
    Kit::Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Rotinas do Backup"), 240, 120, 3000);
    LstBackup = new Kit::ListaOrdenada(this, QStringLiteral("LstBackup"), 240, 420, 9100, 3300, 10, QStringLiteral("Arial Narrow"));
    Kit::CaixaPreta(LstBackup);
    CmdValida = Kit::Botao(this, QStringLiteral("CmdValida"), QStringLiteral("&Iniciar Backup"), 240, 3900, 2400, 480);
    Kit::Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Andamento do Processo"), 240, 4560, 3600);
    LblProgresso = Kit::Rotulo(this, QStringLiteral("LblProgresso"), QString(), 240, 4860, 7900, 330);
    LblProgresso->setFont(Fonte(QStringLiteral("DejaVu Sans Mono"), 9));
    LblAndam = Kit::Rotulo(this, QStringLiteral("LblAndam"), QString(), 8200, 4860, 1150, 330);
    LblAndam->setFont(Fonte(QStringLiteral("Courier New"), 10));
    LblAndam->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblOrv = Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 5500, 5520, 3840);
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(CmdValida, &QPushButton::clicked, this, [this] { Efetua_Backup(); });
}

void Backup::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
}

bool Backup::Efetua_Backup()
{
    if (ocupada())
        return false;
    // One run at a time; the window's closing waits for its end.
    CmdValida->setEnabled(false);
    const Ocupacao ocupacao(this, [this] { CmdValida->setEnabled(true); });

    Ampulheta ampulheta;
    LstBackup->limpa();
    m_falhas.clear();
    Remove_Sobras_Backup();
    QString origem, destino;
    // A failed step asks the common error dialog: Yes goes on with the next step, No stops.
    auto faz = [&](const std::function<void()> &acao, const QString &arquivo) {
        try {
            acao();
        } catch (const OrvError &e) {
            if (!Trata_Erro(e))
                return false;
            if (!arquivo.isEmpty())
                m_falhas << arquivo;
        }
        return true;
    };
    // Nothing is written through a backup folder that became something else meanwhile.
    auto naPasta = [&](const std::function<void()> &copia) {
        return [&, copia] {
            if (const QString recusa = Pasta_Recusada(destino); !recusa.isEmpty())
                throw OrvError(75, destino, recusa);
            copia();
        };
    };
    auto copia = [&](const QString &nome, const QString &copia) {
        return faz(naPasta([&] { Copia_Arquivo(QDir(origem).filePath(nome), QDir(destino).filePath(copia)); }), copia);
    };
    auto copiando = [&](const QString &n, const QString &arquivo) {
        return n + QStringLiteral(") Copiando arquivo ") + arquivo + QStringLiteral(" para ") + destino + QStringLiteral("...");
    };

    for (int t = 1; t <= 72; ++t) {
        bool segue = true;
        switch (t) {
        case 1:
            LstBackup->adiciona(QStringLiteral("1) Definindo pastas Origem e Destino..."), QVariant());
            origem = ProgramFolder::path();
            destino = Pasta_Backup(Clock::now());
            break;
        case 8:
            LstBackup->adiciona(QStringLiteral("2) Gerando a pasta destino ") + destino + QStringLiteral("..."), QVariant());
            // a folder of the same minute is used again; anything else under its name is not
            if (const QString recusa = Pasta_Recusada(destino); !recusa.isEmpty()) {
                Msg::box(recusa, Msg::Ok, Msg::Exclamation, Titulo());
                return false;
            }
            segue = faz(
                [&] {
                    if (::mkdir(QFile::encodeName(destino).constData(), 0777) != 0) {
                        const int e = errno;
                        if (e == EEXIST)
                            throw OrvError(75, destino, QStringLiteral("A pasta %1 já existe.").arg(QDir::toNativeSeparators(destino)));
                        throw OrvError(numeroDe(e), destino,
                                       QStringLiteral("Não foi possível criar a pasta %1: %2.")
                                           .arg(QDir::toNativeSeparators(destino), causa(e)));
                    }
                },
                QString());
            break;
        case 16:
            LstBackup->adiciona(copiando(QStringLiteral("3"), QStringLiteral("OrvLumedra.exe")), QVariant());
            segue = copia(QStringLiteral("OrvLumedra"), QStringLiteral("OrvLumedra.xex"));
            break;
        case 36:
            LstBackup->adiciona(copiando(QStringLiteral("4"), QStringLiteral("OrvLumedra.orv")), QVariant());
            segue = faz(naPasta([&] {
                            Copia_Banco(QDir(origem).filePath(QStringLiteral("OrvLumedra.orv")),
                                        QDir(destino).filePath(QStringLiteral("OrvLumedra.orv")));
                        }),
                        QStringLiteral("OrvLumedra.orv"));
            break;
        case 56:
            LstBackup->adiciona(copiando(QStringLiteral("5"), QStringLiteral("Impresso.orv")), QVariant());
            segue = copia(QStringLiteral("impresso.orv"), QStringLiteral("impresso.orv"));
            break;
        case 64:
            LstBackup->adiciona(copiando(QStringLiteral("6"), QStringLiteral("Recibo.orv")), QVariant());
            segue = copia(QStringLiteral("recibo.orv"), QStringLiteral("recibo.orv"));
            break;
        case 72:
            // Codes are drawn, not printed with a font: there is no font file to copy at 70.
            LstBackup->adiciona(QStringLiteral("8) FIM."), QVariant());
            break;
        default:
            break;
        }
        if (!segue)
            return false;
        LblAndam->setText(Kit::Percentual(t / 72.0, true));
        LblProgresso->setText(QString(t, QLatin1Char('=')));
        emit passoConcluido(t);
        Pausa(1000);
        QCoreApplication::processEvents();
    }
    if (m_falhas.isEmpty())
        Msg::box(QStringLiteral("Backup Concluido"), Msg::Ok, Msg::Information, Titulo());
    else
        Msg::box(QStringLiteral("Backup Concluido\rArquivos não copiados: ") + m_falhas.join(QStringLiteral(", ")), Msg::Ok,
                 Msg::Exclamation, Titulo());
    return true;
}

void Registra_Backup()
{
    Registra_Fabrica(QStringLiteral("Backup"), [] { return new Backup; });
}
