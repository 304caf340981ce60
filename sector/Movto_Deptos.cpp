// The window of a department's movements.
#include "Movto_Deptos.h"

#include "Comum.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "VbText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyle>

using namespace Kit;

namespace {

// The carried balance met a month that another instance filled meanwhile (no OrvError: no error
// dialog, and nothing written).
struct MesJaLancado {};

} // namespace

// Builds every control and wires its handlers. Nothing is read from the database here; that waits
// for Form_Load.
Movto_Deptos::Movto_Deptos() : JanelaRegistro(QStringLiteral("Movto_Deptos"))
{
    Painel(this, QStringLiteral(" Lançamento de Departamentos"), 13650, 8100);
    Label11 = Rotulo(this, QStringLiteral("Label11"), QStringLiteral("Mês de Referência"), 150, 60, 2900);
    CboMesAno = Combo(this, QStringLiteral("CboMesAno"), 150, 360, 2900, 405);
    Label13 = Rotulo(this, QStringLiteral("Label13"), QStringLiteral("Departamento"), 3200, 60, 4000);
    CboDepto = Combo(this, QStringLiteral("CboDepto"), 3200, 360, 5200, 405);
    // activated is emitted only when the user picks an item, so the setCurrentIndex calls in
    // Form_Load and Carrega_Lancamentos never trigger a reload.
    connect(CboDepto, &QComboBox::activated, this, [this] { CboDepto_Click(); });
    OptEntrada = Opcao(this, QStringLiteral("OptEntrada"), QStringLiteral("&Entrada"), 8900, 270, 1900, 480, 15.75);
    OptSaida = Opcao(this, QStringLiteral("OptSaida"), QStringLiteral("&Saída"), 11000, 270, 1900, 480, 15.75);
    // Entrada starts checked, matching the "E" default of m_historicos and the descriptions
    // Form_Load reads.
    OptEntrada->setChecked(true);
    // clicked also fires on the option already checked, which just reads its descriptions again.
    connect(OptEntrada, &QRadioButton::clicked, this, [this] { OptEntrada_Click(); });
    connect(OptSaida, &QRadioButton::clicked, this, [this] { OptSaida_Click(); });

    Label1 = Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Dia"), 150, 900, 900);
    TxtDia = Caixa(this, QStringLiteral("TxtDia"), 150, 1200, 900, 405, QStringLiteral("I"), 2);
    TxtDia->setAlignment(Qt::AlignCenter);
    AoSair(TxtDia, [this] { Setor::Formata_Dia(TxtDia); });
    Label2 = Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Descrição do Histórico"), 1200, 900, 5000);
    CboHistorico = Combo(this, QStringLiteral("CboHistorico"), 1200, 1200, 8400, 405, true);
    CboHistorico->setToolTip(QStringLiteral("Use Seta Abaixo para selecionar histórico"));
    // Capitals, and no key at all from 51 characters on.
    Filtro_Limitado(CboHistorico, QStringLiteral("M"), 51);
    // Keys typed into an editable combo reach its line edit, so the filter goes on both;
    // eventFilter reacts to F5 from either one.
    CboHistorico->installEventFilter(this);
    if (CboHistorico->lineEdit())
        CboHistorico->lineEdit()->installEventFilter(this);
    Label3 = Rotulo(this, QStringLiteral("Label3"), QStringLiteral("Valor R$"), 9750, 900, 2000);
    TxtValor = Caixa(this, QStringLiteral("TxtValor"), 9750, 1200, 2400, 405, QStringLiteral("V"));
    TxtValor->setAlignment(Qt::AlignCenter);
    AoSair(TxtValor, [this] { Setor::Formata_Valor(TxtValor); });
    CmdEnvia = BotaoFigura(this, QStringLiteral("CmdEnvia"), Figura_Padrao(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Gravar"), 12450, 1020, 750, 705);
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });
    // This hidden box holds the code of the last saved movement; Grava fills it.
    TxtCodigo = Caixa(this, QStringLiteral("TxtCodigo"), 0, 0, 100, 100, QString(), 8);
    TxtCodigo->hide();

    auto *lista = new ListaOrdenada(this, QStringLiteral("LstDeptos"), 150, 2100, 13350, 4500, 14.25);
    // The headings are padded to fixed widths (7, 49 and 11 characters). Giving the label the
    // list's font makes that padding line up with the list lines.
    auto *colunas = Rotulo(this, QStringLiteral("LblColunas"),
                           QStringLiteral("Dia T  ") + Alinha_Texto(QStringLiteral("Descrição dos Históricos"), 49, QStringLiteral("E"))
                               + QStringLiteral("Entradas R$") + Alinha_Texto(QStringLiteral("Saídas R$"), 11, QStringLiteral("D")),
                           150, 1740, 13350, 360);
    colunas->setFont(lista->font());
    colunas->setIndent(3);
    LblRegs = lista->Contador(QStringLiteral("LblRegs"), 150, 6660, 3000);
    setLista(lista);

    // Each pair is the box name and its caption. The loop places them 2700 apart from 4200: at
    // 4200, 6900 and 9600.
    const char *totais[][2] = {{"TxtEntradas", "Entradas R$"}, {"TxtSaidas", "Saídas R$"}, {"TxtSaldo", "Saldo R$"}};
    QLineEdit **caixas[] = {&TxtEntradas, &TxtSaidas, &TxtSaldo};
    for (int i = 0; i < 3; ++i) {
        const int l = 4200 + i * 2700;
        Rotulo(this, QStringLiteral("LblTot%1").arg(i), QString::fromUtf8(totais[i][1]), l, 6660, 2500);
        *caixas[i] = CaixaLeitura(this, QString::fromLatin1(totais[i][0]), l, 6960, 2500, 405);
    }
    // This goes through Cor so that m_cores records yellow; Timer_Timer blinks by comparing
    // against that record.
    Cor(TxtSaldo, Amarelo);
    LblOrv = Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 11400, 7560, 2100, 300, 7.5);
    LblOrv->setAlignment(Qt::AlignRight);
    Cor(OptEntrada, Amarelo);
    Cor(OptSaida, Amarelo);

    // Each tick runs Timer_Timer; the bool the tick passes is ignored.
    Timer = new Pisca(this, [this](bool) { Timer_Timer(); });

    // The totals and the month box are read only and stops of Tab, after the list.
    Ordem_Tab(this, {CboDepto, TxtDia, CboHistorico, TxtValor, CmdEnvia, lista, TxtEntradas, TxtSaidas, TxtSaldo,
                     CboMesAno, OptEntrada, OptSaida});
}

// The colour is recorded before it is applied, because Timer_Timer reads m_cores rather than the
// widget. A colour set any other way goes unseen by the blink. The balance box is coloured through
// CaixaPreta, every other widget through CorTexto.
void Movto_Deptos::Cor(QWidget *w, const QColor &cor)
{
    m_cores[w] = cor;
    if (w == TxtSaldo)
        CaixaPreta(w, cor);
    else
        CorTexto(w, cor);
}

void Movto_Deptos::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // The working month is read and shown first; departments and the "E" descriptions are read
    // after it.
    lePeriodo();
    Mostra_Periodo(CboMesAno, periodo());
    // One question for the opening: a read that failed (answered Não) ends it, and the window,
    // whose empty lists would pass for no departments and no descriptions, closes.
    const bool lido = Carrega_Combo(CboDepto, QStringLiteral("SELECT Codigo, Descricao FROM Departamentos WHERE CodIg = ?"),
                                    QStringLiteral("Descricao"), QStringLiteral("Codigo"), {Setor::ParamInt(1)}, true);
    // No department is chosen after loading, so the list stays empty until the user picks one.
    CboDepto->setCurrentIndex(-1);
    // This short-circuits: when the departments were not read, the descriptions are not tried.
    if (!lido || !Carrega_Historico(QStringLiteral("E"))) {
        fecha();
        return;
    }
    CboDepto->setFocus();
}

bool Movto_Deptos::Carrega_Historico(const QString &tipo)
{
    // Kind "S" reads Saidas, appending the code to each description (for example "LUZ" with code 7
    // becomes "LUZ CT:7"). Any other kind reads Ofertas.
    const QString sql = tipo == QLatin1String("S")
        ? QStringLiteral("SELECT Descricao || ' CT:' || Codigo AS Descr FROM Saidas WHERE CodIg = ?")
        : QStringLiteral("SELECT Descricao AS Descr FROM Ofertas WHERE CodIg = ?");
    if (!Carrega_Combo(CboHistorico, sql, QStringLiteral("Descr"), QString(), {Setor::ParamInt(1)}, true)) {
        // Not read: the box offers what it offered, and the kind stays that of its items.
        (m_historicos == QLatin1String("S") ? OptSaida : OptEntrada)->setChecked(true);
        return false;
    }
    // Any kind other than "S" is stored as "E".
    m_historicos = tipo == QLatin1String("S") ? tipo : QStringLiteral("E");
    return true;
}

QString Movto_Deptos::EntSai() const
{
    // Returns an empty string only when neither option is checked.
    return OptEntrada->isChecked() ? QStringLiteral("E") : OptSaida->isChecked() ? QStringLiteral("S") : QString();
}

void Movto_Deptos::OptEntrada_Click()
{
    Carrega_Historico(QStringLiteral("E"));
    TxtDia->setFocus();
}

void Movto_Deptos::OptSaida_Click()
{
    Carrega_Historico(QStringLiteral("S"));
    TxtDia->setFocus();
}

bool Movto_Deptos::Escolhe_Tipo(QRadioButton *opcao)
{
    // Nothing is read when the option is already checked. This relies on the invariant
    // Carrega_Historico keeps even on failure: the checked option names the kind in the box.
    if (opcao->isChecked())
        return true;
    opcao->setChecked(true);
    const bool lido = Carrega_Historico(opcao == OptSaida ? QStringLiteral("S") : QStringLiteral("E"));
    TxtDia->setFocus();
    return lido;
}

bool Movto_Deptos::eventFilter(QObject *obj, QEvent *event)
{
    // Releasing F5 in the description box re-reads the descriptions of the checked kind. The event
    // is still passed on afterwards.
    if ((obj == CboHistorico || obj == CboHistorico->lineEdit()) && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5)
        Carrega_Historico(OptSaida->isChecked() ? QStringLiteral("S") : QStringLiteral("E"));
    return JanelaRegistro::eventFilter(obj, event);
}

void Movto_Deptos::CboDepto_Click()
{
    // The carried balance is tried only when the department's month was read and listed.
    if (Carrega_Lancamentos())
        Saldo_Anterior();
}

bool Movto_Deptos::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    // With no department chosen, the fields, the edit, the list, the cache and m_depto are all
    // cleared, and the method returns false.
    if (CboDepto->currentIndex() < 0) {
        Limpa_Campos();
        esqueceEdicao();
        lista()->limpa();
        m_movimentos.clear();
        m_depto = 0;
        return false;
    }
    const qint64 depto = CboDepto->currentData().toLongLong();
    // The month is read from the parameters anew on each choice, not taken from the month box.
    const Periodo novo = PeriodoJanela::Le();
    QVector<Movimento> movs;
    // The read fills a local vector before any state changes, so a failure leaves the window's
    // fields and cache untouched.
    if (!Tenta([&] { movs = Le_Movimentos(depto, novo.codIg, novo.ano, novo.mes); })) {
        // Not read: the list still shows the department read before (or none), and so does
        // the department box, never an empty month under the department chosen.
        if (m_depto != 0)
            Seleciona_Combo(CboDepto, QString::number(m_depto));
        else
            CboDepto->setCurrentIndex(-1);
        return false;
    }
    Limpa_Campos();
    esqueceEdicao();
    // This is compared before definePeriodo overwrites the stored month.
    const bool outroMes = !(novo == periodo());
    definePeriodo(novo);
    m_depto = depto;
    listaMovimentos(std::move(movs));
    if (outroMes) // the month box names the month listed
        Mostra_Periodo(CboMesAno, periodo());
    Calcula_Saldo();
    return true;
}

// Re-reads the listed department for the stored month without reading the parameters again. It
// returns false when no department is listed or the read fails.
bool Movto_Deptos::Relista()
{
    if (m_depto == 0)
        return false;
    QVector<Movimento> movs;
    if (!Tenta([&] { movs = Le_Movimentos(m_depto, periodo().codIg, periodo().ano, periodo().mes); }))
        return false;
    listaMovimentos(std::move(movs));
    return true;
}

void Movto_Deptos::listaMovimentos(QVector<Movimento> movs)
{
    // Each line carries the movement's code as its data, and that code also keys m_movimentos. The
    // code is copied out before m is moved into the hash.
    m_movimentos.clear();
    QVector<std::pair<QString, QVariant>> linhas;
    linhas.reserve(movs.size());
    m_movimentos.reserve(movs.size());
    for (Movimento &m : movs) {
        linhas.append({Linha_Depto(m), m.codigo});
        const qint64 codigo = m.codigo;
        m_movimentos.insert(codigo, std::move(m));
    }
    carregaLinhas(std::move(linhas));
}

void Movto_Deptos::Saldo_Anterior()
{
    // A balance is carried only into an empty month; any listed line means the month was already
    // opened.
    if (lista()->count() > 0)
        return;
    TotaisDepto anterior;
    if (!Tenta([&] { anterior = Le_Saldo_Anterior(m_depto, periodo().codIg, periodo().ano, periodo().mes); }))
        return;
    // The movement is built from the earlier months' totals and labelled with the month before the
    // one listed.
    const Movimento m = Movimento_Saldo_Anterior(anterior, Mes_Anterior(int(periodo().numMes()), int(periodo().numAno())));
    // The balance's kind first: a kind whose descriptions could not be read is not chosen, and
    // no balance is posted under the other.
    if (!Escolhe_Tipo(m.tipo == QLatin1String("S") ? OptSaida : OptEntrada))
        return;
    // The balance is posted as day 1. Its description is set as edit text with no list item
    // selected.
    TxtDia->setText(QStringLiteral("1"));
    CboHistorico->setCurrentIndex(-1);
    CboHistorico->setEditText(m.historico);
    TxtValor->setText(m.valor.format());
    // Posted only while the department's month is still empty, which the save looks at in its
    // own write transaction: another instance opening the same month meanwhile posted it already,
    // and the window then lists what that one stored.
    const QScopedValueRollback<bool> lancando(m_lancandoSaldo, true);
    try {
        salva();
    } catch (const MesJaLancado &) {
        // MesJaLancado is thrown from inside Grava's database step before anything is written.
        // Re-reading then lists the rows the other instance stored.
        Carrega_Lancamentos();
    }
}

void Movto_Deptos::Calcula_Saldo()
{
    // The lines shown: the window keeps the listed movements and the one under edit, whose line
    // is out of the list, and of the totals.
    TotaisDepto t;
    // -1 stands for no edit in progress. Every other movement's amount goes into Saídas when its
    // kind is "S" and into Entradas otherwise.
    const qint64 emEdicao = this->emEdicao().isValid() ? this->emEdicao().toLongLong() : -1;
    for (auto it = m_movimentos.cbegin(); it != m_movimentos.cend(); ++it)
        if (it.key() != emEdicao)
            (it->tipo == QLatin1String("S") ? t.saidas : t.entradas) += it->valor;
    TxtEntradas->setText(t.entradas.format());
    TxtSaidas->setText(t.saidas.format());
    TxtSaldo->setText(t.saldo().format());
    // Each recount resets the balance to yellow, so a blink left on black never lingers.
    Cor(TxtSaldo, Amarelo);
}

void Movto_Deptos::Timer_Timer()
{
    const QColor preto(0, 0, 0);
    // The unchecked option is forced to yellow, while the checked one swaps between yellow and
    // black on each tick. Any other colour is left as it is.
    QRadioButton *posta = OptEntrada->isChecked() ? OptEntrada : OptSaida->isChecked() ? OptSaida : nullptr;
    for (QRadioButton *o : {OptEntrada, OptSaida}) {
        if (o != posta) {
            Cor(o, Amarelo);
            continue;
        }
        if (m_cores.value(o) == Amarelo)
            Cor(o, preto);
        else if (m_cores.value(o) == preto)
            Cor(o, Amarelo);
    }
    const QString s = TxtSaldo->text();
    const auto saldo = Setor::Valor_Caixa(s);
    // The balance blinks only while its text parses to a negative amount; an empty or unreadable
    // text keeps its colour.
    if (!s.isEmpty() && saldo && *saldo < Money()) {
        if (m_cores.value(TxtSaldo) == Amarelo)
            Cor(TxtSaldo, preto);
        else if (m_cores.value(TxtSaldo) == preto)
            Cor(TxtSaldo, Amarelo);
    }
}

void Movto_Deptos::CmdEnvia_Click()
{
    if (salva())
        TxtDia->setFocus();
}

// Checks run in order: month, department, day, description, amount. The first failure warns and
// returns nullopt, with nothing written.
std::optional<Kit::JanelaRegistro::Gravado> Movto_Deptos::Grava(const QVariant &antigo)
{
    Ampulheta ampulheta;
    const QString S = QStringLiteral("S");
    if (!Confere_Campo(CboMesAno, Label11, QStringLiteral("T"), S) || !Confere_Campo(CboDepto, Label13, QStringLiteral("L"), S)
        || !Confere_Campo(TxtDia, Label1, QStringLiteral("N"), S))
        return std::nullopt;
    const int dia = Setor::Dia_Digitado(TxtDia->text());
    // The day is checked only against 1 to 31, not against the length of the month.
    if (dia < 1 || dia > 31) {
        Setor::Aviso(QStringLiteral("Dia inválido. Preencha corretamente."));
        return std::nullopt;
    }
    if (!Confere_Campo(CboHistorico, Label2, QStringLiteral("T"), S) || !Confere_Campo(TxtValor, Label3, QStringLiteral("N"), S))
        return std::nullopt;
    const auto valor = Setor::Valor_Caixa(TxtValor->text());
    if (!valor) {
        Setor::Aviso(QStringLiteral("Preencha ") + Label3->text() + QStringLiteral(" Corretamente."));
        return std::nullopt;
    }
    // The amount columns of the line, the totals and the printout hold ten characters.
    if (!Cabe_Em(*valor, 10)) {
        Setor::Aviso(Aviso_Largura10(Label3->text()));
        return std::nullopt;
    }
    Movimento m;
    m.dia = dia;
    m.tipo = EntSai();
    m.historico = CboHistorico->currentText();
    m.valor = *valor;
    // into the department the list shows (the one chosen, when its reading failed)
    if (m_depto == 0)
        m_depto = CboDepto->currentData().toLongLong();
    if (!Tenta([&] {
            Substitui(antigo, [&](LocalDatabase &db) {
                // This runs inside the same write as the insert. While carrying a balance, any
                // existing row for this month and department aborts before a code is taken.
                if (m_lancandoSaldo
                    && !db.openSaved(QStringLiteral("ProcPesqLancDeptos"),
                                     {periodo().codIg, periodo().ano, periodo().mes, QString::number(m_depto)})
                            .eof())
                    throw MesJaLancado{};
                // The new code is taken inside the same transaction as the insert, with the amount
                // written in its formatted text.
                m.codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoLancDeptos"));
                db.executeSaved(QStringLiteral("ProcInsLancDeptos"),
                                {QString::number(m.codigo), periodo().codIg, periodo().ano, periodo().mes,
                                 QString::number(m_depto), QString::number(dia), m.tipo, m.historico, m.valor.format()});
            });
        }))
        return std::nullopt;
    // Only after a successful write do the hidden box and the cache receive the code, and the line
    // is returned to the list.
    TxtCodigo->setText(QString::number(m.codigo));
    m_movimentos.insert(m.codigo, m);
    return Gravado{Linha_Depto(m), m.codigo};
}

bool Movto_Deptos::Le(const QVariant &id)
{
    const auto it = m_movimentos.constFind(id.toLongLong());
    if (it == m_movimentos.constEnd())
        return false;
    const Movimento m = *it;
    // The movement's kind, with its descriptions, first: when they cannot be read the edit does
    // not begin, and the fields stay as they were.
    if (!Escolhe_Tipo(m.tipo == QLatin1String("S") ? OptSaida : OptEntrada))
        return false;
    // The day is shown with two digits; for example 5 becomes "05".
    TxtDia->setText(QStringLiteral("%1").arg(m.dia, 2, 10, QLatin1Char('0')));
    TxtValor->setText(m.valor.format());
    // The match uses the first 50 characters of the stored description, trimmed.
    Seleciona_Combo(CboHistorico, m.historico.left(50).trimmed());
    // A description that names no item of the list comes back as it was stored.
    if (CboHistorico->currentText().isEmpty())
        CboHistorico->setEditText(m.historico);
    return true;
}

RegistroLido Movto_Deptos::Lido(const QVariant &id) const
{
    const auto it = m_movimentos.constFind(id.toLongLong());
    if (it == m_movimentos.constEnd())
        return RegistroLido();
    // Columns flagged in nulos come back as null values, so the record shows what the row held.
    const auto lido = [&](Movimento::Nulo nulo, const QVariant &valor) {
        return (it->nulos & nulo) ? QVariant() : valor;
    };
    // CodDepto comes from the listed department, since Movimento does not carry it.
    return doPeriodo(QStringLiteral("LancDeptos"), QStringLiteral("Codigo"), it->codigo,
                     {{QStringLiteral("CodDepto"), m_depto},
                      {QStringLiteral("Dia"), lido(Movimento::DiaNulo, it->dia)},
                      {QStringLiteral("Tipo"), lido(Movimento::TipoNulo, it->tipo)},
                      {QStringLiteral("Historico"), lido(Movimento::HistoricoNulo, it->historico)},
                      {QStringLiteral("Valor"), lido(Movimento::ValorNulo, it->valor.cents())}});
}

void Movto_Deptos::Limpa_Campos()
{
    TxtDia->clear();
    CboHistorico->setCurrentIndex(-1);
    CboHistorico->clearEditText();
    TxtValor->clear();
    TxtEntradas->clear();
    TxtSaidas->clear();
    TxtSaldo->clear();
}

bool Movto_Deptos::Dados_Em_Edicao() const
{
    // Only the description counts as data under edit; a day or an amount alone does not.
    return !CboHistorico->currentText().isEmpty();
}

QString Movto_Deptos::Pergunta_Remocao(const QListWidgetItem *item) const
{
    // The first 56 characters match the widths of the "Dia T" and description headings (7 + 49),
    // so the question leaves the amount columns out.
    return QStringLiteral("Deseja remover ") + item->text().left(56).trimmed() + QStringLiteral(" ?");
}
