#pragma once

// The common routines on texts, numbers and dates: aligning a text, the names of weekdays and
// months, the CPF check, the last day of a month, and numbers read and written in the regional
// format.

#include <QString>
#include <QVariant>

QString Alinha_Texto(const QString &texto, int largura, const QString &lado);
QString Dia_Semana(int n);
QString Nome_Mes(int n, const QString &nome);
QString Extrai_Texto(const QString &texto, const QString &inicio, const QString &fim);
bool Valida_CPF(QString &cpf);
int Ultimo_Dia(int mes, int ano);
double Valor_Num(const QVariant &valor);
// The numeric-text test and leading-number reading of the regional settings.
bool IsNumeric(const QString &texto);
double Val(const QString &texto);
// "#,##0.00" of a number.
QString Formata_Valor(double valor);
