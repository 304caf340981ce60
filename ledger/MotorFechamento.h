#pragma once

// The print engine of the closings (cash book, departments): A4 in millimetres over the
// picture of the blank form (impresso.orv, drawn at 5, 5 in 200 x 280 on every page),
// "Courier New" 12, the user's offsets, a line cursor from 48 mm in steps of 5.94 mm, and
// the page break past 220 mm: footer, new page, picture, header and the line that carries
// the running totals forward. A closing supplies its header, body and footer.

#include "Money.h"

#include <QString>

class MotorFechamento {
public:
    static constexpr double kPrimeiraLinha = 48;
    static constexpr double kPasso = 5.94;
    static constexpr double kQuebra = 220;

    virtual ~MotorFechamento() = default;

    // The whole print with the offset texts of "Vertical mm" and "Horizontal mm". A failure
    // (a missing or unreadable picture included) aborts the document and goes to the common
    // error dialog: Yes prints again from the start, No gives up. True when the document
    // was finished.
    bool Imprime_Mov_Mensal(const QString &txtTop, const QString &txtLeft);

    // The offset of a box: its leading number, the point as decimal separator; 0 without one
    // ("3" 3, "2.5" 2.5, "2,5" 2, "x" 0).
    static double Deslocamento(const QString &texto);
    // An amount "#,##0.00" right-aligned in 12 columns from x; a wider one whole, growing to
    // the left.
    static void Imprime_Valor12(double x, double y, Money valor);

    int Pag() const { return m_pag; }
    double Lin() const { return m_lin; }
    Money TotEnt() const { return m_totEnt; }
    Money TotSai() const { return m_totSai; }

protected:
    // The document's name in the printer's queue.
    virtual QString Nome_Documento() const = 0;
    // Reads what the print needs before the first page (raises on failure).
    virtual void Prepara() {}
    virtual void Imprime_Cabec(int pag) = 0;
    virtual void Imprime_Corpo() = 0;
    virtual void Imprime_Rodape() = 0;

    // Advances the line; with checa, breaks the page when the line has passed 220.
    void Incrementa_Lin(bool checa);
    void Checa_Lin();

    // A body line at the current position: the day at 12, the description (48 columns) at
    // 24, then an expense ("----" at 158, the amount at 172) or an income (the amount at
    // 144, "----" at 186). The running totals are the closing's to keep.
    void Imprime_Linha(const QString &dia, const QString &descricao, bool saida, Money valor);

    Money m_totEnt;
    Money m_totSai;

private:
    void Imprime_Pagina();
    void Desenha_Impresso();
    void Imprime_Transporte();

    int m_pag = 0;
    float m_lin = 0; // single precision, as the page positions have always been computed
};
