#include "Backup.h"

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Kit.h"
#include "LocalDatabase.h"
#include "ProgramFolder.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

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
QString causa(int err)
{
    switch (err) {
    case EROFS:
    case EACCES:
    case EPERM:
        return QStringLiteral("somente leitura");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disco cheio");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

int numeroDe(int err)
{
    return err == ENOSPC || err == EDQUOT ? 61 : 75;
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
    QString erro() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sem memória"); }
};

// The cause of a failed SQLite step on the copy: a full disk and a read-only place in words,
// any other failure in SQLite's own text.
QString causaSqlite(int rc, const Conexao &c)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return causa(ENOSPC);
    case SQLITE_READONLY:
        return causa(EROFS);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (c.db && sqlite3_system_errno(c.db) != 0)
            return causa(sqlite3_system_errno(c.db));
        break;
    default:
        break;
    }
    return c.db ? c.erro() : QString::fromUtf8(sqlite3_errstr(rc));
}

int numeroSqlite(int rc, const Conexao &c)
{
    if ((rc & 0xff) == SQLITE_FULL)
        return 61;
    if (((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_CANTOPEN) && c.db)
        return numeroDe(sqlite3_system_errno(c.db));
    return 75;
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
    if (!QFile::exists(origem))
        falhaCopia(53, origem, destino, QStringLiteral("o arquivo não existe"));
    // Read as every other read is: a save cut short is rolled back first (a read-only copy
    // could not do it and would fail), and a file that is not ours is refused.
    LocalDatabase::open(origem, true);

    // The copy is made under a temporary name beside the destination and renamed at the end.
    QByteArray tempNome = QFile::encodeName(destino + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tempNome.data());
    if (fd < 0) {
        const int e = errno;
        falhaCopia(numeroDe(e), origem, destino, causa(e));
    }
    ::close(fd);
    struct Apaga {
        QByteArray nome;
        bool manter = false;
        ~Apaga()
        {
            if (!manter)
                ::unlink(nome.constData());
        }
    } apaga{tempNome};

    {
        Conexao de, para;
        int rc = sqlite3_open_v2(QFile::encodeName(origem).constData(), &de.db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            falhaCopia(75, origem, destino, de.erro());
        rc = sqlite3_open_v2(tempNome.constData(), &para.db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            falhaCopia(numeroSqlite(rc, para), origem, destino, causaSqlite(rc, para));
        sqlite3_busy_timeout(de.db, 5000);
        sqlite3_backup *b = sqlite3_backup_init(para.db, "main", de.db, "main");
        if (!b)
            falhaCopia(75, origem, destino, para.erro());
        int esperas = 0;
        // A writer of another window may hold the file for a moment: wait for it.
        while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++esperas > 100)
                break;
            sqlite3_sleep(50);
        }
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            falhaCopia(numeroSqlite(rc, para), origem, destino, causaSqlite(rc, para));

        // The copy must read back whole.
        sqlite3_stmt *st = nullptr;
        QString resultado;
        if (sqlite3_prepare_v2(para.db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                resultado += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (resultado != QLatin1String("ok"))
            falhaCopia(75, origem, destino, QStringLiteral("o arquivo copiado não confere"));
    }
    if (std::rename(tempNome.constData(), QFile::encodeName(destino).constData()) != 0) {
        const int e = errno;
        falhaCopia(numeroDe(e), origem, destino, causa(e));
    }
    apaga.manter = true;
}

void Copia_Arquivo(const QString &origem, const QString &destino)
{
    QFile de(origem);
    if (!de.exists())
        falhaCopia(53, origem, destino, QStringLiteral("o arquivo não existe"));
    if (!de.open(QIODevice::ReadOnly))
        falhaCopia(75, origem, destino, de.errorString());
    const QByteArray dados = de.readAll();
    if (de.error() != QFileDevice::NoError)
        falhaCopia(57, origem, destino, de.errorString());
    try {
        SafeFile::write(destino, dados, de.permissions());
    } catch (const OrvError &e) {
        const QString porque = e.number() == 61 ? causa(ENOSPC)
            : e.number() == 70                  ? causa(EROFS)
            : e.number() == 76                  ? QStringLiteral("a pasta não existe")
                                                : e.description();
        falhaCopia(e.number(), origem, destino, porque);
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
    setOcupada(true);
    struct Fim {
        Backup *j;
        ~Fim()
        {
            j->CmdValida->setEnabled(true);
            j->setOcupada(false);
        }
    } fim{this};

    Ampulheta ampulheta;
    LstBackup->limpa();
    m_falhas.clear();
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
                    if (!QDir().mkdir(destino))
                        throw OrvError(75, destino,
                                       QFileInfo::exists(destino)
                                           ? QStringLiteral("A pasta %1 já existe.").arg(QDir::toNativeSeparators(destino))
                                           : QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(destino)));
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
