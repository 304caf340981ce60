// The print engine of the closings: the page, its lines, the page break and the totals carried
// forward.
#include "MotorFechamento.h"

#include "Funcoes.h"
#include "PrintJob.h"
#include "ProgramFolder.h"

#include <algorithm>

namespace {

// The printer's set-up as it was before the closing; given back at the end, so that the
// closing's offsets do not move the next printout.
class GuardaImpressora {
public:
    GuardaImpressora()
        : m_top(Printer().offsetTop()), m_left(Printer().offsetLeft()), m_nome(Printer().fontName()),
          m_tamanho(Printer().fontSize()), m_negrito(Printer().bold())
    {
    }
    ~GuardaImpressora()
    {
        PrintJob &p = Printer();
        p.setOffsets(m_top, m_left);
        p.setFontName(m_nome);
        p.setFontSize(m_tamanho);
        p.setBold(m_negrito);
    }

private:
    double m_top, m_left;
    QString m_nome;
    double m_tamanho;
    bool m_negrito;
};

} // namespace

double MotorFechamento::Deslocamento(const QString &texto)
{
    return double(float(Val(texto)));
}

void MotorFechamento::Imprime_Valor12(double x, double y, Money valor)
{
    Imprime_Valor(x, y, valor.format(), 12);
}

bool MotorFechamento::Imprime_Mov_Mensal(const QString &txtTop, const QString &txtLeft)
{
    Ampulheta ampulheta;
    GuardaImpressora guarda;
    const double top = Deslocamento(txtTop);
    const double left = Deslocamento(txtLeft);
    return Imprime_Documento(Nome_Documento(), [&] {
        PrintJob &p = Printer();
        p.setFontName(QStringLiteral("Courier New"));
        p.setBold(false);
        p.setFontSize(12);
        p.setOffsets(top, left);
        Prepara();
        Imprime_Pagina();
    });
}

void MotorFechamento::Imprime_Pagina()
{
    Desenha_Impresso();
    m_pag = 1;
    m_lin = float(kPrimeiraLinha);
    m_totEnt = Money();
    m_totSai = Money();
    Imprime_Cabec(m_pag);
    Imprime_Corpo();
    Imprime_Rodape();
}

void MotorFechamento::Desenha_Impresso()
{
    Printer().paintPicture(ProgramFolder::file(QStringLiteral("\\impresso.orv")), 5, 5, 200, 280);
}

void MotorFechamento::Incrementa_Lin(bool checa)
{
    m_lin = float(double(m_lin) + kPasso);
    if (checa)
        Checa_Lin();
}

void MotorFechamento::Checa_Lin()
{
    if (!(m_lin > kQuebra))
        return;
    Imprime_Rodape();
    Printer().newPage();
    Desenha_Impresso();
    m_lin = float(kPrimeiraLinha);
    ++m_pag;
    Imprime_Cabec(m_pag);
    Imprime_Transporte();
    Incrementa_Lin(false);
}

void MotorFechamento::Imprime_Transporte()
{
    Imprime_Texto(12, m_lin, QStringLiteral("--"));
    Imprime_Texto(25, m_lin,
                  QStringLiteral("TRANSPORTE DE SALDO DA PÁGINA %1").arg(m_pag - 1, 2, 10, QLatin1Char('0')));
    // Both running totals share this line, and the income's twelve columns end where an expense
    // total of twelve characters begins: the income then moves left until one blank parts the
    // two figures, so that neither is printed over the other.
    const double coluna = Printer().textWidth(QStringLiteral(" "));
    const double fimEntrada = 144 + 12 * coluna;
    const double inicioSaida = 172 + (12 - int(m_totSai.format().size())) * coluna;
    const double recuo = std::max(0.0, fimEntrada + coluna - inicioSaida);
    Imprime_Valor12(144 - recuo, m_lin, m_totEnt);
    Imprime_Valor12(172, m_lin, m_totSai);
}

void MotorFechamento::Imprime_Linha(const QString &dia, const QString &descricao, bool saida, Money valor)
{
    Imprime_Texto(12, m_lin, dia);
    Imprime_Texto(24, m_lin, descricao);
    if (saida) {
        Imprime_Texto(158, m_lin, QStringLiteral("----"));
        Imprime_Valor12(172, m_lin, valor);
    } else {
        Imprime_Valor12(144, m_lin, valor);
        Imprime_Texto(186, m_lin, QStringLiteral("----"));
    }
}
