// The window of the cash book's monthly closing.
#include "ImpLivroCx.h"
#include "Kit.h"

#include "Funcoes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

const QColor kPreto(0, 0, 0);

} // namespace

ImpLivroCx::ImpLivroCx() : Janela(QStringLiteral("ImpLivroCx"))
{
    using namespace Kit;
    Painel(this, QStringLiteral("Impressão de Livro Caixa"), 14010, 7635);

    // Top row: month, previous balance, offsets, print button.
    Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Mês de Referência"), 210, 150, 3300, 285);
    CboMesAno = Combo(this, QStringLiteral("CboMesAno"), 210, 525, 3300, 405);
    CboMesAno->setFocusPolicy(Qt::NoFocus);
    Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Saldo do Mês Anterior R$"), 3720, 150, 3045, 285);
    TxtSalAnt = Caixa(this, QStringLiteral("TxtSalAnt"), 3720, 525, 3045, 405);
    TxtSalAnt->setAlignment(Qt::AlignCenter);
    TxtSalAnt->setText(QStringLiteral("0,00"));
    AoSair(TxtSalAnt, [this] { TxtSalAnt_LostFocus(); });
    const auto offset = [this](const QString &nome, const QString &rotulo, int l) {
        Rotulo(this, QStringLiteral("Lbl") + nome.mid(3), rotulo, l - 375, 150, 1800, 285)->setAlignment(Qt::AlignHCenter);
        QLineEdit *e = Caixa(this, nome, l, 525, 1050, 405, QString(), 4);
        e->setAlignment(Qt::AlignCenter);
        e->setText(QStringLiteral("0"));
        return e;
    };
    TxtTop = offset(QStringLiteral("TxtTop"), QStringLiteral("Vertical mm"), 9630);
    TxtLeft = offset(QStringLiteral("TxtLeft"), QStringLiteral("Horizontal mm"), 11460);
    CmdImprime = BotaoFigura(this, QStringLiteral("CmdImprime"), Figura_Impressora(), QStringLiteral("Imprimir"), 13080,
                             210, 720, 660);
    connect(CmdImprime, &QPushButton::clicked, this, &ImpLivroCx::CmdImprime_Click);

    // The list with its column headings, aligned on its columns.
    LstLivroCx = Lista(this, QStringLiteral("LstLivroCx"), 210, 1560, 13590, 4800, 14.25);
    auto *colunas = Rotulo(this, QStringLiteral("LblColunas"),
                           QStringLiteral("T Dia ") + Alinha_Texto(QStringLiteral("Descrição dos Históricos"), 48, QStringLiteral("E"))
                               + QStringLiteral("Entradas R$ ") + Alinha_Texto(QStringLiteral("Saídas R$"), 10, QStringLiteral("D")),
                           210, 1140, 13590, 330);
    colunas->setFont(LstLivroCx->font());
    colunas->setIndent(3);

    // Bottom row: the four totals, the count under the income, the maker's label.
    const char *totais[][2] = {{"TxtEntradas", "Entradas R$"}, {"TxtSaidas", "Saídas R$"},
                               {"TxtRemessas", "Remessas R$"}, {"TxtSaldo", "Saldo R$"}};
    QLineEdit **caixas[] = {&TxtEntradas, &TxtSaidas, &TxtRemessas, &TxtSaldo};
    for (int i = 0; i < 4; ++i) {
        const int l = 210 + i * 3450;
        QLabel *r = Rotulo(this, QStringLiteral("LblTot%1").arg(i), QString::fromUtf8(totais[i][1]), l, 6450, 3240, 270);
        r->setFont(Fonte(QStringLiteral("Tahoma"), 11.25));
        r->setAlignment(Qt::AlignHCenter);
        *caixas[i] = CaixaLeitura(this, QString::fromLatin1(totais[i][0]), l, 6810, 3240, 390);
        (*caixas[i])->setFont(Fonte(QStringLiteral("Tahoma"), 11.25));
    }
    Cor_Saldo(Amarelo);
    LblRegs = Rotulo(this, QStringLiteral("LblRegs"), QStringLiteral("0 Registros"), 210, 7290, 3240, 225);
    LblRegs->setFont(Fonte(QStringLiteral("Courier"), 9.75));
    LblOrv = Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 10560, 7290, 3240, 225, 7.5);
    LblOrv->setAlignment(Qt::AlignRight);

    Timer = new Pisca(this, [this](bool) { Timer_Timer(); });
}

void ImpLivroCx::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    m_periodo = PeriodoJanela::Le();
    Mostra_Periodo(CboMesAno, m_periodo);
    // A month read in part would be shown, and printed, as the whole month, and totals missing
    // a read as its totals: the first read that fails (answered Não) ends the opening, and the
    // window closes.
    if (!Carrega_Lancamentos(QStringLiteral("O")) || !Carrega_Lancamentos(QStringLiteral("D"))
        || !Carrega_Lancamentos(QStringLiteral("S")) || (Param(8) != QLatin1String("C") && !Carrega_Igrejas()))
        fecha();
}

bool ImpLivroCx::Adiciona(const QVector<LinhaFechamento> &linhas)
{
    for (const LinhaFechamento &l : linhas) {
        LstLivroCx->addItem(l.texto);
        m_linhas.append(l);
    }
    const bool somou = Calcula_Saldo();
    Conta_Regs();
    return somou;
}

bool ImpLivroCx::Carrega_Lancamentos(const QString &tipo)
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    if (!Tenta([&] { linhas = Le_Lancamentos(tipo, m_periodo); }))
        return false;
    return Adiciona(linhas);
}

bool ImpLivroCx::Carrega_Igrejas()
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    if (!Tenta([&] { linhas = Le_Igrejas(m_periodo); }))
        return false;
    return Adiciona(linhas);
}

void ImpLivroCx::Conta_Regs()
{
    const int n = LstLivroCx->count();
    LblRegs->setText(Kit::Texto_Registros(n));
}

bool ImpLivroCx::Calcula_Saldo()
{
    Money remessas;
    if (!Tenta([&] { remessas = Valor_Remessa(m_periodo); }))
        return false; // the boxes keep what they had
    m_salAnt = TxtSalAnt->text();
    const TotaisFechamento t = Calcula_Totais(m_linhas, Valor_Digitado(m_salAnt), remessas);
    TxtEntradas->setText(t.entradas.format());
    TxtSaidas->setText(t.saidas.format());
    TxtRemessas->setText(t.remessas.format());
    TxtSaldo->setText(t.saldo.format());
    Cor_Saldo(Kit::Amarelo);
    return true;
}

void ImpLivroCx::TxtSalAnt_LostFocus()
{
    if (IsNumeric(TxtSalAnt->text()))
        TxtSalAnt->setText(Valor_Digitado(TxtSalAnt->text()).format());
    // The totals could not be counted again (the remittances not read): the balance box goes
    // back to the balance they count, so that the window and its printout show one balance.
    if (!Calcula_Saldo())
        TxtSalAnt->setText(m_salAnt);
}

void ImpLivroCx::Cor_Saldo(const QColor &cor)
{
    m_corSaldo = cor;
    Kit::CaixaPreta(TxtSaldo, cor);
}

void ImpLivroCx::Timer_Timer()
{
    const QString texto = TxtSaldo->text();
    if (texto.isEmpty() || !(Valor_Digitado(texto) < Money()))
        return;
    if (m_corSaldo == Kit::Amarelo)
        Cor_Saldo(kPreto);
    else if (m_corSaldo == kPreto)
        Cor_Saldo(Kit::Amarelo);
}

void ImpLivroCx::CmdImprime_Click()
{
    // The balance box is empty only when every load failed: it then counts as zero.
    const Money saldo = Valor_Digitado(TxtSaldo->text());
    if (!Confirma_Impressao(saldo, Valor_Digitado(TxtSalAnt->text()), m_periodo))
        return;
    Imprime_Mov_Mensal();
}

void ImpLivroCx::Imprime_Mov_Mensal()
{
    const Ocupacao ocupacao(this);
    ImpressaoLivroCaixa impressao(m_linhas, Valor_Digitado(TxtSalAnt->text()), m_periodo);
    impressao.Imprime_Mov_Mensal(TxtTop->text(), TxtLeft->text());
}
