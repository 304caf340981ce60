// The record window: fields, a sorted list, save, double-click edit, Delete-key removal, the
// working month and the closing prompt.
#include "Kit.h"

#include "DialogService.h"
#include "Funcoes.h"

#include <QComboBox>
#include <QKeyEvent>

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

void JanelaRegistro::setMes(QComboBox *mes)
{
    m_mes = mes;
    AoSair(mes, [this] { recarregaMes(); });
}

void JanelaRegistro::abreMes()
{
    if (m_mes)
        Tenta([this] { Mostra_Periodo(m_mes); });
    recarregaMes();
}

void JanelaRegistro::recarregaMes()
{
    Ampulheta ampulheta;
    m_lista->limpa();
    Limpa_Campos();
    m_emEdicao = QVariant();
    QVector<std::pair<QString, QVariant>> linhas;
    if (Le_Mes(linhas))
        m_lista->carrega(linhas);
    Depois_Da_Mudanca();
}

bool JanelaRegistro::salva()
{
    Ampulheta ampulheta;
    const QVariant antigo = m_emEdicao;
    const std::optional<Gravado> g = Grava(antigo);
    if (!g)
        return false;
    // The stored row was replaced in the save's transaction: now the list follows.
    if (antigo.isValid())
        m_lista->remove(antigo);
    m_lista->adiciona(g->linha, g->id);
    m_emEdicao = QVariant();
    Limpa_Campos();
    Depois_Da_Mudanca();
    return true;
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
    // The stored row stays until the edited values are saved in its place.
    m_emEdicao = id;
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
    if (!Tenta([&] { Apaga(id); }))
        return false;
    m_lista->remove(id);
    if (m_emEdicao == id)
        m_emEdicao = QVariant(); // what the fields hold is saved as a new row
    Depois_Da_Mudanca();
    return true;
}

void JanelaRegistro::Form_Unload(bool &cancel)
{
    Q_UNUSED(cancel);
    if (Dados_Em_Edicao()
        && Msg::box(Pergunta_Salvar(), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsYes) == Msg::AnsYes)
        salva();
}

} // namespace Kit
