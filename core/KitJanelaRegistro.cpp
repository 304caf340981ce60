// The record window: fields, a sorted list, save, double-click edit, Delete-key removal, the
// working period and the closing prompt.
#include "Kit.h"

#include "DialogService.h"
#include "Funcoes.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace Kit {

JanelaRegistro::JanelaRegistro(const QString &nome, QWidget *parent) : Janela(nome, parent) {}

void JanelaRegistro::setLista(ListaOrdenada *lista)
{
    m_lista = lista;
    connect(lista, &QListWidget::itemDoubleClicked, this, [this] { edita(); });
    lista->installEventFilter(this);
}

bool JanelaRegistro::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == m_lista && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
        removeSelecionado();
    return Janela::eventFilter(obj, event);
}

RegistroLido JanelaRegistro::Lido(const QVariant &id) const
{
    return m_lidos.value(id.toString());
}

void JanelaRegistro::registra(const QVariant &id, RegistroLido registro)
{
    m_lidos.insert(id.toString(), std::move(registro));
}

RegistroLido JanelaRegistro::doPeriodo(const QString &tabela, const QString &chave, const QVariant &valor,
                                       std::initializer_list<std::pair<QString, QVariant>> outros) const
{
    RegistroLido r{tabela,
                   {{chave, valor},
                    {QStringLiteral("CodIg"), m_periodo.numCodIg()},
                    {QStringLiteral("Ano"), m_periodo.numAno()},
                    {QStringLiteral("Mes"), m_periodo.numMes()}}};
    for (const auto &c : outros)
        r.campos.append(c);
    return r;
}

void JanelaRegistro::esqueceRegistros()
{
    m_lidos.clear();
}

void JanelaRegistro::esquece(const QVariant &id)
{
    m_lidos.remove(id.toString());
    Esquece(id);
}

void JanelaRegistro::lePeriodo()
{
    m_periodo = PeriodoJanela::Le();
}

void JanelaRegistro::setMes(QComboBox *mes)
{
    m_mes = mes;
    AoSair(mes, [this] { recarregaMes(); });
}

void JanelaRegistro::mostraPeriodo()
{
    if (m_mes)
        Mostra_Periodo(m_mes, m_periodo);
}

bool JanelaRegistro::abreMes()
{
    if (recarregaMes())
        return true;
    // The month could not be read: an empty list would pass for a month without lines.
    fecha();
    return false;
}

bool JanelaRegistro::recarregaMes()
{
    Ampulheta ampulheta;
    const Periodo anterior = m_periodo;
    lePeriodo();
    QVector<std::pair<QString, QVariant>> linhas;
    if (!Le_Mes(linhas)) {
        // The list, the fields and the month box still show the month read before.
        m_periodo = anterior;
        return false;
    }
    Limpa_Campos();
    semEdicao(); // the row under edit is listed again with the month
    semRecusa();
    m_lista->carrega(linhas);
    mostraPeriodo();
    Depois_Da_Mudanca();
    return true;
}

bool JanelaRegistro::Relista()
{
    if (!m_mes)
        return false;
    QVector<std::pair<QString, QVariant>> linhas;
    if (!Le_Mes(linhas))
        return false;
    carregaLinhas(linhas);
    return true;
}

void JanelaRegistro::carregaLinhas(QVector<std::pair<QString, QVariant>> linhas)
{
    if (m_emEdicao.isValid()) {
        // The row under edit stays out of the list while its edit is open; its line as stored
        // now comes back if the edit is given up (none, when it was removed meanwhile).
        const QString emEdicao = m_emEdicao.toString();
        m_linhaEmEdicao = QString();
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            if (linhas[i].second.toString() == emEdicao) {
                m_linhaEmEdicao = linhas[i].first;
                linhas.remove(i);
                break;
            }
        }
    }
    m_lista->carrega(linhas);
}

void JanelaRegistro::Substitui(const QVariant &antigo, const std::function<void(LocalDatabase &)> &escreve)
{
    // The row in edition as it was read when its edit began: a list read again meanwhile may
    // hold what another instance stored under its identity since.
    const RegistroLido velho = !antigo.isValid()                                  ? RegistroLido()
        : antigo.toString() == m_emEdicao.toString() && m_lidoEmEdicao.valido() ? m_lidoEmEdicao
                                                                                 : Lido(antigo);
    if (antigo.isValid() && !velho.valido())
        throw RegistroAlterado();
    Na_Transacao([&](LocalDatabase &db) {
        if (antigo.isValid()) {
            // The row read must still be stored as it was read before anything is taken or
            // written: a code freed by its removal elsewhere may already be another's.
            Confere_Substituido(Apaga_Lido(db, velho));
            Ao_Apagar(db);
        }
        escreve(db);
    });
}

bool JanelaRegistro::salva()
{
    Ampulheta ampulheta;
    m_recusadaPeloGravado = false;
    QVariant antigo = m_emEdicao;
    QVariant tomado; // the row the replacing question took: given back if the save does not complete
    // While that save runs, the list and its count keep showing the row as the user saw it: a
    // check's message or the error dialog shown meanwhile never shows it gone.
    const auto descongela = qScopeGuard([this] { m_lista->setUpdatesEnabled(true); });
    if (!antigo.isValid() && m_substituivel.isValid()) {
        // A refusal said that Gravar asks whether the typed values replace the row of their
        // thing as it is stored now (the list shows it): asked only while the fields still name
        // that row.
        const QVariant id = Registro_Da_Chave();
        if (id.isValid() && id.toString() == m_substituivel.toString()) {
            if (Msg::box(QStringLiteral("Substituir ") + Nome_Do_Registro(id)
                             + QStringLiteral(", como está gravado agora, pelos dados digitados ?"),
                         Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo)
                != Msg::AnsYes)
                return false;
            // The row is taken as the one in edition, as the list read it: its line leaves the
            // list, and the save replaces it (or finds it changed again, and says so).
            if (m_lista->itemDoId(id)) {
                m_substituivel = QVariant();
                m_lista->setUpdatesEnabled(false);
                defineEdicao(id);
                antigo = id;
                tomado = id;
            }
        }
    }
    // Where one row holds one thing, the listed row of the thing the fields name: a refusal by
    // it is by what the list showed before the save, not by what was stored elsewhere meanwhile.
    const QVariant listada = Um_Registro_Por_Chave() ? Registro_Da_Chave() : QVariant();
    std::optional<Gravado> g;
    try {
        g = Grava(antigo);
    } catch (const RegistroAlterado &e) {
        // Saved elsewhere meanwhile, or removed: nothing was written. The row read is no
        // longer the stored one, so the fields now stand for a new row, and keep what was typed;
        // the list shows what is stored now, so that Gravar never repeats a row unseen.
        m_lista->setUpdatesEnabled(true);
        semEdicao();
        if (antigo.isValid())
            esquece(antigo);
        const bool relida = Relista();
        Depois_Da_Mudanca();
        m_recusadaPeloGravado = true;
        recusada(e.detail(), relida, true);
        return false;
    } catch (const GravacaoRecusada &e) {
        // Refused by a stored row (the same congregation of the month, the same code): nothing
        // was written, the edit (if any) goes on, and the list shows the stored rows. A row the
        // replacing question took is no edit of the user's: it goes back to the list.
        m_lista->setUpdatesEnabled(true);
        if (tomado.isValid())
            esqueceEdicao();
        const bool relida = Relista();
        Depois_Da_Mudanca();
        m_recusadaPeloGravado = !listada.isValid();
        if (m_aoFechar && !m_recusadaPeloGravado) {
            // the closing goes on: nothing is promised of the fields
            Msg::box(e.detail() + QStringLiteral("\rNada foi gravado."), Msg::Ok, Msg::Exclamation, Titulo());
            return false;
        }
        recusada(e.detail(), relida, false);
        return false;
    }
    if (!g) {
        // A check, or the file busy or an error answered Não: a row the replacing question took
        // is still stored as the list shows it.
        if (tomado.isValid())
            devolveSubstituido(tomado);
        return false;
    }
    // The stored row was replaced in the save's transaction: its line, out of the list while
    // the edit was open, does not come back; the new one goes in.
    semEdicao();
    if (antigo.isValid() && antigo.toString() != g->id.toString())
        esquece(antigo);
    m_lista->adiciona(g->linha, g->id);
    Limpa_Campos();
    semRecusa();
    Depois_Da_Mudanca();
    return true;
}

void JanelaRegistro::devolveSubstituido(const QVariant &id)
{
    // Its line comes back as the list read it, and the fields stand for a new row again: a save
    // that names another row never takes this one away.
    esqueceEdicao();
    m_substituivel = id;
    Depois_Da_Mudanca();
}

void JanelaRegistro::recusada(const QString &motivo, bool relida, bool novoRegistro)
{
    m_substituivel = QVariant();
    // What the next Gravar does with the typed values. Where one row holds one thing, a row of
    // the thing they name, listed as stored now, is replaced only after a question naming it;
    // with none listed they go in as a new row. Where the list could not be read, that is not
    // known, and nothing is promised.
    QString proximo;
    if (relida && Um_Registro_Por_Chave() && !m_emEdicao.isValid()) {
        const QVariant id = Registro_Da_Chave();
        if (id.isValid()) {
            m_substituivel = id;
            proximo = QStringLiteral(": Gravar pergunta se eles substituem ") + Nome_Do_Registro(id)
                + QStringLiteral(", como está gravado agora.");
        }
    }
    if (proximo.isEmpty() && novoRegistro && (relida || !Um_Registro_Por_Chave()))
        proximo = QStringLiteral(": Gravar os salva como um novo registro.");
    if (proximo.isEmpty())
        proximo = QStringLiteral(".");
    Msg::box(motivo + QStringLiteral("\rNada foi gravado. ")
                 + (relida ? QStringLiteral("A lista mostra agora os registros como estão gravados. ") : QString())
                 + QStringLiteral("Os dados digitados continuam nos campos") + proximo,
             Msg::Ok, Msg::Exclamation, Titulo());
}

void JanelaRegistro::semRecusa()
{
    m_substituivel = QVariant();
}

void JanelaRegistro::defineEdicao(const QVariant &id)
{
    if (m_emEdicao.isValid() && m_emEdicao != id)
        esqueceEdicao(); // an edit given up: its row is still stored, its line comes back
    // The line under edit leaves the list while its edit is open; its row stays stored until
    // the save replaces it.
    if (const QListWidgetItem *item = m_lista->itemDoId(id)) {
        m_linhaEmEdicao = item->text();
        m_lista->remove(id);
    }
    m_emEdicao = id;
    m_lidoEmEdicao = Lido(id);
}

void JanelaRegistro::semEdicao()
{
    m_emEdicao = QVariant();
    m_linhaEmEdicao.clear();
    m_lidoEmEdicao = RegistroLido();
}

void JanelaRegistro::esqueceEdicao()
{
    if (m_emEdicao.isValid() && !m_linhaEmEdicao.isNull() && !m_lista->itemDoId(m_emEdicao))
        m_lista->adiciona(m_linhaEmEdicao, m_emEdicao);
    semEdicao();
    semRecusa();
}

void JanelaRegistro::edita()
{
    const QListWidgetItem *item = m_lista ? m_lista->selecionado() : nullptr;
    if (!item)
        return;
    // The line's identity is taken before any question: a dialog gives the screen a turn, and
    // a list read again meanwhile holds other lines.
    const QVariant id = ListaOrdenada::idDe(item);
    if (Dados_Em_Edicao()
        && Msg::box(Pergunta_Sobrepor(), Msg::YesNo, Msg::Question, Titulo(),
                    Sobrepor_Por_Padrao() ? Msg::AnsYes : Msg::AnsNo)
            != Msg::AnsYes)
        return;
    if (!m_lista->itemDoId(id))
        return; // the line went while the question was open
    Ampulheta ampulheta;
    if (!Le(id))
        return;
    semRecusa(); // the fields hold that row now
    // The stored row stays until the edited values are saved in its place; its line leaves the
    // list meanwhile, and the totals follow the list.
    defineEdicao(id);
    Depois_Da_Mudanca();
}

QString JanelaRegistro::Pergunta_Remocao(const QListWidgetItem *item) const
{
    return QStringLiteral("Deseja remover ") + item->text().trimmed() + QStringLiteral(" ?");
}

void JanelaRegistro::removeSelecionado()
{
    const QListWidgetItem *item = m_lista ? m_lista->selecionado() : nullptr;
    if (!item)
        return;
    // The identity and the question come from the line before the question is shown.
    const QVariant id = ListaOrdenada::idDe(item);
    const QString pergunta = Pergunta_Remocao(item);
    if (pergunta.isEmpty()
        || Msg::box(pergunta, Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo) != Msg::AnsYes)
        return;
    if (!m_lista->itemDoId(id))
        return; // the line went while the question was open
    removeLinha(id);
}

bool JanelaRegistro::removeLinha(const QVariant &id)
{
    if (!Pode_Apagar(id))
        return false;
    Ampulheta ampulheta;
    const RegistroLido registro = Lido(id);
    bool alterado = !registro.valido();
    try {
        if (!alterado && !Tenta([&] {
                Na_Transacao([&](LocalDatabase &db) {
                    Confere_Substituido(Apaga_Lido(db, registro));
                    Ao_Apagar(db);
                });
            }))
            return false;
    } catch (const RegistroAlterado &) {
        alterado = true;
    }
    // Either way the row the line stood for is no longer stored: the line goes.
    m_lista->remove(id);
    esquece(id);
    if (m_emEdicao == id)
        semEdicao(); // what the fields hold is saved as a new row
    // What was changed elsewhere is listed as it is stored now.
    const bool relida = alterado && Relista();
    Depois_Da_Mudanca();
    if (alterado)
        Msg::box(QStringLiteral("O registro selecionado foi alterado ou removido em outra janela ou em outro programa. "
                                "Nada foi removido.")
                     + (relida ? QStringLiteral(" A lista mostra agora os registros como estão gravados.") : QString()),
                 Msg::Ok, Msg::Exclamation, Titulo());
    return !alterado;
}

void JanelaRegistro::Form_Unload(bool &cancel)
{
    if (Dados_Em_Edicao()
        && Msg::box(Pergunta_Salvar(), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsYes) == Msg::AnsYes)
        cancel = salvaAoFechar();
}

bool JanelaRegistro::salvaAoFechar()
{
    const QScopedValueRollback<bool> fechando(m_aoFechar, true);
    // A check's message, or a Não to a question or to the error dialog, and the window closes
    // with the typed entry unsaved, as the user was told; a refusal by what another window or
    // instance stored said that the typed values stay.
    return !salva() && m_recusadaPeloGravado;
}

} // namespace Kit
