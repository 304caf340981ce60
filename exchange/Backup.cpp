#include "Backup.h"

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Kit.h"
#include "ProgramFolder.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

QString Pasta_Backup(const QDateTime &agora)
{
    return QDir(ProgramFolder::path()).filePath(agora.toString(QStringLiteral("ddMMyyHHmm")));
}

namespace {

QString semPasta(const QString &caminho)
{
    return QFileInfo(caminho).fileName();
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

} // namespace

void Copia_Banco(const QString &origem, const QString &destino)
{
    if (!QFile::exists(origem))
        throw OrvError(53, semPasta(origem));
    // The copy is made under a temporary name beside the destination and renamed at the end.
    QTemporaryFile temp(destino + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        throw OrvError(75, temp.errorString());
    temp.close();
    const QByteArray tempNome = QFile::encodeName(temp.fileName());

    {
        Conexao de, para;
        if (sqlite3_open_v2(QFile::encodeName(origem).constData(), &de.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw OrvError(75, de.erro());
        if (sqlite3_open_v2(tempNome.constData(), &para.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw OrvError(75, para.erro());
        sqlite3_busy_timeout(de.db, 5000);
        sqlite3_backup *b = sqlite3_backup_init(para.db, "main", de.db, "main");
        if (!b)
            throw OrvError(75, para.erro());
        int rc;
        int esperas = 0;
        // A writer of another window may hold the file for a moment: wait for it.
        while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++esperas > 100)
                break;
            sqlite3_sleep(50);
        }
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            throw OrvError(rc == SQLITE_FULL ? 61 : 75, QString::fromUtf8(sqlite3_errstr(rc)));

        // The copy must read back whole.
        sqlite3_stmt *st = nullptr;
        QString resultado;
        if (sqlite3_prepare_v2(para.db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                resultado += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (resultado != QLatin1String("ok"))
            throw OrvError(75, QStringLiteral("A cópia do banco de dados não confere: ") + resultado);
    }
    if (std::rename(tempNome.constData(), QFile::encodeName(destino).constData()) != 0)
        throw OrvError(75, QString::fromLocal8Bit(strerror(errno)));
    temp.setAutoRemove(false);
}

void Copia_Arquivo(const QString &origem, const QString &destino)
{
    QFile de(origem);
    if (!de.exists())
        throw OrvError(53, semPasta(origem));
    if (!de.open(QIODevice::ReadOnly))
        throw OrvError(75, de.errorString());
    const QByteArray dados = de.readAll();
    if (de.error() != QFileDevice::NoError)
        throw OrvError(57, de.errorString());
    SafeFile::write(destino, dados, de.permissions());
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
    auto copia = [&](const QString &nome, const QString &copia) {
        return faz([&] { Copia_Arquivo(QDir(origem).filePath(nome), QDir(destino).filePath(copia)); }, copia);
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
            segue = faz(
                [&] {
                    if (!QDir().mkdir(destino))
                        throw OrvError(75, destino);
                },
                QString());
            break;
        case 16:
            LstBackup->adiciona(copiando(QStringLiteral("3"), QStringLiteral("OrvLumedra.exe")), QVariant());
            segue = copia(QStringLiteral("OrvLumedra"), QStringLiteral("OrvLumedra.xex"));
            break;
        case 36:
            LstBackup->adiciona(copiando(QStringLiteral("4"), QStringLiteral("OrvLumedra.orv")), QVariant());
            segue = faz(
                [&] {
                    Copia_Banco(QDir(origem).filePath(QStringLiteral("OrvLumedra.orv")),
                                QDir(destino).filePath(QStringLiteral("OrvLumedra.orv")));
                },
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
