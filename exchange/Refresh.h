#pragma once

// The refresh of the local support tables from the central system (Tarvex): the run over the
// eight items, the progress display they drive, cancelling, and the items themselves. No
// widget here: the window (Atualizacoes) shows what the run reports through a panel.

#include "Erros.h"
#include "LocalDatabase.h"
#include "RecordSet.h"

#include <QString>
#include <functional>
#include <optional>


// The three texts of the progress display for row `atual` of `total`.
struct TextoProgresso {
    QString registros; // LblRegAnd: "3/6 Registro(s)"
    QString barra;     // LblProgresso: one "=" per 1/35 of the way
    QString andamento; // LblAndam: "50%"
};
TextoProgresso Texto_Progresso(double atual, double total);
// The display of an item that starts.
TextoProgresso Texto_Progresso_Limpo();

// What the run shows on its window and asks of it.
class PainelAtualizacao {
public:
    virtual ~PainelAtualizacao() = default;
    virtual void mostraProgresso(const TextoProgresso &texto) { Q_UNUSED(texto); }
    // Whether the item's box is ticked (read when the run reaches the item).
    virtual bool marcado(int item) const { Q_UNUSED(item); return false; }
    // The item starts: its box turns white and bold and is ticked.
    virtual void inicioItem(int item) { Q_UNUSED(item); }
    // The item ended: its box is back to yellow and normal type, still ticked.
    virtual void fimItem(int item) { Q_UNUSED(item); }
    // Whether the cancel button holds the focus.
    virtual bool cancelaAtivo() const { return false; }
    // The next free code while items 2 and 7 add a row (the window's hidden TxtCodigo).
    virtual void mostraCodigo(const QString &codigo) { Q_UNUSED(codigo); }
};

class Atualizador {
public:
    explicit Atualizador(PainelAtualizacao &painel);

    // How a run ended.
    enum class Fim { Concluida, SemConexao, Cancelada, Interrompida };

    // The run: the reachability test, then every ticked item and items 6 and 8, in order;
    // every connection it opened is released at the end whatever ended it.
    Fim executa();

    // Runs one item: resets the display, highlights its box, runs its procedure.
    void Atualiza_Dados(int item);

    void Gera_Calculos();    // 1 TipoCalculo
    void Gera_Deptos();      // 2 Departamentos
    void Gera_Cargos();      // 3 Cargos
    void Gera_Igrejas();     // 4 Igrejas
    void Gera_Ofertas();     // 5 Ofertas
    void Gera_Saidas();      // 6 Saidas
    void Gera_Dizimistas();  // 7 Dizimos
    void Gera_Transmissao(); // 8 Transmissao

    void Mostra_Percent(double atual, double total);
    void Limpa_Percent();
    // The cancel test, a yield to pending events, and the pause of every progress update.
    void Refreshs();

    // The number of rows of a local table.
    static qint64 Conta_Regs(const QString &tabela);
    // The number of rows of the current central list.
    double Conta_Records() const;

    // The item at work and its running row and total.
    int item() const { return m_item; }
    double registro() const { return m_reg; }
    double total() const { return m_total; }

    // The fixed pauses in milliseconds: at the start of an item and after every progress
    // update. Tests and benchmarks set them to zero.
    static int pausaInicio;
    static int pausaPasso;

    // How long, in ms, a step of an item on the local database tries again while the file is
    // busy with other saves, before the file is said busy; and how long each try waits for it.
    static constexpr int esperaPelaGravacao = 30000;
    static constexpr int esperaPorTentativa = 50;
    // How long, in ms, an item's commit tries again, with no turn of the screen, while other
    // connections read the file, before the busy question: SQLite's busy wait of every save.
    static constexpr int esperaPeloCommit = LocalDatabase::busyWait;

private:
    // The central list of an item (nothing when there is no connection).
    bool lista(const QString &sql, const QVariantList &binds = {});
    // A step of an item on the local database (an opening, a read, the write lock, a commit).
    // SQLite waits for a file that another save holds (its busy timeout), but it looks again
    // only every few tens of milliseconds: while another instance saves one row after another,
    // its next save may take the file in each gap before the wait looks, and the wait ends
    // busy though no save held the file for long. So a step told busy (a save's 3260 or a
    // read's 3187) runs again, each try waiting for the file only esperaPorTentativa (the
    // connections it opens keep that wait), with a turn of the screen and the cancel button's
    // say between tries when cedeVez (a commit gives none: it holds the file while it waits,
    // see confirma), until the file stayed busy for `limite` (another instance's refresh item
    // holds it for its whole run); then the error goes to the caller (for a step of the item,
    // the common dialog says so, and its Yes runs the item again).
    void naVez(const std::function<void()> &passo, bool cedeVez = true, int limite = esperaPelaGravacao);
    // An item's writes in one transaction of their own.
    void gravaLocal(bool tudoOuNada, const std::function<void(LocalDatabase &)> &escreve);
    // An item's commit: tried again with no turn of the screen for esperaPeloCommit while the
    // file is busy, then the common dialog's busy question, as for any save: Sim tries the
    // commit again, Não leaves the transaction to be rolled back and ends the run.
    void confirma(Transaction &t);
    // The hourglass of the run, set again after a question answered Sim (the dialog puts the
    // normal pointer back).
    void ampulhetaDeNovo();
    // The cancel button holds the focus: says so and stops the run.
    void paraSeCancelado();

    PainelAtualizacao &m_painel;
    int m_item = 0;
    double m_reg = 0;
    double m_total = 0;
    std::optional<RecordSet> m_central;
    std::optional<Ampulheta> m_ampulheta;
};
