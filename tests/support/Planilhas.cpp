/*
 * Builds .xlsx workbooks with libxlsxwriter for tests, and reads or rewrites them through libzip
 * and an external python3 with openpyxl. criaTermo writes the statement template; when a
 * calculation chain is asked for, adicionaCadeia patches the closed archive afterwards through
 * Partes_Xlsx and Troca_Partes_Xlsx. Formula cells are written with cached numbers, so readers
 * that do not recalculate still see values. The openpyxl helpers pass a script and cell references
 * as command-line arguments, and learn the result from the exit status and JSON on stdout.
 */
#include "Planilhas.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <xlsxwriter.h>
#include <zip.h>

namespace {

// Reads every part, splices a relationship and a content-type override in front of the closing
// tags, and writes a chain listing B12 and B13 of the first sheet, FECHAMENTO.
bool adicionaCadeia(const QString &caminho)
{
    const QMap<QString, QByteArray> partes = Partes_Xlsx(caminho);
    QByteArray rels = partes.value(QStringLiteral("xl/_rels/workbook.xml.rels"));
    QByteArray tipos = partes.value(QStringLiteral("[Content_Types].xml"));
    rels.replace("</Relationships>",
                 "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    tipos.replace("</Types>",
                  "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    const QByteArray cadeia = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<c r=\"B12\" i=\"1\"/><c r=\"B13\" i=\"1\"/></calcChain>";
    return Troca_Partes_Xlsx(caminho, {{QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                                       {QStringLiteral("[Content_Types].xml"), tipos},
                                       {QStringLiteral("xl/calcChain.xml"), cadeia}});
}

// codigosPorMes > 0 gives plain numeric codes; 0 or less gives the four mixed codes. formulas adds
// the formula cells that only Cria_Termo_Formulas asks for.
bool criaTermo(const QString &caminho, int codigosPorMes, bool cadeiaCalculo, bool formulas)
{
    // encodeName gives the file-system byte form of the path that libxlsxwriter's C API takes.
    const QByteArray nome = QFile::encodeName(caminho);
    lxw_workbook *wb = workbook_new(nome.constData());
    if (!wb)
        return false;
    lxw_format *moeda = workbook_add_format(wb);
    format_set_num_format(moeda, "#,##0.00");

    lxw_worksheet *fechamento = workbook_add_worksheet(wb, "FECHAMENTO");
    // libxlsxwriter rows and columns are zero-based: (10, 1) is B11, (11, 1) is B12 and (12, 1) is
    // B13.
    worksheet_write_string(fechamento, 10, 1, "MÊS ANTIGO", nullptr);
    // The cached 3996 is 4 × 999, which matches E4:E7 of sheet 03 when there are four code rows.
    worksheet_write_formula_num(fechamento, 11, 1, "=SUM('03'!E4:E7)", moeda, 3996);
    worksheet_write_formula_num(fechamento, 12, 1, "='03'!E9", moeda, 3996);
    if (formulas)
        worksheet_write_formula_num(fechamento, 13, 1, "='02'!E9", moeda, 3996);

    // n is the number of code rows. For example, codigosPorMes 0 gives 4 rows (A4 to A7), and 10
    // gives A4 to A13.
    const int n = codigosPorMes > 0 ? codigosPorMes : 4;
    for (int m = 1; m <= 12; ++m) {
        // Month 3 becomes the sheet name "03".
        const QByteArray folha = QByteArray::number(m).rightJustified(2, '0');
        lxw_worksheet *ws = workbook_add_worksheet(wb, folha.constData());
        worksheet_write_string(ws, 2, 0, "CÓDIGO", nullptr);
        worksheet_write_string(ws, 2, 4, "ENTRADAS", nullptr);
        for (int i = 0; i < n; ++i) {
            const int linha = 3 + i; // row 4 onwards
            if (codigosPorMes > 0) {
                worksheet_write_number(ws, linha, 0, i + 1, nullptr);
            } else if (formulas) {
                // The cached values follow the chain: 7, 7+1 = 8, 8+4 = 12, 12+2 = 14. Index 0 is
                // empty because A4 is written as a plain number.
                static const char *const codigos[] = {"", "=A4+1", "=A5+4", "=A6+2"};
                static const double valores[] = {7, 8, 12, 14};
                if (i == 0)
                    worksheet_write_number(ws, linha, 0, 7, nullptr);
                else
                    worksheet_write_formula_num(ws, linha, 0, codigos[i], nullptr, valores[i]);
            } else if (i == 0) {
                worksheet_write_number(ws, linha, 0, 7, nullptr);
            } else if (i == 1) {
                worksheet_write_formula_num(ws, linha, 0, "=3+5", nullptr, 8);
            } else if (i == 2) {
                worksheet_write_string(ws, linha, 0, "0012", nullptr);
            } else {
                worksheet_write_string(ws, linha, 0, "TOTAL", nullptr);
            }
            worksheet_write_string(ws, linha, 1, "CONGREGAÇÃO", nullptr);
            // Zero-based columns 4 to 20 are E to U, each holding 999 in the currency format.
            for (int c = 4; c <= 20; ++c) // E to U
                worksheet_write_number(ws, linha, lxw_col_t(c), 999, moeda);
            if (formulas) {
                // linha is zero-based, so linha + 1 is the row as the sheet numbers it: for linha
                // 3 the formula is =E4-M4. Its cached value is 0, since both cells hold 999.
                const QByteArray f = "=E" + QByteArray::number(linha + 1) + "-M" + QByteArray::number(linha + 1);
                worksheet_write_formula_num(ws, linha, 13, f.constData(), moeda, 0); // N
            }
            worksheet_write_string(ws, linha, 23, "X", nullptr); // X
        }
        // For n = 4 the list ends on row 7 (zero-based 6), and soma = 8 is row 9, leaving row 8
        // empty. The formula there is =SUM(E4:E7), cached 3996, which is the cell FECHAMENTO's
        // ='03'!E9 reads.
        const int soma = 3 + n + 1; // two rows below the list
        const QByteArray f = "=SUM(E4:E" + QByteArray::number(3 + n) + ")";
        worksheet_write_formula_num(ws, lxw_row_t(soma), 4, f.constData(), moeda, 999.0 * n);
        if (formulas)
            worksheet_write_formula_num(ws, 0, 24, "=A4*2", nullptr, 14); // Y1
    }

    lxw_worksheet *tc = workbook_add_worksheet(wb, "TC");
    worksheet_write_string(tc, 5, 4, "MÊS ANTIGO", nullptr);
    // These are rows 45, 47, 49 and 51 as the sheet numbers them, written at linha - 1; columns 3
    // and 8 are D and I.
    for (int linha : {45, 47, 49, 51}) {
        worksheet_write_string(tc, lxw_row_t(linha - 1), 3, "01/01/2000", nullptr);
        worksheet_write_number(tc, lxw_row_t(linha - 1), 8, 111, moeda);
    }
    // (52, 3) is D53.
    worksheet_write_string(tc, 52, 3, "ABAIXO DO QUADRO", nullptr);

    lxw_worksheet *dados = workbook_add_worksheet(wb, "DADOS");
    // Rows 15 to 26 as the sheet numbers them. Columns 2, 4 and 5 are C, E and F, and G (column 6)
    // =E+F is cached 11 = 5 + 6.
    for (int linha = 15; linha <= 26; ++linha) {
        worksheet_write_string(dados, lxw_row_t(linha - 1), 2, "01/01/2000", nullptr);
        worksheet_write_number(dados, lxw_row_t(linha - 1), 4, 5, moeda);
        worksheet_write_number(dados, lxw_row_t(linha - 1), 5, 6, moeda);
        if (formulas) {
            const QByteArray f = "=E" + QByteArray::number(linha) + "+F" + QByteArray::number(linha);
            worksheet_write_formula_num(dados, lxw_row_t(linha - 1), 6, f.constData(), moeda, 11); // G
        }
    }

    // workbook_close writes the file and frees wb. The archive exists only after this, so the
    // chain can only be patched in afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR)
        return false;
    return !cadeiaCalculo || adicionaCadeia(caminho);
}

} // namespace

bool Cria_Termo(const QString &caminho, int codigosPorMes, bool cadeiaCalculo)
{
    return criaTermo(caminho, codigosPorMes, cadeiaCalculo, false);
}

// Always the four mixed-code rows, with formulas and without a chain.
bool Cria_Termo_Formulas(const QString &caminho)
{
    return criaTermo(caminho, 0, false, true);
}

// Each zero-based row r holds =A{r}+1, cached r + 1. For example, linhas 3 gives A1 = 1, A2 =A1+1
// (2) and A3 =A2+1 (3). linhas 1 or less gives A1 alone.
bool Cria_Cadeia(const QString &caminho, int linhas)
{
    const QByteArray nome = QFile::encodeName(caminho);
    lxw_workbook *wb = workbook_new(nome.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Folha1");
    worksheet_write_number(ws, 0, 0, 1, nullptr);
    for (int r = 1; r < linhas; ++r) {
        const QByteArray f = "=A" + QByteArray::number(r) + "+1";
        worksheet_write_formula_num(ws, lxw_row_t(r), 0, f.constData(), nullptr, r + 1);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Opens the existing archive for change. ZIP_FL_OVERWRITE replaces a part of the same name and
// adds a new one otherwise. Nothing reaches the file until zip_close.
bool Troca_Partes_Xlsx(const QString &caminho, const QMap<QString, QByteArray> &partes)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(caminho).constData(), 0, &err);
    if (!z)
        return false;
    for (auto it = partes.cbegin(); it != partes.cend(); ++it) {
        // freep 0 leaves the buffer to its owner. It points into the QByteArray held by partes,
        // which must outlive zip_close.
        zip_source_t *s = zip_source_buffer(z, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const zip_int64_t i = s ? zip_file_add(z, it.key().toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        // The source is freed here because zip_file_add did not take it. zip_discard drops every
        // pending change, so the file on disk stays as it was.
        if (i < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
        // Level 1 is deflate's fastest setting.
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1); // large test parts are written quickly
    }
    return zip_close(z) == 0; // the buffers are read here, while partes still holds them
}

bool Regrava_Com_Openpyxl(const QString &de, const QString &para, const QMap<QString, QString> &celulas, QString *erro)
{
    // argv[1] is the source, argv[2] the destination, and the rest are "sheet!cell=value". The
    // split is on the first '=' only, so a formula keeps its own '=': "03!A6==SUM(A4:A5)" gives
    // ref "03!A6" and value "=SUM(A4:A5)".
    static const char *const kScript = R"PY(
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for par in sys.argv[3:]:
    ref, valor = par.split('=', 1)
    folha, celula = ref.split('!')
    wb[folha][celula] = valor
wb.save(sys.argv[2])
)PY";
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(kScript), de, para};
    // QMap iterates in key order, so the cells are set in that order.
    for (auto it = celulas.cbegin(); it != celulas.cend(); ++it)
        args << it.key() + QLatin1Char('=') + it.value();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    // A 60 s timeout, a crash and a nonzero exit (such as a missing openpyxl module) all fail.
    // Both stderr and QProcess's own error text go into erro.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (erro)
            *erro = QString::fromUtf8(p.readAllStandardError()) + p.errorString();
        return false;
    }
    return true;
}

QByteArray Sha256_Arquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    // addData reads the open file to its end.
    h.addData(&f);
    return h.result().toHex();
}

QMap<QString, QByteArray> Partes_Xlsx(const QString &caminho)
{
    QMap<QString, QByteArray> partes;
    int err = 0;
    // The archive is opened read-only and discarded at the end, so nothing is written back.
    zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &err);
    if (!z)
        return partes;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // An entry whose stat or open fails is skipped, so the map can lack parts instead of the
        // call failing.
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0)
            continue;
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f)
            continue;
        // The buffer is sized to the entry's uncompressed size.
        QByteArray dados(qsizetype(st.size), '\0');
        zip_fread(f, dados.data(), st.size);
        zip_fclose(f);
        partes.insert(QString::fromUtf8(st.name), dados);
    }
    zip_discard(z);
    return partes;
}

bool Le_Com_Openpyxl(const QString &caminho, const QStringList &celulas, QMap<QString, QVariant> *valores, QString *erro)
{
    // The script prints one JSON object mapping each reference to its value. Numbers, strings and
    // None pass through; anything else becomes its str(). The workbook is loaded without
    // data_only, so formulas come back as their text.
    static const char *const kScript = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
for ref in sys.argv[2:]:
    folha, celula = ref.split('!')
    v = wb[folha][celula].value
    out[ref] = v if v is None or isinstance(v, (int, float, str)) else str(v)
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(kScript), caminho} + celulas);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (erro)
            *erro = QString::fromUtf8(p.readAllStandardError()) + p.errorString();
        return false;
    }
    // A null or absent JSON value becomes an invalid QVariant, the same as an empty cell.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // valores must not be null. It is cleared only after success, so a failure leaves its earlier
    // contents.
    valores->clear();
    for (const QString &c : celulas)
        valores->insert(c, o.value(c).isNull() ? QVariant() : o.value(c).toVariant());
    return true;
}
