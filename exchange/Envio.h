#pragma once

// The send of a month to the central system (Tarvex), apart from its window: the checks that
// come before it, the look-up of the expense accounts, and the transaction that replaces the
// month. The month is the one the window lists (its congregation, month and year as read with
// its lines), never the parameters read again during the send. The window (ExpTarvex) shows
// what they report through a panel.

#include "Exportacao.h"
#include "Fechamento.h"
#include "PeriodoJanela.h"
#include "RecordSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// What a send shows on its window and asks of it.
class PainelEnvio {
public:
    virtual ~PainelEnvio() = default;
    // The status line, repainted at once (the screen gets a turn).
    virtual void mensagem(const QString &texto) = 0;
    // The status line emptied, without a turn.
    virtual void limpaMensagem() = 0;
    // The cash box picked by hand in an earlier run, if any; the choice is hidden again.
    virtual std::optional<qint64> caixaEscolhido() = 0;
    // The sector's cash boxes offered to pick from (throws OrvError as a look-up does).
    virtual void carregaCaixas(const QString &codigo) = 0;
    // Line i is the one being sent: the list follows the run.
    virtual void linhaAtual(int i) = 0;
    // Line i of n is done: the progress display shows it and the screen gets a turn.
    virtual void progresso(int i, int n) = 0;
    // Whether the cancel button holds the focus.
    virtual bool cancelado() const = 0;
};

// The central ledger table of the send.
QString Tabela_Envio();

// Look-ups in the central system, each on a connection of its own; error 91 when there is no
// connection (the reachability test has said why).
QString Busca_Setor(const QString &codigo);
QString Busca_Caixa_Interno(const QString &codigo);
// Every cash box of the congregation's sector (Codigo, Descricao).
RecordSet Caixas_Do_Setor(const QString &codigo);
QString Caixa_Fechado(int mes, int ano, qint64 caixa);

// The accounts of the expense lines in one look-up: the number of each account key, 4710 for a
// key the central system does not hold; semNumero: the keys whose account has no number, in
// the lines' order.
struct ContasEnvio {
    QHash<QString, qint64> contas;
    QStringList semNumero;
};
ContasEnvio Busca_Contas(const QStringList &linhas);

// For the validation: the account keys of these lines that the central system holds without
// their number, so that the validation refuses what the send would. Nothing is asked when no
// line names an account. When the accounts cannot be read (no network, the host does not
// answer or is not configured, the account refused, no ODBC driver, a failed query), nothing
// is found and motivo says why in a few words; nothing is shown or asked (the send checks
// again and says why it cannot go on).
struct ContasConferidas {
    QStringList semNumero;
    QString motivo; // empty when the accounts were read, or when there was none to read
};
ContasConferidas Confere_Contas(const QStringList &linhas);

// What the checks found: the month's context, the accounts, and whether the month's earlier
// rows are to be replaced.
struct PlanoEnvio {
    ContextoEnvio ctx;
    QHash<QString, qint64> contas;
    bool sobrepor = false;
};

// The checks before a send of these lines of the period, in their order, with their status
// lines and questions (reachability, version, sector, cash box, closed month, earlier rows,
// accounts, the overwrite question). Nothing when the send must not go on: the reason has been
// shown.
std::optional<PlanoEnvio> Confere_Envio(PainelEnvio &painel, const PeriodoJanela &periodo, const QStringList &linhas);

// The period's entries as the export lists them: offerings, then tithes, then expenses, each
// kind in the order of the cash book; each its entry line and its amount as stored, which the
// totals and the send take (the line's ten columns cut an amount stored wider by another tool).
QVector<LinhaFechamento> Linhas_Do_Mes(const PeriodoJanela &periodo);
// The entry lines of those entries.
QStringList Textos_Das_Linhas(const QVector<LinhaFechamento> &linhas);

// Marks the period's month as transmitted when its entries are still the entries sent: the
// month is read and the mark written in one local transaction that holds the file's write lock
// from its start, so that no save comes between the check and the mark. False, and nothing
// written, when the month changed meanwhile.
bool Marca_Mes_Enviado(const PeriodoJanela &periodo, const QVector<LinhaFechamento> &enviadas);

// Replaces the plan's month in one transaction on a connection that the run holds alone: the
// earlier rows (when agreed), the local mark of the month, one row per entry with its amount as
// stored. True when committed; a failure goes to the common dialog, whose Yes runs the whole
// transaction again on a new connection.
bool Transmite_Mes(PainelEnvio &painel, const PlanoEnvio &plano, const QVector<LinhaFechamento> &linhas);
