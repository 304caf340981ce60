// The agenda window.
#include "Agenda.h"

#include "Comum.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Setor.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace Kit;

// Places every control at fixed coordinates. Leaving TxtDia runs Setor::Formata_Dia on it, and the
// save button runs CmdEnvia_Click. The list and the month combo are handed to JanelaRegistro
// through setLista and setMes. The tab order runs day, text, save, list, month.
Agenda::Agenda() : JanelaRegistro(QStringLiteral("Agenda"))
{
    Painel(this, QStringLiteral(" Agenda de Compromissos"), 8700, 7200);
    Label11 = Rotulo(this, QStringLiteral("Label11"), QStringLiteral("Mês de Referência"), 150, 120, 3000);
    CboMesAno = Combo(this, QStringLiteral("CboMesAno"), 150, 420, 3000, 405);
    Label1 = Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Dia"), 150, 960, 700);
    TxtDia = Caixa(this, QStringLiteral("TxtDia"), 150, 1260, 700, 405, QStringLiteral("I"), 2);
    TxtDia->setAlignment(Qt::AlignCenter);
    AoSair(TxtDia, [this] { Setor::Formata_Dia(TxtDia); });
    Label3 = Rotulo(this, QStringLiteral("Label3"), QStringLiteral("Descrição do Compromisso"), 1000, 960, 5000);
    TxtCompromisso = Caixa(this, QStringLiteral("TxtCompromisso"), 1000, 1260, 6500, 405, QStringLiteral("M"), 40);
    CmdEnvia = BotaoFigura(this, QStringLiteral("CmdEnvia"), Figura_Padrao(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Gravar"), 7700, 1080, 750, 705);
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });

    Rotulo(this, QStringLiteral("LblList"), QStringLiteral("Compromissos"), 150, 1860, 3000);
    auto *lista = new ListaOrdenada(this, QStringLiteral("LstAgenda"), 150, 2160, 8400, 4200, 12);
    LblRegs = lista->Contador(QStringLiteral("LblRegs"), 150, 6420, 3000);
    setLista(lista);
    connect(lista, &QListWidget::itemClicked, lista, &ListaOrdenada::atualizaContador);
    LblOrv = Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 6000, 6600, 2550, 300, 7.5);
    LblOrv->setAlignment(Qt::AlignRight);

    setMes(CboMesAno);
    setTabOrder(TxtDia, TxtCompromisso);
    setTabOrder(TxtCompromisso, CmdEnvia);
    setTabOrder(CmdEnvia, lista);
    setTabOrder(lista, CboMesAno);
}

void Agenda::Form_Load()
{
    // The window is centred only when there is a main window to centre it on.
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    if (!abreMes())
        return; // the month could not be read: the window closed
    TxtDia->setFocus();
    Foco_Ao_Ativar(this, TxtDia);
}

void Agenda::Carrega_Lancamentos()
{
    // Reloads the month through the base class's recarregaMes.
    recarregaMes();
}

// Runs ProcPesqAgenda for the period's church code, year and month. If Tenta reports a failure it
// returns false, leaving m_linhas and the registered rows as they were. Otherwise it rebuilds both
// from the rows read and appends each list text paired with the row's identity.
bool Agenda::Le_Mes(QVector<std::pair<QString, QVariant>> &linhas)
{
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqAgenda"), {periodo().codIg, periodo().ano, periodo().mes}); }))
        return false;
    // Read: what the window kept of the rows read before goes.
    m_linhas.clear();
    esqueceRegistros();
    for (; !rs.eof(); rs.moveNext()) {
        // The Linha column is the row's identity. It keys m_linhas and the registry, and it is the
        // data of each list item.
        const qint64 id = rs.integer(QStringLiteral("Linha"));
        const Linha l{int(rs.integer(QStringLiteral("Dia"))), rs.text(QStringLiteral("Descricao"))};
        m_linhas.insert(id, l);
        registra(id, lida(id, rs.value(QStringLiteral("Dia")), rs.value(QStringLiteral("Descricao"))));
        linhas.append({Linha_Agenda(l.dia, l.texto), id});
    }
    return true;
}

// An appointment has no code: its row's own identity names it, with its values (an identical
// appointment of the same day is another row).
RegistroLido Agenda::lida(qint64 id, const QVariant &dia, const QVariant &texto) const
{
    return doPeriodo(QStringLiteral("Agenda"), QStringLiteral("rowid"), id,
                     {{QStringLiteral("Dia"), dia}, {QStringLiteral("Descricao"), texto}});
}

void Agenda::CmdEnvia_Click()
{
    if (salva())
        TxtDia->setFocus();
}

// The checks run in order: month chosen, day filled, day from 1 to 31, description filled. The
// first failure returns nullopt before anything is written, so a day of "32" is refused with a
// warning.
std::optional<Kit::JanelaRegistro::Gravado> Agenda::Grava(const QVariant &antigo)
{
    Ampulheta ampulheta;
    const QString S = QStringLiteral("S");
    if (!Confere_Campo(CboMesAno, Label11, QStringLiteral("T"), S) || !Confere_Campo(TxtDia, Label1, QStringLiteral("0"), S))
        return std::nullopt;
    const int dia = Setor::Dia_Digitado(TxtDia->text());
    if (dia < 1 || dia > 31) {
        Setor::Aviso(QStringLiteral("Dia inválido. Preencha corretamente."));
        return std::nullopt;
    }
    if (!Confere_Campo(TxtCompromisso, Label3, QStringLiteral("T"), S))
        return std::nullopt;
    const QString texto = TxtCompromisso->text(); // stored as typed, blanks included
    qint64 id = 0;
    if (!Tenta([&] {
            Substitui(antigo, [&](LocalDatabase &db) {
                db.executeSaved(QStringLiteral("ProcInsAgenda"),
                                {periodo().codIg, periodo().ano, periodo().mes, QString::number(dia), texto});
                // Read on the same database right after the insert, last_insert_rowid is the new
                // row's identity.
                const RecordSet r = db.snapshot(QStringLiteral("SELECT last_insert_rowid() AS Linha"));
                id = r.integer(QStringLiteral("Linha"));
            });
        }))
        return std::nullopt;
    // The new row is kept locally, so Le can fill the fields without reading the month again.
    m_linhas.insert(id, Linha{dia, texto});
    registra(id, lida(id, dia, texto));
    return Gravado{Linha_Agenda(dia, texto), id};
}

// Fills the fields only from rows kept since the last read or save. It returns false for any other
// id. The day is padded to two digits, so 5 shows as "05".
bool Agenda::Le(const QVariant &id)
{
    const auto it = m_linhas.constFind(id.toLongLong());
    if (it == m_linhas.constEnd())
        return false;
    TxtDia->setText(QStringLiteral("%1").arg(it->dia, 2, 10, QLatin1Char('0')));
    TxtCompromisso->setText(it->texto);
    return true;
}

void Agenda::Limpa_Campos()
{
    TxtDia->clear();
    TxtCompromisso->clear();
}

bool Agenda::Dados_Em_Edicao() const
{
    // Text in either field counts as data being edited.
    return !TxtDia->text().isEmpty() || !TxtCompromisso->text().isEmpty();
}

QString Agenda::Pergunta_Remocao(const QListWidgetItem *item) const
{
    // Skips the first three characters of the item's text and takes up to 40 after them, trimmed,
    // as the name in the question.
    return QStringLiteral("Deseja remover ") + item->text().mid(3, 40).trimmed() + QStringLiteral(" ?");
}
