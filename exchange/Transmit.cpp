// The transmitted-months window: what the central system holds of this congregation's months.
#include "Transmit.h"
#include "Kit.h"

#include "Central.h"
#include "Clock.h"
#include "DialogService.h"
#include "Exportacao.h"
#include "Funcoes.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Builds the fixed layout: two year boxes, the query button, the month list with a caption over
// each of its columns, and the record count. The same name "Transmit" is used by the factory
// registration at the end of the file.
Transmit::Transmit() : Janela(QStringLiteral("Transmit"))
{
    Kit::Painel(this, QStringLiteral("Dados Transmitidos à base do Tarvex"), 9600, 7200, QStringLiteral("Tahoma"), 9);
    Kit::Rotulo(this, QString(), QStringLiteral("Ano Inicial"), 240, 150, 1500, 285);
    TxtAnoI = Kit::Caixa(this, QStringLiteral("TxtAnoI"), 240, 450, 1200, 400, QString(), 4);
    TxtAnoI->setAlignment(Qt::AlignCenter);
    Kit::Rotulo(this, QString(), QStringLiteral("Ano Final"), 1700, 150, 1500, 285);
    TxtAnoF = Kit::Caixa(this, QStringLiteral("TxtAnoF"), 1700, 450, 1200, 400, QString(), 4);
    TxtAnoF->setAlignment(Qt::AlignCenter);
    CmdConsulta = Kit::Botao(this, QStringLiteral("CmdConsulta"), QStringLiteral("&Consultar"), 3200, 420, 1600, 460);
    // The click only starts a load after CmdConsulta_Click has checked both years.
    connect(CmdConsulta, &QPushButton::clicked, this, &Transmit::CmdConsulta_Click);

    LstLivroCx = Kit::Lista(this, QStringLiteral("LstLivroCx"), 240, 1350, 9100, 5000, 10);

    // One caption over each column of the month line: the month from column 1, each amount
    // ending over the end of its column (20, 32, 44), and the row count, whose five columns are
    // narrower than its caption, from column 46 on, a blank column after the balance's caption.
    const int letra = QFontMetrics(LstLivroCx->font()).horizontalAdvance(QLatin1Char('0'));
    // The list's text starts after the list's left edge, its frame and two pixels. Each text
    // column is taken as wide as a '0' in the list's font.
    const int x0 = LstLivroCx->x() + LstLivroCx->frameWidth() + 2;
    const struct {
        const char *texto;
        int coluna; // the first column, or the last when right-aligned
        bool direita;
    } cabecalhos[] = {{"Mês / Ano", 1, false},
                      {"Entradas R$", 20, true},
                      {"Saídas R$", 32, true},
                      {"Saldo R$", 44, true},
                      {"Registros", 46, false}};
    // Each caption is made at a placeholder geometry and then moved. Only its y and height are
    // kept. A right-aligned caption ends at its column's end: with letra 7, x0 20 and a 70-pixel
    // caption at column 20, x is 20 + 140 - 70 = 90. "Mês / Ano" at column 1 starts at x0.
    for (const auto &c : cabecalhos) {
        const QString texto = QString::fromUtf8(c.texto);
        auto *cab = Kit::Rotulo(this, QString(), texto, 240, 1050, 1500, 285);
        // Two pixels more than the text's width, so that the last letter is not clipped.
        const int largura = cab->fontMetrics().horizontalAdvance(texto) + 2;
        const int x = c.direita ? x0 + c.coluna * letra - largura : x0 + (c.coluna - 1) * letra;
        cab->setGeometry(x, cab->y(), largura, cab->height());
    }
    LblRegs = Kit::Rotulo(this, QStringLiteral("LblRegs"), QStringLiteral("0 Registros"), 240, 6450, 3000, 285);
    Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 5500, 6750, 3840, 285)
        ->setAlignment(Qt::AlignRight);
}

void Transmit::Form_Load()
{
    // Centres on the main window only when there is one. Both years start at the current year, so
    // one click queries this year's twelve months.
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    const QString ano = QString::number(Clock::today().year());
    TxtAnoI->setText(ano);
    TxtAnoF->setText(ano);
}

void Transmit::CmdConsulta_Click()
{
    const double i = Val(TxtAnoI->text());
    const double f = Val(TxtAnoF->text());
    // Both years must be above 2000 and the first must not be after the last. For example,
    // 2023–2024 passes, while 2024–2023 and 1999–2024 are refused.
    if (!(i > 2000 && f > 2000 && i <= f)) {
        Msg::box(QStringLiteral("Informe Ano Inicial e Ano Final Corretamente"), Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    // The load calls processEvents after each month, so clicks are handled mid-load. The disabled
    // button keeps a second load from starting inside the first one. The callback handed to
    // Ocupacao turns the button back on.
    CmdConsulta->setEnabled(false);
    const Ocupacao ocupacao(this, [this] { CmdConsulta->setEnabled(true); });
    // Any fractional part of the typed years is dropped here.
    Carrega_Lancamentos(int(i), int(f));
}

void Transmit::Conta_Regs()
{
    LblRegs->setText(Kit::Texto_Registros(LstLivroCx->count()));
}

void Transmit::Carrega_Lancamentos(int primeiro, int ultimo)
{
    Ampulheta ampulheta;
    LstLivroCx->clear();
    // The congregation code is the first parameter, and every query filters on it.
    const qint64 congregacao = qint64(Val(Param(1)));
    for (int ano = primeiro; ano <= ultimo; ++ano) {
        for (int mes = 1; mes <= 12; ++mes) {
            // The counts and totals are reset for each month. A month with no rows, or with totals
            // that do not parse, is still listed, with zeros.
            qint64 nSaidas = 0, nEntradas = 0;
            Money saidas, entradas;
            bool semConexao = false;
            // The column aliases are chosen by the caller and read back by the same names.
            // Parameters are bound in order: kind, month, year, congregation.
            auto soma = [&](const char *tipo, const char *conta, const char *total, qint64 *n, Money *valor) {
                const auto rs = Abre_Consulta_Central(
                    QStringLiteral("SELECT COUNT(tipo) AS %1, SUM(valor) AS %2 From tbllanc Where tipo = ? AND mes = ? "
                                   "AND ano = ? AND congregacao = ? AND protocolo = 'QXL'")
                        .arg(QString::fromLatin1(conta), QString::fromLatin1(total)),
                    {QString::fromLatin1(tipo), mes, ano, congregacao});
                // No result set means no connection. Tenta would still report success, so the flag
                // is what stops the load.
                if (!rs) {
                    semConexao = true;
                    return;
                }
                if (!rs->eof()) {
                    *n = qint64(Valor_Num(rs->value(QString::fromLatin1(conta))));
                    // The central total's decimal point becomes a comma before Money::parse reads
                    // it. For example, 1234.50 is read as 1234,50.
                    const auto m = Money::parse(rs->text(QString::fromLatin1(total)).replace(QLatin1Char('.'), QLatin1Char(',')));
                    *valor = m ? *m : Money();
                }
            };
            // "D" rows are counted as expenses and "C" rows as income here. A failure or a lost
            // connection stops the load with the months listed so far and without the closing
            // message.
            if (!Tenta([&] { soma("D", "ContaSaidas", "TotalSaidas", &nSaidas, &saidas); }) || semConexao)
                return;
            if (!Tenta([&] { soma("C", "ContaEntradas", "TotalEntradas", &nEntradas, &entradas); }) || semConexao)
                return;
            // The row count shown is the sum of both kinds' counts.
            LstLivroCx->addItem(Linha_Mes_Transmitido(mes, ano, entradas, saidas, nEntradas + nSaidas));
            // Selecting the newest line keeps it in view as the list grows.
            LstLivroCx->setCurrentRow(LstLivroCx->count() - 1);
            Conta_Regs();
            QCoreApplication::processEvents();
        }
    }
    // Reached only when every month of the range has been queried.
    Msg::box(QStringLiteral("Rotina concluida"), Msg::Ok, Msg::Information, Titulo());
}

void Registra_Transmit()
{
    Registra_Fabrica(QStringLiteral("Transmit"), [] { return new Transmit; });
}
