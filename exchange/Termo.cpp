// The fill of the sector's statement workbook for the working month.
#include "Termo.h"

#include "Funcoes.h"
#include "Workbook.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

AbrePlanilha &abridor()
{
    static AbrePlanilha f = [](const QString &caminho) { QDesktopServices::openUrl(QUrl::fromLocalFile(caminho)); };
    return f;
}

QString dois(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// What the spreadsheet shows of a cell, as the code column is read: a number's text, a text,
// a formula's value; empty for an empty cell that holds no formula.
bool fimDaLista(const CellValue &v)
{
    return !v.formula && (v.type == CellValue::Empty || (v.type == CellValue::Text && v.text.isEmpty()));
}

} // namespace

QStringList Folhas_Termo(int mes)
{
    return {QStringLiteral("FECHAMENTO"), dois(mes), QStringLiteral("TC"), QStringLiteral("DADOS")};
}

QVector<CodigoTermo> Codigos_Termo(Workbook &wb, int mes)
{
    const QString folha = dois(mes);
    QVector<CodigoTermo> codigos;
    for (int r = 4;; ++r) {
        const QString celula = QStringLiteral("A%1").arg(r);
        CellValue a = wb.cell(folha, celula);
        if (fimDaLista(a))
            break;
        // a formula saved without its value is read through its simple forms (=A4+1)
        if (a.formula && a.isEmpty() && !wb.simpleValue(folha, celula, &a))
            throw WorkbookError(QStringLiteral("A célula %1 da planilha \"%2\" tem uma fórmula sem valor calculado, que o "
                                               "programa não consegue ler.")
                                    .arg(celula, folha)
                                + QStringLiteral("\rAbra a pasta de trabalho no programa de planilhas (LibreOffice Calc ou "
                                                 "Excel), salve-a e tente novamente."));
        codigos.append({r, a.type == CellValue::Empty ? 0 : Val(a.text)});
    }
    return codigos;
}

std::unique_ptr<Workbook> Abre_Termo(const QString &caminho, int mes)
{
    auto wb = std::make_unique<Workbook>(caminho);
    for (const QString &folha : Folhas_Termo(mes))
        if (!wb->hasSheet(folha))
            throw WorkbookError(QStringLiteral("A pasta de trabalho não tem a planilha \"%1\".").arg(folha));
    // every sheet is read now, not halfway through the fill or at the save (which follows
    // the formulas of all of them)
    for (const QString &folha : wb->sheetNames())
        wb->cell(folha, QStringLiteral("A1"));
    Codigos_Termo(*wb, mes);
    wb->checkWritable();
    return wb;
}

int Preenche_Termo(Workbook &wb, const DadosTermo &d)
{
    const QString mesNome = Nome_Mes(d.mes, QString());
    const QString folha = dois(d.mes);
    const QVector<CodigoTermo> codigos = Codigos_Termo(wb, d.mes);

    wb.setText(QStringLiteral("FECHAMENTO"), QStringLiteral("B11"), mesNome);

    // The congregations of the month's sheet, from row 4 to the first empty code.
    static const char *const colunas[] = {"E", "F", "G", "H", "I", "M"};
    for (const CodigoTermo &c : codigos) {
        const QString linha = QString::number(c.linha);
        const double codigo = c.codigo;
        if (codigo > 0) {
            const std::optional<TotaisIgreja> t = d.totais(qint64(codigo));
            if (t) {
                const Money valores[] = {t->entradas, t->luz, t->aluguel, t->agua, t->prebenda, t->saidas};
                for (int i = 0; i < 6; ++i)
                    wb.setNumber(folha, QString::fromLatin1(colunas[i]) + linha, valores[i].toDouble());
            } else {
                for (const char *c : colunas)
                    wb.clear(folha, QString::fromLatin1(c) + linha);
            }
            wb.clear(folha, QStringLiteral("T") + linha);
            wb.clear(folha, QStringLiteral("U") + linha);
        }
        // the scratch column of the code stays empty
        wb.clear(folha, QStringLiteral("X") + linha);
    }

    wb.setText(QStringLiteral("TC"), QStringLiteral("E6"), mesNome);
    for (const char *c : {"D45", "D47", "D49", "D51", "I45", "I47", "I49", "I51"})
        wb.clear(QStringLiteral("TC"), QString::fromLatin1(c));
    int linha = 45;
    const int cabem = std::min<int>(int(d.remessas.size()), kLinhasRemessa);
    for (int i = 0; i < cabem; ++i, linha += 2) {
        const RemessaTermo &r = d.remessas.at(i);
        // month first, as the statement has always shown it
        wb.setText(QStringLiteral("TC"), QStringLiteral("D%1").arg(linha),
                   dois(d.mes) + QLatin1Char('/') + dois(r.dia) + QLatin1Char('/') + QString::number(d.ano));
        wb.setNumber(QStringLiteral("TC"), QStringLiteral("I%1").arg(linha), r.valor.toDouble());
    }

    const QString dadosLinha = QString::number(d.mes + 14);
    wb.setText(QStringLiteral("DADOS"), QStringLiteral("C") + dadosLinha, d.hoje.toString(QStringLiteral("dd/MM/yyyy")));
    if (d.jornal.isEmpty())
        wb.clear(QStringLiteral("DADOS"), QStringLiteral("E") + dadosLinha);
    else
        wb.setText(QStringLiteral("DADOS"), QStringLiteral("E") + dadosLinha, d.jornal);
    wb.setNumber(QStringLiteral("DADOS"), QStringLiteral("F") + dadosLinha, d.sistema);

    wb.setText(QStringLiteral("TC"), QStringLiteral("F73"),
               QStringLiteral("Caso tenha dúvidas sobre a utilização do Lumedra acesse:"));
    wb.setText(QStringLiteral("TC"), QStringLiteral("F74"), d.endereco);
    return int(d.remessas.size()) - cabem;
}

void Define_Abre_Planilha(AbrePlanilha abre)
{
    abridor() = std::move(abre);
}

void Abre_Planilha(const QString &caminho)
{
    if (abridor())
        abridor()(caminho);
}

bool Formato_Termo(const QString &caminho)
{
    const QString s = QFileInfo(caminho).suffix().toLower();
    return s == QLatin1String("xlsx") || s == QLatin1String("xlsm");
}
