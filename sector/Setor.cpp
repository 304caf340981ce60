// What the sector and department windows compute without a window: their list lines, the month
// totals' test, the department movements' totals and carried balance, and their rows' reads and
// writes.
#include "Setor.h"

#include "Funcoes.h"
#include "Lancamento.h"
#include "LocalDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// The side codes handed to Alinha_Texto: D for the amounts, which the header describes as
// right-aligned, and E for the day, kind and text fields.
const QString E = QStringLiteral("E");
const QString D = QStringLiteral("D");

// Zero-pads to at least two digits: 7 gives "07", while 123 keeps all three, since the field width
// of arg is only a minimum.
QString dia2(int dia)
{
    return QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0'));
}

QString col10(Money v)
{
    return Alinha_Texto(v.format(), 10, D);
}

} // namespace

// Compares the length of the formatted amount with the width, so in the "#,##0.00" form 999.999,99
// fits ten columns while 1.000.000,00 does not.
bool Cabe_Em(Money valor, int largura)
{
    return valor.format().size() <= largura;
}

QString Aviso_Largura10(const QString &rotulo)
{
    return QStringLiteral("Valor fora do limite em ") + rotulo
        + QStringLiteral(": informe um valor maior que -100.000,00 e menor que 1.000.000,00.");
}

QString Linha_Igreja(int codCongrega, const QString &nome, int calculo)
{
    return Alinha_Texto(QStringLiteral("%1").arg(codCongrega, 4, 10, QLatin1Char('0')), 5, E)
        + Alinha_Texto(nome, 30, E) + QLatin1Char(' ') + Alinha_Texto(dia2(calculo), 2, E);
}

QString Linha_TotIgreja(const TotaisIgreja &t)
{
    // 31 + 6 × 10 + 5 blanks put the code at column 96; it is not padded, so lines of codes with
    // different digit counts differ in length.
    return Alinha_Texto(t.nome, 31, E) + col10(t.entradas) + col10(t.saidas) + col10(t.aluguel) + col10(t.agua)
        + col10(t.luz) + col10(t.prebenda) + QStringLiteral("     ") + QString::number(t.codCongrega);
}

bool Valida_Valores(const TotaisIgreja &t)
{
    // Example: entries 100, exits 80, rent 50 and light 40 fail the second test, since 90 exceeds
    // 80; exits of 120 would fail the first.
    return t.saidas <= t.entradas && t.aluguel + t.agua + t.luz + t.prebenda <= t.saidas;
}

QString Aviso_Valores()
{
    // The warning's lines are joined by a carriage return alone, character 13.
    const QChar cr(13);
    return QStringLiteral("Alguns valores informados podem estar incorretos:") + cr
        + QStringLiteral("1º) O valor de Entrada menor que o valor de Saída,") + cr
        + QStringLiteral("2º) A soma dos valores de Aluguel, Água, Luz e Prebenda maiores") + cr
        + QStringLiteral("      que o valor de Saída") + cr + QStringLiteral("Para prosseguir, verifique e corrija.");
}

QString Linha_Remessa(int dia, Money valor)
{
    return Alinha_Texto(dia2(dia), 3, E) + Alinha_Texto(valor.format(), 12, D);
}

QString Linha_Agenda(int dia, const QString &texto)
{
    return Alinha_Texto(dia2(dia), 3, E) + Alinha_Texto(texto, 40, E);
}

QString Linha_Depto(int dia, const QString &tipo, const QString &historico, Money valor)
{
    // Only "S" and "E" count as a kind here: any other kind, the empty one included, leaves out
    // both amount columns.
    const bool saida = tipo == QLatin1String("S");
    const bool entrada = tipo == QLatin1String("E");
    // Written in place: a month of movements is built at every choice of a department.
    QString l((saida || entrada) ? 76 : 55, QLatin1Char(' '));
    QChar *c = l.data();
    // Days from 0 to 99 are written digit by digit; any other day goes through dia2, and at most
    // three of its characters are kept.
    if (dia >= 0 && dia <= 99) {
        c[0] = QLatin1Char(char('0' + dia / 10));
        c[1] = QLatin1Char(char('0' + dia % 10));
    } else {
        const QString d = dia2(dia);
        std::copy_n(d.constData(), qMin<qsizetype>(d.size(), 3), c);
    }
    // The kind goes at column 3 cut to 2, the description at column 5 cut to 50; shorter texts
    // leave the rest of their field blank.
    std::copy_n(tipo.constData(), qMin<qsizetype>(tipo.size(), 2), c + 3);
    std::copy_n(historico.constData(), qMin<qsizetype>(historico.size(), 50), c + 5);
    if (saida || entrada) {
        // the other column shows "      ----" (the line is blank already)
        std::fill_n(c + (saida ? 55 : 66) + 6, 4, QLatin1Char('-'));
        Escreve_Valor_Coluna(c + (saida ? 66 : 55), valor);
    }
    return l;
}

QString Linha_Depto(const Movimento &m)
{
    return Linha_Depto(m.dia, m.tipo, m.historico, m.valor);
}

TotaisDepto Totais_Depto(const QVector<Movimento> &movimentos)
{
    TotaisDepto t;
    for (const Movimento &m : movimentos) {
        // Any kind other than "S", an empty one read from NULL included, adds to the entries.
        if (m.tipo == QLatin1String("S"))
            t.saidas += m.valor;
        else
            t.entradas += m.valor;
    }
    return t;
}

MesAno Mes_Anterior(int mes, int ano)
{
    // Any month at or below 1 gives December of the year before: (1, ano) gives (12, ano - 1), and
    // (5, ano) gives (4, ano).
    return mes <= 1 ? MesAno{12, ano - 1} : MesAno{mes - 1, ano};
}

Movimento Movimento_Saldo_Anterior(const TotaisDepto &anterior, MesAno mesAnterior)
{
    Movimento m;
    m.dia = 1;
    m.historico = QStringLiteral("SALDO ANTERIOR (") + dia2(mesAnterior.mes) + QLatin1Char('/')
        + QString::number(mesAnterior.ano) + QLatin1Char(')');
    const Money saldo = anterior.saldo();
    // saldo is entries minus exits, so exits of 150 over entries of 100 give −50, stored as an "S"
    // movement of 50; equal totals give an "E" of zero.
    if (anterior.saidas > anterior.entradas) {
        m.tipo = QStringLiteral("S");
        m.valor = -saldo;
    } else {
        m.tipo = QStringLiteral("E");
        m.valor = saldo;
    }
    return m;
}

QVector<Movimento> Le_Movimentos(qint64 codDepto)
{
    // The working month comes from Param: 1 as the congregation, 10 as the year and 9 as the
    // month.
    return Le_Movimentos(codDepto, Param(1), Param(10), Param(9));
}

QVector<Movimento> Le_Movimentos(qint64 codDepto, const QString &codIg, const QString &ano, const QString &mes)
{
    QVector<Movimento> out;
    int cCod = -1, cDia = -1, cTipo = -1, cHist = -1, cValor = -1;
    Percorre_Proc(QStringLiteral("ProcPesqLancDeptos"), {codIg, ano, mes, QString::number(codDepto)},
                  [&](const QSqlQuery &q) {
                      // The column positions are looked up once, from the first row's record, and
                      // reused for every later row.
                      if (cCod < 0) {
                          const QSqlRecord f = q.record();
                          cCod = f.indexOf(QStringLiteral("Codigo"));
                          cDia = f.indexOf(QStringLiteral("Dia"));
                          cTipo = f.indexOf(QStringLiteral("Tipo"));
                          cHist = f.indexOf(QStringLiteral("Historico"));
                          cValor = f.indexOf(QStringLiteral("Valor"));
                      }
                      Movimento m;
                      m.codigo = q.value(cCod).toLongLong();
                      const QVariant dia = q.value(cDia), tipo = q.value(cTipo), hist = q.value(cHist),
                                     valor = q.value(cValor);
                      m.dia = dia.toInt();
                      m.tipo = tipo.toString();
                      m.historico = hist.toString();
                      m.valor = Money::fromCents(valor.toLongLong());
                      // Each NULL column sets its own bit, so a row with a NULL day and a NULL
                      // value gets DiaNulo | ValorNulo, that is 9.
                      m.nulos = quint8((dia.isNull() ? Movimento::DiaNulo : 0) | (tipo.isNull() ? Movimento::TipoNulo : 0)
                                       | (hist.isNull() ? Movimento::HistoricoNulo : 0)
                                       | (valor.isNull() ? Movimento::ValorNulo : 0));
                      out.append(std::move(m));
                  });
    return out;
}

TotaisDepto Le_Saldo_Anterior(qint64 codDepto)
{
    return Le_Saldo_Anterior(codDepto, Param(1), Param(10), Param(9));
}

TotaisDepto Le_Saldo_Anterior(qint64 codDepto, const QString &codIg, const QString &ano, const QString &mes)
{
    TotaisDepto t;
    const QString depto = QString::number(codDepto);
    const RecordSet ult = Abre_Proc(QStringLiteral("ProcPesqUltMesDepto"), {codIg, ano, mes, depto});
    // With no earlier month with movements, or a NULL year, both totals stay zero.
    if (ult.eof() || ult.isNull(QStringLiteral("Ano")))
        return t;
    const QStringList p{codIg, ult.text(QStringLiteral("Ano")), ult.text(QStringLiteral("Mes")), depto};
    const RecordSet ent = Abre_Proc(QStringLiteral("ProcPesqEntDepto"), p);
    const RecordSet sai = Abre_Proc(QStringLiteral("ProcPesqSaiDepto"), p);
    // That month's sums come from two procedures; one that returns no row leaves its side at zero.
    if (!ent.eof())
        t.entradas = ent.money(QStringLiteral("Entrada"));
    if (!sai.eof())
        t.saidas = sai.money(QStringLiteral("Saida"));
    return t;
}
