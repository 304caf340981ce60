// The printed month closing of a department and its window.
#include "ImpDeptos.h"

#include "Clock.h"
#include "Comum.h"
#include "Funcoes.h"
#include "Kit.h"
#include "OrvError.h"
#include "ProgramFolder.h"
#include "SafeFile.h"

#include <QComboBox>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace Kit;

// ---- the printout

QVector<Movimento> Ordem_Da_Lista(QVector<Movimento> movimentos)
{
    // Each movement is paired with its list line and its index, so that only the strings are
    // compared and the Movimento values are then moved out in sorted order.
    QVector<std::pair<QString, int>> chaves;
    chaves.reserve(movimentos.size());
    for (int i = 0; i < movimentos.size(); ++i)
        chaves.append({Linha_Depto(movimentos[i]), i});
    // Antes decides the order of the lines; a stable sort keeps lines that compare equal in the
    // order they were read.
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto &a, const auto &b) { return Antes(a.first, b.first); });
    QVector<Movimento> out;
    out.reserve(movimentos.size());
    for (const auto &c : std::as_const(chaves))
        out.append(std::move(movimentos[c.second]));
    return out;
}

ImpressaoDeptos::ImpressaoDeptos(QVector<Movimento> movimentos, qint64 codDepto, QString nomeDepto,
                                 PeriodoJanela periodo)
    : m_movimentos(std::move(movimentos)), m_codDepto(codDepto), m_nome(std::move(nomeDepto)),
      m_periodo(std::move(periodo))
{
}

QString ImpressaoDeptos::Nome_Documento() const
{
    // For example "Fechamento " + the department's name + " " + the period's documento().
    return QStringLiteral("Fechamento ") + m_nome + QLatin1Char(' ') + m_periodo.documento();
}

// Prepara only checks: the form's picture must exist and QImageReader must recognise its bytes by
// their content. Both failures throw OrvError 53 with the same message, and the image itself is
// not kept.
void ImpressaoDeptos::Prepara()
{
    // Without a readable picture of the form there is no closing to print.
    const QString figura = ProgramFolder::file(QStringLiteral("\\impresso.orv"));
    if (!QFileInfo::exists(figura))
        throw OrvError(53, QStringLiteral("File not found: %1").arg(figura));
    // the bytes of a regular file only (a named pipe of the name would hold the window for ever)
    QBuffer bytes;
    bytes.setData(SafeFile::read(figura));
    QImageReader leitor(&bytes);
    leitor.setDecideFormatFromContent(true);
    if (!leitor.canRead())
        throw OrvError(53, QStringLiteral("File not found: %1").arg(figura));
}

void ImpressaoDeptos::Imprime_Cabec(int pag)
{
    const PeriodoJanela &p = m_periodo;
    const QString p2 = QStringLiteral("%1").arg(pag, 2, 10, QLatin1Char('0'));
    // The code field joins codIg, the department code padded to three digits and the page padded
    // to two; with codIg "12", department 7 and page 1 it reads "1200701".
    Imprime_Texto(173, 14, p.codIg + QStringLiteral("%1").arg(m_codDepto, 3, 10, QLatin1Char('0')) + p2, 12);
    Imprime_Texto(10, 18, Alinha_Texto(QStringLiteral("DEPARTAMENTO:") + m_nome, 60, QStringLiteral("C")));
    Imprime_Texto(25, 25, p.setor);
    Imprime_Texto(130, 25, p.codIg + QStringLiteral("-") + p.congregacao);
    Imprime_Texto(25, 32, Nome_Mes(p.numMes(), QString()));
    Imprime_Texto(112, 32, p.ano);
    Imprime_Texto(180, 32, p2);
}

void ImpressaoDeptos::Imprime_Corpo()
{
    for (const Movimento &m : std::as_const(m_movimentos)) {
        const QString linha = Linha_Depto(m);
        // Type "S" is an outflow; any other type counts as an entry.
        const bool saida = m.tipo == QLatin1String("S");
        // Takes the day from the line's first two characters and the description from characters 5
        // to 52.
        Imprime_Linha(linha.left(2), linha.mid(5, 48), saida, m.valor);
        if (saida)
            m_totSai += m.valor;
        else
            m_totEnt += m.valor;
        Incrementa_Lin(true);
    }
}

void ImpressaoDeptos::Imprime_Rodape()
{
    const QDate hoje = Clock::today();
    // Entries, outflows and their difference as the balance, then today's date from Clock split
    // into day, month and year.
    Imprime_Valor12(144, 220, m_totEnt);
    Imprime_Valor12(172, 226, m_totSai);
    Imprime_Valor12(144, 250, m_totEnt - m_totSai);
    Imprime_Texto(14, 264, hoje.toString(QStringLiteral("dd")));
    Imprime_Texto(32, 264, hoje.toString(QStringLiteral("MM")));
    Imprime_Texto(48, 264, hoje.toString(QStringLiteral("yyyy")));
    Imprime_Texto(179, 280, QStringLiteral("Orvalen Zuvururu"), 7);
}

// ---- the window

ImpDeptos::ImpDeptos() : Janela(QStringLiteral("ImpDeptos"))
{
    Painel(this, QStringLiteral(" Lançamento de Departamentos"), 13650, 7800);
    Rotulo(this, QStringLiteral("Label11"), QStringLiteral("Mês de Referência"), 150, 60, 2900);
    CboMesAno = Combo(this, QStringLiteral("CboMesAno"), 150, 360, 2900, 405);
    // The month box only displays the period and never takes focus.
    CboMesAno->setFocusPolicy(Qt::NoFocus);
    Label13 = Rotulo(this, QStringLiteral("Label13"), QStringLiteral("Departamento"), 3200, 60, 4000);
    CboDepto = Combo(this, QStringLiteral("CboDepto"), 3200, 360, 5200, 405);
    // activated is emitted for a choice made by the user, so the Seleciona_Combo call in
    // Carrega_Lancamentos does not reload the movements a second time.
    connect(CboDepto, &QComboBox::activated, this, [this] { CboDepto_Click(); });
    Rotulo(this, QStringLiteral("LblTop"), QStringLiteral("Vertical mm"), 8700, 60, 1400);
    TxtTop = Caixa(this, QStringLiteral("TxtTop"), 8850, 360, 1100, 405, QString(), 4);
    TxtTop->setAlignment(Qt::AlignCenter);
    // Both print offsets start at "0" and reach the printout as raw text.
    TxtTop->setText(QStringLiteral("0"));
    Rotulo(this, QStringLiteral("LblLeft"), QStringLiteral("Horizontal mm"), 10300, 60, 1600);
    TxtLeft = Caixa(this, QStringLiteral("TxtLeft"), 10500, 360, 1100, 405, QString(), 4);
    TxtLeft->setAlignment(Qt::AlignCenter);
    TxtLeft->setText(QStringLiteral("0"));
    CmdImprime = BotaoFigura(this, QStringLiteral("CmdImprime"), Figura_Impressora(), QStringLiteral("Imprimir"), 12450,
                             180, 750, 705);
    connect(CmdImprime, &QPushButton::clicked, this, [this] { CmdImprime_Click(); });

    LstDeptos = new ListaOrdenada(this, QStringLiteral("LstDeptos"), 150, 1260, 13350, 5100, 14.25);
    // The header is padded with Alinha_Texto to widths 49 and 11 and drawn in the list's own font,
    // so its columns stand over the list's columns.
    auto *colunas = Rotulo(this, QStringLiteral("LblColunas"),
                           QStringLiteral("Dia T  ") + Alinha_Texto(QStringLiteral("Descrição dos Históricos"), 49, QStringLiteral("E"))
                               + QStringLiteral("Entradas R$") + Alinha_Texto(QStringLiteral("Saídas R$"), 11, QStringLiteral("D")),
                           150, 900, 13350, 360);
    colunas->setFont(LstDeptos->font());
    colunas->setIndent(3);
    LblRegs = LstDeptos->Contador(QStringLiteral("LblRegs"), 150, 6420, 3000);

    const char *totais[][2] = {{"TxtEntradas", "Entradas R$"}, {"TxtSaidas", "Saídas R$"}, {"TxtSaldo", "Saldo R$"}};
    QLineEdit **caixas[] = {&TxtEntradas, &TxtSaidas, &TxtSaldo};
    for (int i = 0; i < 3; ++i) {
        // Lefts of 4200, 6900 and 9600. Labels are decoded from UTF-8 because "Saídas" is not
        // ASCII, while the ASCII box names are read as Latin-1.
        const int l = 4200 + i * 2700;
        Rotulo(this, QStringLiteral("LblTot%1").arg(i), QString::fromUtf8(totais[i][1]), l, 6420, 2500);
        *caixas[i] = CaixaLeitura(this, QString::fromLatin1(totais[i][0]), l, 6720, 2500, 405);
    }
    Cor_Saldo(Amarelo);
    LblOrv = Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 11400, 7320, 2100, 300, 7.5);
    LblOrv->setAlignment(Qt::AlignRight);
    // The Pisca callback ignores its bool argument; every tick goes to Timer_Timer.
    Timer = new Pisca(this, [this](bool) { Timer_Timer(); });
}

void ImpDeptos::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // The period is read once on load; Carrega_Lancamentos reads it again each time and passes
    // changes on through definePeriodo.
    m_periodo = PeriodoJanela::Le();
    Mostra_Periodo(CboMesAno, m_periodo);
    const bool lido = Carrega_Combo(CboDepto, QStringLiteral("SELECT Codigo, Descricao FROM Departamentos WHERE CodIg = ?"),
                                    QStringLiteral("Descricao"), QStringLiteral("Codigo"), {Numero_Param(m_periodo.codIg)}, true);
    // No department is chosen after loading, so no movements are read until the user picks one.
    CboDepto->setCurrentIndex(-1);
    // The departments not read (answered Não): an empty list would pass for none.
    if (!lido)
        fecha();
}

// A month changed meanwhile in the parameters reaches the window when it reads its lines
// again, and the month box then names it.
void ImpDeptos::definePeriodo(const PeriodoJanela &periodo)
{
    if (periodo == m_periodo)
        return;
    m_periodo = periodo;
    Mostra_Periodo(CboMesAno, m_periodo);
}

void ImpDeptos::CboDepto_Click()
{
    Carrega_Lancamentos();
}

void ImpDeptos::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    const PeriodoJanela periodo = PeriodoJanela::Le();
    // 0 stands for no department chosen.
    const qint64 depto = CboDepto->currentIndex() < 0 ? 0 : CboDepto->currentData().toLongLong();
    QVector<Movimento> movs;
    // The movements are read only for a chosen department. When the read fails, the combo goes
    // back to m_depto and the early return leaves the list, the totals and the period untouched.
    if (depto != 0 && !Tenta([&] { movs = Le_Movimentos(depto, periodo.codIg, periodo.ano, periodo.mes); })) {
        // Not read: the department listed before stays chosen (none, when none was), with its
        // movements, totals and month, never an empty list under the department clicked, which
        // would pass (and print) for a month without movements.
        Seleciona_Combo(CboDepto, m_depto == 0 ? QString() : QString::number(m_depto));
        return;
    }
    // Cleared only after a good read, or when no department is chosen; m_depto then follows the
    // choice.
    LstDeptos->limpa();
    m_movimentos.clear();
    TxtEntradas->clear();
    TxtSaidas->clear();
    TxtSaldo->clear();
    definePeriodo(periodo);
    m_depto = depto;
    // With no department chosen, the list and totals stay empty, and CmdImprime_Click then refuses
    // because TxtSaldo is empty.
    if (depto == 0)
        return;
    // Sorted once here, so the list and the printout, which both take m_movimentos, show the lines
    // in the same order.
    m_movimentos = Ordem_Da_Lista(std::move(movs));
    QVector<std::pair<QString, QVariant>> linhas;
    linhas.reserve(m_movimentos.size());
    for (const Movimento &m : std::as_const(m_movimentos))
        linhas.append({Linha_Depto(m), m.codigo});
    LstDeptos->carrega(linhas);
    Calcula_Saldo();
}

void ImpDeptos::Calcula_Saldo()
{
    const TotaisDepto t = Totais_Depto(m_movimentos);
    TxtEntradas->setText(t.entradas.format());
    TxtSaidas->setText(t.saidas.format());
    TxtSaldo->setText(t.saldo().format());
    // Each new total starts out yellow; Timer_Timer makes it blink only when the balance is
    // negative.
    Cor_Saldo(Amarelo);
}

void ImpDeptos::Cor_Saldo(const QColor &cor)
{
    // The current colour is kept because Timer_Timer decides the next one by comparing against it.
    m_corSaldo = cor;
    CaixaPreta(TxtSaldo, cor);
}

void ImpDeptos::Timer_Timer()
{
    const QString s = TxtSaldo->text();
    const auto saldo = Setor::Valor_Caixa(s);
    // An empty box, text that is not an amount, or a balance of zero or more stops the blinking,
    // leaving whatever colour is current.
    if (s.isEmpty() || !saldo || !(*saldo < Money()))
        return;
    // Switches between yellow and black; any other colour is left as it is.
    if (m_corSaldo == Amarelo)
        Cor_Saldo(QColor(0, 0, 0));
    else if (m_corSaldo == QColor(0, 0, 0))
        Cor_Saldo(Amarelo);
}

void ImpDeptos::CmdImprime_Click()
{
    // Before a department is chosen there is nothing to print.
    if (!Confere_Campo(CboDepto, Label13, QStringLiteral("L"), QStringLiteral("S")) || TxtSaldo->text().isEmpty())
        return;
    const auto saldo = Setor::Valor_Caixa(TxtSaldo->text());
    // A negative balance first asks for confirmation with No as the default; the paper question
    // that follows defaults to Yes.
    if (saldo && *saldo < Money()
        && !Setor::Pergunta(QStringLiteral("Saldo Irregular. Deseja Imprimir ?"), Msg::AnsNo))
        return;
    if (!Setor::Pergunta(QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"), Msg::AnsYes))
        return;
    Imprime_Mov_Mensal();
}

void ImpDeptos::Imprime_Mov_Mensal()
{
    // The Ocupacao lasts for the whole print, since it is scoped to this call.
    const Ocupacao ocupacao(this);
    // Prints the month shown in the window (m_periodo) and the department currently in the combo,
    // with the movements in list order.
    ImpressaoDeptos impressao(m_movimentos, CboDepto->currentData().toLongLong(), CboDepto->currentText(), m_periodo);
    impressao.Imprime_Mov_Mensal(TxtTop->text(), TxtLeft->text());
}
