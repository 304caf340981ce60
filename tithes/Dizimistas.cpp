// The window of the tithers' list and grid.
#include "Dizimistas.h"

#include "Funcoes.h"
#include "RelDizimistas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The grid's print button: the printer with "12" on its paper.
QIcon Figura_Grade()
{
    QPixmap pm = Kit::Figura_Impressora().pixmap(32, 32);
    QPainter p(&pm);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xC0, 0x00, 0x00));
    p.drawText(QRectF(9, 3, 14, 10), Qt::AlignCenter, QStringLiteral("12"));
    return QIcon(pm);
}

} // namespace

Dizimistas::Dizimistas() : Janela(QStringLiteral("Dizimistas"))
{
    Kit::Painel(this, QStringLiteral(" Impressão da Relação de Dizimistas"), 10500, 7650);

    Kit::Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Mês de Referência"), 120, 90, 3000);
    CboMesAno = Kit::Caixa_Mes(this, QStringLiteral("CboMesAno"), 120, 390, 3300, 405);

    ChkCargo = Kit::Marca(this, QStringLiteral("ChkCargo"), QStringLiteral("Mostra Cargo"), 3800, 420, 2200, 360);
    connect(ChkCargo, &QCheckBox::toggled, this, [this] { ChkCargo_Click(); });

    CmdImprime = Kit::BotaoFigura(this, QStringLiteral("CmdImprime"), Kit::Figura_Impressora(), QStringLiteral("Imprime"),
                                  8400, 150, 840, 720);
    connect(CmdImprime, &QPushButton::clicked, this, [this] { CmdImprime_Click(); });
    CmdMes = Kit::BotaoFigura(this, QStringLiteral("CmdMes"), Figura_Grade(), QStringLiteral("Imprime"), 9360, 150, 840, 720);
    connect(CmdMes, &QPushButton::clicked, this, [this] { CmdMes_Click(); });

    Kit::Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Dizimistas do Mês"), 120, 990, 3000);
    LstDizimistas = new Kit::ListaOrdenada(this, QStringLiteral("LstDizimistas"), 120, 1320, 10260, 5580, 9.75);
    LblRegs = LstDizimistas->Contador(QStringLiteral("LblRegs"), 120, 6960, 4500);
    LblRegs->setFont(Fonte(QStringLiteral("Courier"), 9.75));

    LblOrv = Kit::Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 8700, 7080, 1680, 255, 7.5);
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The month box opens the round of Tab and Tab comes back to it.
    Kit::Ordem_Tab(this, {CboMesAno, ChkCargo, CmdImprime, CmdMes, LstDizimistas});
}

void Dizimistas::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // The month could not be read (answered Não): an empty list would pass for a month without
    // tithes, so the window closes.
    if (!Carrega_Lancamentos())
        fecha();
}

Janela::Ocupacao Dizimistas::Ocupa()
{
    const auto habilita = [this](bool sim) {
        CmdImprime->setEnabled(sim);
        CmdMes->setEnabled(sim);
        ChkCargo->setEnabled(sim);
    };
    habilita(false);
    return Ocupacao(this, [habilita] { habilita(true); });
}

bool Dizimistas::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    // the working month as the parameters give it now, read with its tithers
    const PeriodoJanela periodo = PeriodoJanela::Le();
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcDizimistas"), periodo.parametros()); }))
        return false;
    const bool cargo = ChkCargo->isChecked();
    QVector<std::pair<QString, QVariant>> linhas;
    linhas.reserve(rs.recordCount());
    for (const auto &row : rs.rows())
        linhas.append({Linha_Dizimista(row.value(0).toString(), cargo), QVariant()});
    LstDizimistas->carrega(linhas);
    if (periodo != m_periodo) {
        m_periodo = periodo;
        Mostra_Periodo(CboMesAno, periodo);
    }
    return true;
}

bool Dizimistas::Carrega_Dados()
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqDizimos"), {Param(1)}); }))
        return false;
    QVector<std::pair<QString, QVariant>> linhas;
    linhas.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext())
        linhas.append({Linha_Registro_Dizimo(rs.text(QStringLiteral("Abreviado")), rs.text(QStringLiteral("Nome")),
                                             rs.text(QStringLiteral("RI"))),
                       rs.value(QStringLiteral("Codigo"))});
    LstDizimistas->carrega(linhas);
    return true;
}

void Dizimistas::ChkCargo_Click()
{
    // A list that could not be read again keeps its lines, and the box the shape they have.
    if (!Carrega_Lancamentos()) {
        const QSignalBlocker quieto(ChkCargo);
        ChkCargo->setChecked(!ChkCargo->isChecked());
    }
}

void Dizimistas::CmdImprime_Click()
{
    if (ocupada())
        return;
    if (!Carrega_Lancamentos())
        return; // not read: nothing is printed as the month's list
    const Ocupacao ocupacao = Ocupa();
    const PeriodoJanela &p = *m_periodo;
    ImpressaoDizimistas impressao(Param(2), p.setor + QStringLiteral(" - ") + p.congregacao, p);
    impressao.Imprime_Dizimistas(LstDizimistas->linhas());
}

void Dizimistas::CmdMes_Click()
{
    if (ocupada())
        return;
    // the working year as the parameters give it now: the grid is of its tithes, and names it
    const PeriodoJanela p = PeriodoJanela::Le();
    if (!Carrega_Dados())
        return; // not read: no grid of an empty register
    const Ocupacao ocupacao = Ocupa();
    GradeDizimos grade;
    {
        // The year's tithes in one read; a year not read prints no grid.
        Ampulheta ampulheta;
        if (!Tenta([&] { grade.Le_Ano(p); }))
            return;
    }
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    ImpressaoDizimistas impressao(Param(2), p.setor + QStringLiteral(" - ") + p.congregacao, p);
    impressao.Imprime_Por_Mes(
        LstDizimistas->linhas(), [&](const QString &linha) { return grade.Busca_Dizimo(linha); },
        [&](int n) {
            LblRegs->setText(br.toString(n) + QStringLiteral(" Registros"));
            QApplication::processEvents();
        });
}
