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

// Every part of an .xlsx archive by name; empty when it cannot be read.
QMap<QString, QByteArray> Partes_Xlsx(const QString &caminho);

// Cells read by python3-openpyxl ("03!E4" -> value; formulas as their text "=..."; an empty
// cell as an invalid QVariant). Fails (returns false) when python3 or openpyxl is missing.
bool Le_Com_Openpyxl(const QString &caminho, const QStringList &celulas, QMap<QString, QVariant> *valores,
                     QString *erro = nullptr);
