#pragma once

// Statement workbooks for the tests and benchmarks, written with libxlsxwriter, and the two
// readers that check them: the archive's parts, and python3-openpyxl as an independent reader.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// A statement workbook in the template's style: sheets FECHAMENTO, 01 to 12, TC and DADOS.
// Each month sheet lists, from row 4, the codes of column A and holds old values in E to U
// and X of those rows, with a SUM of column E two rows below the list.
// With no codes given, the list is: A4 the number 7, A5 the formula =3+5 (cached 8), A6 the
// text "0012", A7 the text "TOTAL". With codigosPorMes > 0, the codes are the numbers 1 to
// codigosPorMes. FECHAMENTO B12 sums E4:E7 of sheet "03" and B13 takes that sheet's SUM cell.
// TC holds old values in its remittance box (D and I of rows 45 to 51) and in D53;
// DADOS holds old values in C, E and F of rows 15 to 26.
// cadeiaCalculo adds a calculation chain (xl/calcChain.xml) as a spreadsheet program saves it.
// Returns false when the file could not be written.
bool Cria_Termo(const QString &caminho, int codigosPorMes = 0, bool cadeiaCalculo = false);

// The same template with codes that are formulas, as a sector keeps them: A4 the number 7, A5
// =A4+1, A6 =A5+4, A7 =A6+2 (codes 7, 8, 12, 14, cached). Besides: N of each listed row
// =E-M, Y1 =A4*2 on each month sheet, FECHAMENTO B14 ='02'!E9, and DADOS G of rows 15 to 26
// =E+F, all with cached values.
bool Cria_Termo_Formulas(const QString &caminho);

// A chain of formulas: sheet "Folha1", A1 the number 1 and each cell below it its upper
// neighbour plus one (A2 =A1+1, ...), linhas cells in all, with their cached values.
bool Cria_Cadeia(const QString &caminho, int linhas);

// Replaces (or adds) parts of an .xlsx archive.
bool Troca_Partes_Xlsx(const QString &caminho, const QMap<QString, QByteArray> &partes);

// The workbook loaded by python3-openpyxl, the given cells set ("03!A6" -> "=SUM(A4:A5)" or a
// text), and saved to another file: openpyxl keeps no cached value of any formula.
bool Regrava_Com_Openpyxl(const QString &de, const QString &para, const QMap<QString, QString> &celulas,
                          QString *erro = nullptr);

// The SHA-256 of a file, in hex; empty when it cannot be read.
QByteArray Sha256_Arquivo(const QString &caminho);

// Every part of an .xlsx archive by name; empty when it cannot be read.
QMap<QString, QByteArray> Partes_Xlsx(const QString &caminho);

// Cells read by python3-openpyxl ("03!E4" -> value; formulas as their text "=..."; an empty
// cell as an invalid QVariant). Fails (returns false) when python3 or openpyxl is missing.
bool Le_Com_Openpyxl(const QString &caminho, const QStringList &celulas, QMap<QString, QVariant> *valores,
                     QString *erro = nullptr);
