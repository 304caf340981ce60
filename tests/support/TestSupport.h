#pragma once

#include "DialogService.h"
#include "PrintJob.h"

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// A folder of a test's own in the temporary folder, "orv-<tipo>-XXXXXX", removed (with all it
// holds) when the object goes. While its test lives the folder is held (flock on the folder)
// and holds the file "em-uso"; a test that died however it died (a kill -9, the SIGTERM of a
// time limit) leaves its folder unheld, and the next test that makes a folder removes it. A
// removal never follows a link: what a link points to stays.
class PastaDeTeste {
public:
    explicit PastaDeTeste(const QString &tipo);
    ~PastaDeTeste();
    PastaDeTeste(const PastaDeTeste &) = delete;
    PastaDeTeste &operator=(const PastaDeTeste &) = delete;
    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString filePath(const QString &nome) const;
    QString errorString() const { return m_erro; }

private:
    QString m_path;
    QString m_erro;
    int m_fd = -1;
};

// The tests of what a test killed outright leaves behind run a second copy of their own program
// as that test. Orfao_Vivo is the copy's part: with a program folder of its own, it starts what
// `inicia` starts (which gives that server's process id and folder, or 0 and the error), says on
// one line the process id, the server's folder and the program folder, and waits to be killed.
// Inicia_Orfao is the test's part: it starts the copy with the environment variable `variavel`
// set and gives the fields of that line (none when it did not come within espera ms).
int Orfao_Vivo(int argc, char **argv, const std::function<qint64(QString *pasta, QString *erro)> &inicia);
QStringList Inicia_Orfao(QProcess &filho, const char *variavel, int espera);
// A process that is gone, or dead and not yet reaped.
bool Processo_Terminou(qint64 pid);

// Removes a folder and everything in it without following any link (a link goes, what it
// points to stays); false when something could not be removed.
bool Remove_Arvore(const QString &pasta);

// A program folder of its own for one test: a blank database (unless asked otherwise),
// scripted dialogs, a fixed clock, a print recorder, and empty shared state.
class ProgramaTeste {
public:
    explicit ProgramaTeste(bool comBanco = true, const QDateTime &agora = QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    ~ProgramaTeste();

    QString pasta() const { return m_pasta; }
    QString arquivo(const QString &nome) const;
    Msg::ScriptedService &dialogos() { return *m_dialogos; }
    // Items recorded by the printer object since the last call to gravador().
    QVector<RecorderBackend::Item> &impressos() { return *m_impressos; }
    void gravador(); // routes Printer() to a fresh recorder

    // Writes a parameters row.
    void gravaParametros(int codigo, const QString &tipo, int mes, int ano, const QString &setor = QStringLiteral("SETOR 1"),
                         const QString &congrega = QStringLiteral("CENTRAL"));

private:
    // the program folder is "programa" inside it, so the hold on the test's folder is never a
    // hold on the program folder itself
    PastaDeTeste m_dir{QStringLiteral("programa")};
    QString m_pasta;
    std::shared_ptr<Msg::ScriptedService> m_dialogos;
    std::shared_ptr<QVector<RecorderBackend::Item>> m_impressos;
};

// A small file system of the test's own (tmpfs), where the machine lets the test mount one.
class TmpFs {
public:
    // options as the tmpfs takes them ("size=1m,mode=0755"); flags as mount(2) takes them
    // (MS_NOEXEC)
    explicit TmpFs(const QString &options, unsigned long flags = 0);
    ~TmpFs();
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const;
    bool remountReadOnly();
    // Fills the file system to its last byte (a file named "enchimento").
    void fill();

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// A named pipe at a path, for the tests of readers that must never open one. A thread of the
// test keeps its writing end ready and closes it at once whenever something opens the pipe to
// read, so a reader that opens it anyway reads an empty file instead of waiting for ever (and
// the test fails on what it then says, never hanging); aberturas() counts those openings.
class PipeNomeado {
public:
    explicit PipeNomeado(const QString &caminho);
    ~PipeNomeado();
    PipeNomeado(const PipeNomeado &) = delete;
    PipeNomeado &operator=(const PipeNomeado &) = delete;
    bool ok() const { return m_ok; }
    int aberturas() const { return m_aberturas; }

private:
    QByteArray m_caminho;
    bool m_ok = false;
    std::atomic<bool> m_fim{false};
    std::atomic<int> m_aberturas{0};
    std::thread m_escritor;
};

// Leaves the SQLite file at path as a crash in the middle of a long save leaves it: pages of
// the save already in the file and its (hot) journal beside it. insert is one row of the save
// with one bound text; false when the save did not reach the file.
bool Gravacao_Interrompida(const QString &path, const QString &insert);

// While it lives, SQLite's default file layer is one of the test's own, which watches the saves on
// the file `banco`: the first of them to reach its very end (every page of it written into the
// file, page 1 with its change counter included, only its journal left to remove) leaves a copy
// of the file and of that journal at `copia` and `copia`-journal, as a crash at that moment
// leaves them; the save itself then ends as always. Connections opened before it keep the layer
// they opened with.
class CorteNoFimDaGravacao {
public:
    CorteNoFimDaGravacao(const QString &banco, const QString &copia);
    ~CorteNoFimDaGravacao();
    CorteNoFimDaGravacao(const CorteNoFimDaGravacao &) = delete;
    CorteNoFimDaGravacao &operator=(const CorteNoFimDaGravacao &) = delete;
    bool copiou() const;
};

// A free TCP port on 127.0.0.1 for a server of a test's own.
int Porta_Livre();
// Waits until the server just started listens on 127.0.0.1:porta (up to 30 s); false, with
// the reason, when it ended or never listened.
bool Espera_Servidor(QProcess &servidor, int porta, QString *motivo);
// Stops such a server: asked to end, then killed when it has not ended within espera ms.
void Para_Servidor(QProcess &servidor, int espera = 15000);

// What a window's fields show, by name ("TxtDia=05"): the text of its editable text boxes and
// of its combo boxes, and its options, in the order of its children (read-only boxes, the
// totals, are left out).
QStringList Campos_Da_Janela(const QWidget &janela);

// Another program in the middle of its own save on the database file at path, through a
// connection of its own: "IMMEDIATE" keeps every other save out, "EXCLUSIVE" every read too.
// Released (rolled back) by solta() or when the object goes.
class BaseOcupada {
public:
    explicit BaseOcupada(const QString &path, const QString &modo = QStringLiteral("EXCLUSIVE"));
    ~BaseOcupada();
    BaseOcupada(const BaseOcupada &) = delete;
    BaseOcupada &operator=(const BaseOcupada &) = delete;
    bool ok() const { return m_ok; }
    void solta();

private:
    QString m_conexao;
    bool m_ok = false;
};

// Damages the first page of a table of the SQLite file at path, as a failing disk would: its
// first bytes overwritten. False when the table or the file could not be reached.
bool Danifica_Tabela(const QString &path, const QString &tabela);

// Runs a command; returns its standard output (empty and a failure message on error).
QString executa(const QString &programa, const QStringList &argumentos, int *codigo = nullptr);

// The words of one page of a PDF (from 1) as poppler's `pdftotext -bbox` reads them, with
// their boxes in millimetres of the page.
struct PalavraPdf {
    QString texto;
    QRectF caixa;
};
QVector<PalavraPdf> Palavras_Pdf(const QString &pdf, int pagina);

// Where a form picture drawn at (5, 5), 200 x 280 mm, has ink inside a rectangle of the page
// (millimetres): the first such point, or nothing when the rectangle is blank paper.
std::optional<QPointF> Tinta_Na_Figura(const QImage &figura, const QRectF &mm);

// The amounts ("#,##0.00", a sign included) on the pages of a closing printed to PDF, each
// checked against the picture of the closing form: a line of the form under it is a fault,
// and one in the closing boxes (from 219 mm down) must have a border on each side that runs
// past its top and bottom. valores: "page amount"; falhas: each amount that does not lie
// inside its box, and why.
struct ValoresNaFolha {
    QStringList valores;
    QStringList falhas;
};
ValoresNaFolha Valores_Na_Folha(const QString &pdf, int paginas, const QImage &figura);
