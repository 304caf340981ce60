#include "ImpLivroCx.h"
#include "Kit.h"

#include "Funcoes.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kPreto(0, 0, 0);

} // namespace

ImpLivroCx::ImpLivroCx() : Janela(QStringLiteral("ImpLivroCx"))
{
    setWindowTitle(QStringLiteral("Impressão de Livro Caixa"));
    Kit::Cores_Painel(this);
    setStyleSheet(QStringLiteral("QLineEdit, QComboBox, QListWidget { background: black; color: white; }"));
    // This window is laid out by layouts: the kit's controls at no position of their own.
    const auto caixa = [this](const QString &nome, QWidget *, double pontos) {
        QLineEdit *e = Kit::Caixa(this, nome, 0, 0, 0, 0);
        e->setFont(Fonte(QStringLiteral("Tahoma"), pontos));
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    const auto rotulo = [this](const QString &texto, QWidget *, double pontos = 12) {
        QLabel *l = Kit::Rotulo(this, QString(), texto, 0, 0, 0, 0);
        l->setFont(Fonte(QStringLiteral("Tahoma"), pontos));
        return l;
    };

    CboMesAno = new QComboBox(this);
    CboMesAno->setObjectName(QStringLiteral("CboMesAno"));
    CboMesAno->setEditable(true);
    CboMesAno->lineEdit()->setReadOnly(true);
    CboMesAno->setFont(Fonte(QStringLiteral("Tahoma"), 12));
    CboMesAno->lineEdit()->setFont(Fonte(QStringLiteral("Tahoma"), 12));
    CboMesAno->setMinimumWidth(220);
    CboMesAno->setFocusPolicy(Qt::NoFocus);
    Kit::ListaLegivel(CboMesAno);

    TxtSalAnt = caixa(QStringLiteral("TxtSalAnt"), this, 12);
    TxtSalAnt->setText(QStringLiteral("0,00"));
    TxtSalAnt->installEventFilter(this);

    TxtTop = caixa(QStringLiteral("TxtTop"), this, 12);
    TxtTop->setText(QStringLiteral("0"));
    Limita_Digitacao(TxtTop, 4);
    TxtTop->setFixedWidth(70);
    TxtLeft = caixa(QStringLiteral("TxtLeft"), this, 12);
    TxtLeft->setText(QStringLiteral("0"));
    Limita_Digitacao(TxtLeft, 4);
    TxtLeft->setFixedWidth(70);

    CmdImprime = new QPushButton(this);
    CmdImprime->setObjectName(QStringLiteral("CmdImprime"));
    CmdImprime->setIcon(Kit::Figura_Impressora());
    CmdImprime->setIconSize(QSize(32, 32));
    CmdImprime->setFixedSize(48, 44);
    CmdImprime->setToolTip(QStringLiteral("Imprimir"));
    connect(CmdImprime, &QPushButton::clicked, this, &ImpLivroCx::CmdImprime_Click);

    const QFont lista = Fonte(QStringLiteral("Courier New"), 14.25);
    LstLivroCx = new QListWidget(this);
    LstLivroCx->setObjectName(QStringLiteral("LstLivroCx"));
    LstLivroCx->setFont(lista);
    LstLivroCx->setSortingEnabled(false);
    LstLivroCx->setMinimumWidth(QFontMetrics(lista).horizontalAdvance(QString(76, QLatin1Char('0'))) + 40);
    LstLivroCx->setMinimumHeight(320);

    // The column headings over the list, aligned on its columns.
    auto *colunas = new QLabel(this);
    colunas->setObjectName(QStringLiteral("LblColunas"));
    colunas->setFont(lista);
    colunas->setStyleSheet(QStringLiteral("color: #FFFF00; background: transparent; padding-left: 3px;"));
    colunas->setText(QStringLiteral("T Dia ") + Alinha_Texto(QStringLiteral("Descrição dos Históricos"), 48, QStringLiteral("E"))
                     + QStringLiteral("Entradas R$ ") + Alinha_Texto(QStringLiteral("Saídas R$"), 10, QStringLiteral("D")));

    LblRegs = new QLabel(QStringLiteral("0 Registros"), this);
    LblRegs->setObjectName(QStringLiteral("LblRegs"));
    LblRegs->setFont(Fonte(QStringLiteral("Courier"), 9.75));
    LblRegs->setStyleSheet(QStringLiteral("color: #FFFF00; background: transparent;"));

    TxtEntradas = caixa(QStringLiteral("TxtEntradas"), this, 11.25);
    TxtSaidas = caixa(QStringLiteral("TxtSaidas"), this, 11.25);
    TxtRemessas = caixa(QStringLiteral("TxtRemessas"), this, 11.25);
    TxtSaldo = caixa(QStringLiteral("TxtSaldo"), this, 11.25);
    for (QLineEdit *e : {TxtEntradas, TxtSaidas, TxtRemessas, TxtSaldo}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    Cor_Saldo(Kit::Amarelo);

    LblOrv = new QLabel(QStringLiteral("Orvalen Zuvururu"), this);
    LblOrv->setObjectName(QStringLiteral("LblOrv"));
    LblOrv->setFont(Fonte(QStringLiteral("Tahoma"), 7.5));
    LblOrv->setStyleSheet(QStringLiteral("color: #FFFF00; background: transparent;"));

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, &ImpLivroCx::Timer_Timer);
    Timer->start();

    // Top row: month, previous balance, offsets, print button.
    auto *topo = new QGridLayout;
    topo->addWidget(rotulo(QStringLiteral("Mês de Referência"), this), 0, 0);
    topo->addWidget(CboMesAno, 1, 0);
    topo->addWidget(rotulo(QStringLiteral("Saldo do Mês Anterior R$"), this), 0, 1);
    topo->addWidget(TxtSalAnt, 1, 1);
    topo->addWidget(rotulo(QStringLiteral("Vertical mm"), this), 0, 3, Qt::AlignHCenter);
    topo->addWidget(TxtTop, 1, 3, Qt::AlignHCenter);
    topo->addWidget(rotulo(QStringLiteral("Horizontal mm"), this), 0, 4, Qt::AlignHCenter);
    topo->addWidget(TxtLeft, 1, 4, Qt::AlignHCenter);
    topo->addWidget(CmdImprime, 0, 5, 2, 1, Qt::AlignVCenter);
    topo->setColumnStretch(2, 1);
    topo->setHorizontalSpacing(14);

    // Bottom row: the four totals, the count under the income, the maker's label.
    auto *base = new QGridLayout;
    const QList<QPair<QString, QLineEdit *>> totais = {{QStringLiteral("Entradas R$"), TxtEntradas},
                                                       {QStringLiteral("Saídas R$"), TxtSaidas},
                                                       {QStringLiteral("Remessas R$"), TxtRemessas},
                                                       {QStringLiteral("Saldo R$"), TxtSaldo}};
    for (int i = 0; i < totais.size(); ++i) {
        base->addWidget(rotulo(totais[i].first, this, 11.25), 0, i, Qt::AlignHCenter);
        base->addWidget(totais[i].second, 1, i);
    }
    base->addWidget(LblRegs, 2, 0);
    base->addWidget(LblOrv, 2, 3, Qt::AlignRight);
    base->setHorizontalSpacing(14);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 10, 14, 8);
    v->addLayout(topo);
    v->addSpacing(8);
    v->addWidget(colunas);
    v->addWidget(LstLivroCx, 1);
    v->addLayout(base);

    setTabOrder(TxtSalAnt, TxtTop);
    setTabOrder(TxtTop, TxtLeft);
    setTabOrder(TxtLeft, CmdImprime);
    setTabOrder(CmdImprime, LstLivroCx);
    TxtSalAnt->setFocus();
}

void ImpLivroCx::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    Tenta([&] { Mostra_Periodo(CboMesAno); });
    Carrega_Lancamentos(QStringLiteral("O"));
    Carrega_Lancamentos(QStringLiteral("D"));
    Carrega_Lancamentos(QStringLiteral("S"));
    if (Param(8) != QLatin1String("C"))
        Carrega_Igrejas();
}

void ImpLivroCx::Adiciona(const QVector<LinhaFechamento> &linhas)
{
    for (const LinhaFechamento &l : linhas) {
        LstLivroCx->addItem(l.texto);
        m_linhas.append(l);
    }
    Calcula_Saldo();
    Conta_Regs();
}

void ImpLivroCx::Carrega_Lancamentos(const QString &tipo)
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    if (Tenta([&] { linhas = Le_Lancamentos(tipo); }))
        Adiciona(linhas);
}

void ImpLivroCx::Carrega_Igrejas()
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    if (Tenta([&] { linhas = Le_Igrejas(); }))
        Adiciona(linhas);
}

void ImpLivroCx::Conta_Regs()
{
    const int n = LstLivroCx->count();
    LblRegs->setText(Kit::Texto_Registros(n));
}

void ImpLivroCx::Calcula_Saldo()
{
    Money remessas;
    if (!Tenta([&] { remessas = Valor_Remessa(); }))
        return; // the boxes keep what they had
    const TotaisFechamento t = Calcula_Totais(m_linhas, Valor_Digitado(TxtSalAnt->text()), remessas);
    TxtEntradas->setText(t.entradas.format());
    TxtSaidas->setText(t.saidas.format());
    TxtRemessas->setText(t.remessas.format());
    TxtSaldo->setText(t.saldo.format());
    Cor_Saldo(Kit::Amarelo);
}

void ImpLivroCx::TxtSalAnt_LostFocus()
{
    if (IsNumeric(TxtSalAnt->text()))
        TxtSalAnt->setText(Valor_Digitado(TxtSalAnt->text()).format());
    Calcula_Saldo();
}

bool ImpLivroCx::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == TxtSalAnt && event->type() == QEvent::FocusOut)
        TxtSalAnt_LostFocus();
    return Janela::eventFilter(obj, event);
}

void ImpLivroCx::Cor_Saldo(const QColor &cor)
{
    m_corSaldo = cor;
    TxtSaldo->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(cor.name()));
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
    if (!Confirma_Impressao(saldo, Valor_Digitado(TxtSalAnt->text())))
        return;
    Imprime_Mov_Mensal();
}

void ImpLivroCx::Imprime_Mov_Mensal()
{
    setOcupada(true);
    ImpressaoLivroCaixa impressao(m_linhas, Valor_Digitado(TxtSalAnt->text()));
    impressao.Imprime_Mov_Mensal(TxtTop->text(), TxtLeft->text());
    setOcupada(false);
}
