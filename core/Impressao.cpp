// The printouts' common routines: one document at a time on the printer of this run, the files
// its documents went to said once for a run of them, and texts and amounts placed on its page.
#include "Funcoes.h"

#include "DialogService.h"
#include "PrintJob.h"

#include <QDir>
#include <QFileInfo>

const char *const Impressao_Em_Andamento = "Há uma impressão em andamento.\rAguarde o seu término e imprima de novo.";

namespace {

LoteImpressao *&loteAtual()
{
    static LoteImpressao *lote = nullptr;
    return lote;
}

// Where the files went: one by its path, several by their folder, count, first and last.
QString Arquivos_Gravados(const QStringList &arquivos)
{
    if (arquivos.size() == 1)
        return QStringLiteral("no arquivo ") + QDir::toNativeSeparators(arquivos.first());
    const QFileInfo primeiro(arquivos.first());
    return QStringLiteral("em %1 arquivos na pasta %2: de %3 a %4")
        .arg(arquivos.size())
        .arg(QDir::toNativeSeparators(primeiro.absolutePath()), primeiro.fileName(), QFileInfo(arquivos.last()).fileName());
}

// Says where the printouts were written: on the main window's status line, and in a message
// box when they went to files only because the computer has no printer to print on.
void Diz_Arquivos(const QStringList &arquivos, PrintJob::Fallback motivo)
{
    if (arquivos.isEmpty())
        return;
    const QString onde = Arquivos_Gravados(arquivos);
    Mensagem_Principal(QStringLiteral("Impressão gravada ") + onde);
    if (motivo == PrintJob::Fallback::None)
        return;
    const QString semImpressora = motivo == PrintJob::Fallback::NoneInstalled
        ? QStringLiteral("Não há impressora instalada neste computador.")
        : QStringLiteral("Nenhuma impressora foi definida como padrão neste computador.");
    Msg::box(semImpressora + QStringLiteral("\rA impressão foi gravada ") + onde + QStringLiteral("."), Msg::Ok,
             Msg::Exclamation, Titulo());
}

} // namespace

LoteImpressao::LoteImpressao() : m_anterior(loteAtual())
{
    loteAtual() = this;
}

LoteImpressao::~LoteImpressao()
{
    loteAtual() = m_anterior;
}

void LoteImpressao::informa()
{
    Diz_Arquivos(m_arquivos, m_motivo);
    m_arquivos.clear();
    m_motivo = PrintJob::Fallback::None;
}

void LoteImpressao::anota(const QString &arquivo, PrintJob::Fallback motivo)
{
    m_arquivos << arquivo;
    if (motivo != PrintJob::Fallback::None)
        m_motivo = motivo;
}

bool Imprime_Documento(const QString &nome, const std::function<void()> &corpo)
{
    bool recusada = false;
    QString arquivo;
    PrintJob::Fallback motivo = PrintJob::Fallback::None;
    const bool feita = Tenta([&] {
        if (Printer().inUse()) {
            recusada = true;
            return;
        }
        PrintSession impressao(Printer(), nome);
        corpo();
        impressao.finish();
        arquivo = Printer().lastFile();
        motivo = Printer().lastFallback();
    });
    if (recusada)
        Msg::box(QString::fromUtf8(Impressao_Em_Andamento), Msg::Ok, Msg::Exclamation, Titulo());
    if (feita && !arquivo.isEmpty()) {
        if (LoteImpressao *lote = loteAtual())
            lote->anota(arquivo, motivo);
        else
            Diz_Arquivos({arquivo}, motivo);
    }
    return feita && !recusada;
}

void Imprime_Texto(double x, double y, const QString &texto, std::optional<double> tamanho)
{
    PrintJob &p = Printer();
    if (tamanho)
        p.setFontSize(*tamanho);
    p.setCurrentX(x);
    p.setCurrentY(y);
    p.print(texto);
}

void Imprime_Valor(double x, double y, const QString &valor, int largura, std::optional<double> tamanho)
{
    PrintJob &p = Printer();
    if (tamanho)
        p.setFontSize(*tamanho);
    const QString texto = valor.rightJustified(largura, QLatin1Char(' '));
    const double alem = texto.size() > largura ? p.textWidth(texto.left(texto.size() - largura)) : 0.0;
    Imprime_Texto(x - alem, y, texto);
}
