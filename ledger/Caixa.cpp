// The cash book's arithmetic and texts that need no window, and the database steps of a save and
// a removal.
#include "Caixa.h"

#include "Funcoes.h"
#include "Lancamento.h"
#include "LocalDatabase.h"

#include <QDate>
#include <QLocale>

// A fast path covers an optional minus sign, digits with dots ignored, then a comma and exactly
// two digits. For example, "-1.234,56" gives inteiro 1234 and centavos 123456, so -1234,56 is
// returned. "1234" without a comma fails the length check and goes to Money::parse.
Money Valor_Coluna(QStringView coluna)
{
    // The usual "#,##0.00" is read here; anything else goes to the general reading.
    const QStringView t = coluna.trimmed();
    qsizetype i = 0;
    const bool negativo = !t.isEmpty() && t.at(0) == QLatin1Char('-');
    if (negativo)
        ++i;
    qint64 inteiro = 0;
    int digitos = 0;
    for (; i < t.size() && t.at(i) != QLatin1Char(','); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c == u'.')
            continue;
        // A non-digit sets digitos to -1, which forces the general reading. The 15-digit cap keeps
        // inteiro × 100 within qint64.
        if (c < u'0' || c > u'9' || digitos >= 15) {
            digitos = -1;
            break;
        }
        inteiro = inteiro * 10 + (c - u'0');
        ++digitos;
    }
    // digitos > 0 sends ",50" and "-,50" to the general reading. isDigit alone would also accept
    // digits of other scripts; the <= '9' bound keeps only ASCII ones.
    if (digitos > 0 && i + 3 == t.size() && t.at(i + 1).isDigit() && t.at(i + 2).isDigit()
        && t.at(i + 1).unicode() <= u'9' && t.at(i + 2).unicode() <= u'9') {
        const qint64 centavos = inteiro * 100 + (t.at(i + 1).unicode() - u'0') * 10 + (t.at(i + 2).unicode() - u'0');
        return Money::fromCents(negativo ? -centavos : centavos);
    }
    const auto m = Money::parse(t.toString());
    return m ? *m : Money();
}

void Totais::soma(const QString &tipo, Money valor)
{
    if (tipo == QLatin1String("S"))
        saidas += valor;
    else if (tipo == QLatin1String("D") || tipo == QLatin1String("O"))
        entradas += valor;
}

// For example, 123,55 is 12355 cents: q is 1235 and r is 5, and since q is odd it becomes 1236.
// 123,45 gives q 1234, r 5, with q even, so it stays 1234. Then (q / 100) × 100 keeps whole reais:
// 1236 cents becomes 12,00.
Money Preset_Prebenda(Money entradas)
{
    // entradas x 10 in reais is cents / 10: round that half to even.
    const qint64 c = entradas.cents();
    qint64 q = c / 10;
    // C++ division truncates toward zero, so negative amounts need their own branch, mirrored
    // around zero.
    const qint64 r = c % 10; // same sign as c
    if (r > 5 || (r == 5 && (q % 2 != 0)))
        ++q;
    else if (r < -5 || (r == -5 && (q % 2 != 0)))
        --q;
    return Money::fromCents((q / 100) * 100);
}

QString Semana_Do_Dia(int dia, int mes, int ano)
{
    const QDate d(ano, mes, dia);
    if (!d.isValid())
        return QString();
    // Qt numbers Monday 1 to Sunday 7. The % 7 + 1 maps Monday 1 to 2 and Saturday 6 to 7. An
    // impossible date such as 31 February gives an empty text.
    return Dia_Semana(d.dayOfWeek() % 7 + 1); // Sunday is 1
}

QStringList Linhas_Resumo(const QMap<int, Money> &dizimos, const QMap<int, Money> &ofertas,
                          const QVector<std::pair<QString, Money>> &linhasLivro, Money saldo)
{
    const QString D = QStringLiteral("D");
    auto coluna = [&](Money m) { return Alinha_Texto(m.format(), 12, D); };
    QStringList out;
    // Days absent from either map read as zero. A day whose tithes plus offerings total zero or
    // less gets no line.
    for (int dia = 1; dia <= 31; ++dia) {
        const Money dz = dizimos.value(dia), of = ofertas.value(dia);
        if ((dz + of).cents() > 0)
            out << Alinha_Texto(QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0')), 3, QStringLiteral("E"))
                    + coluna(dz) + coluna(of) + coluna(dz + of);
    }
    out << QString();

    Money pix, maq, din;
    // Lines starting with 'S' are skipped. "PIX" is tested first, so a line holding both marks
    // counts as PIX. Unmarked income counts as DIN.
    for (const auto &[linha, v] : linhasLivro) {
        if (linha.startsWith(QLatin1Char('S')))
            continue;
        if (linha.contains(QLatin1String("PIX")))
            pix += v;
        else if (linha.contains(QLatin1String("MAQ")))
            maq += v;
        else
            din += v;
    }
    const Money dev = saldo - pix - maq;
    // The four spaces separate the figures from the note, which runs beside them in five pieces.
    const QString quatro(4, QLatin1Char(' '));
    out << QStringLiteral("PIX") + coluna(pix) + quatro + QStringLiteral("OBS:  Para calcular");
    out << QStringLiteral("MAQ") + coluna(maq) + quatro + QStringLiteral("PIX ou MAQ é neces-");
    out << QStringLiteral("DIN") + coluna(din) + quatro + QStringLiteral("sário,  após o nome");
    out << QString(5, QLatin1Char(' ')) + QString(10, QLatin1Char('-')) + quatro + QStringLiteral("do dizimista, digi-");
    out << QStringLiteral("DEV") + coluna(dev) + quatro + QStringLiteral("tar  (PIX) ou (MAQ)");
    out << QString(19, QLatin1Char(' ')) + QStringLiteral("entre parentesis ");
    return out;
}

void Deleta_Transmissao(LocalDatabase &db, int mes, int ano)
{
    if (!db.tableExists(QStringLiteral("Transmissao")))
        return; // created by the first export: until then no month is marked
    db.execute(QStringLiteral("DELETE FROM Transmissao WHERE Mes = ? AND Ano = ?"), {mes, ano});
}

qint64 Insere_Lancamento(LocalDatabase &db, const QStringList &campos)
{
    // The code is taken and the row inserted inside the caller's transaction. campos.value(2) is
    // the month and value(1) the year: {"5","2024","3",…} clears the mark of month 3 of 2024.
    const qint64 codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoLivroCaixa"));
    db.executeSaved(QStringLiteral("ProcInsLivroCaixa"), QStringList{QString::number(codigo)} + campos);
    Deleta_Transmissao(db, int(Numero_Param(campos.value(2))), int(Numero_Param(campos.value(1))));
    return codigo;
}

qint64 Grava_Lancamento(const QStringList &campos)
{
    qint64 codigo = 0;
    // codigo is set inside the callback; the caller gets whatever it holds when Na_Transacao
    // returns.
    Na_Transacao([&](LocalDatabase &db) { codigo = Insere_Lancamento(db, campos); });
    return codigo;
}

RegistroLido Registro_Lancamento(qint64 codigo, qint64 codIg, qint64 ano, qint64 mes, const LancamentoLido &l)
{
    // The field names match the LivroCaixa columns, so the snapshot can stand for the stored row.
    return RegistroLido{QStringLiteral("LivroCaixa"),
                        {{QStringLiteral("Codigo"), codigo},
                         {QStringLiteral("CodIg"), codIg},
                         {QStringLiteral("Ano"), ano},
                         {QStringLiteral("Mes"), mes},
                         {QStringLiteral("Dia"), l.dia},
                         {QStringLiteral("Tipo"), l.tipo},
                         {QStringLiteral("Historico"), l.historico},
                         {QStringLiteral("Valor"), l.valor}}};
}
