#pragma once

// The printouts' common routines: one document at a time on the printer of this run, the files
// its documents went to said once for a run of them, and texts and amounts placed on its page.

#include "PrintJob.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

void Imprime_Texto(double x, double y, const QString &texto, std::optional<double> tamanho = std::nullopt);
// An amount right-aligned in a column of largura characters that begins at x (blanks before
// it up to the width); a wider amount is printed whole and ends where the column ends, growing
// to the left: a figure is never cut.
void Imprime_Valor(double x, double y, const QString &valor, int largura, std::optional<double> tamanho = std::nullopt);
// One printout on the printer of this run: the body draws the document under the common error
// handling (Yes runs it again from its start) and holds the printer until the document ends
// (PrintSession); nome is the document's name in the printer's queue ("Recibo 000012"). A
// printout asked for while another one is printing (a run that gives the screen a turn between
// its lines) is refused with a message, and the running one goes on untouched. A document
// written to a file (the PDF printer) names its file on the main window's status line; one
// written to a file because the computer has no default printer says so in a message box as
// well. False when refused, or when the user gave up at an error.
bool Imprime_Documento(const QString &nome, const std::function<void()> &corpo);
// A run of printouts (one document per envelope): while it lives, the files its documents are
// written to are kept, and informa() says them once, as Imprime_Documento says one file (the
// folder, how many, the first and the last).
class LoteImpressao {
public:
    LoteImpressao();
    ~LoteImpressao();
    LoteImpressao(const LoteImpressao &) = delete;
    LoteImpressao &operator=(const LoteImpressao &) = delete;
    void informa();
    void anota(const QString &arquivo, PrintJob::Fallback motivo);

private:
    LoteImpressao *m_anterior;
    QStringList m_arquivos;
    PrintJob::Fallback m_motivo = PrintJob::Fallback::None;
};
// The message of a printout refused because another one is printing.
extern const char *const Impressao_Em_Andamento;
