// The cash-book entry line and the forms of the tithe description.
#include "Lancamento.h"

#include "Funcoes.h"

#include <algorithm>

namespace {

const QString kTraco = QStringLiteral("----");

// The amount column as an amount; "----", empty or unreadable text is zero.
Money valorColuna(const QString &texto)
{
    const auto m = Money::parse(texto);
    return m ? *m : Money();
}

QString cabecaLinha(const QString &tipo, int dia)
{
    return Alinha_Texto(tipo, 2, QStringLiteral("E"))
        + Alinha_Texto(QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0')), 3, QStringLiteral("E"));
}

} // namespace

// "#,##0.00" of an amount, right-aligned in a column of ten (its first ten characters when
// it is longer, as Alinha_Texto cuts), written without building a string.
void Escreve_Valor_Coluna(QChar *coluna, Money valor)
{
    char buf[40];
    int n = 0; // characters written, from the end of buf
    const bool negativo = valor.cents() < 0;
    quint64 v = negativo ? 0 - quint64(valor.cents()) : quint64(valor.cents());
    char *fim = buf + sizeof buf;
    auto poe = [&](char ch) { *(fim - ++n) = ch; };
    poe(char('0' + v % 10));
    v /= 10;
    poe(char('0' + v % 10));
    v /= 10;
    poe(',');
    int digitos = 0;
    do {
        if (digitos > 0 && digitos % 3 == 0)
            poe('.');
        poe(char('0' + v % 10));
        v /= 10;
        ++digitos;
    } while (v > 0);
    if (negativo)
        poe('-');
    const char *texto = fim - n;
    const int largura = qMin(n, 10);
    for (int i = 0; i < largura; ++i)
        coluna[10 - largura + i] = QLatin1Char(texto[i]);
}

namespace {

void escreveTexto(QChar *destino, QStringView texto, int largura)
{
    std::copy_n(texto.data(), qMin<qsizetype>(texto.size(), largura), destino);
}

// The entry line written into a line of blanks: a month of entries is built at every
// opening of the cash book. The description comes as up to three pieces written one after
// the other (a tithe's display form is made of its stored form's pieces).
QString montaLinha(const QString &tipo, int dia, QStringView d1, QStringView d2, QStringView d3, Money valor)
{
    const bool entrada = tipo == QLatin1String("D") || tipo == QLatin1String("O");
    if (!entrada && tipo != QLatin1String("S"))
        return cabecaLinha(tipo, dia);
    QString linha(76, QLatin1Char(' '));
    QChar *c = linha.data();
    escreveTexto(c, tipo, 2);
    if (dia >= 0 && dia <= 99) {
        c[2] = QLatin1Char(char('0' + dia / 10));
        c[3] = QLatin1Char(char('0' + dia % 10));
    } else {
        escreveTexto(c + 2, QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0')), 3);
    }
    int pos = 0;
    for (QStringView d : {d1, d2, d3}) {
        if (pos >= 50)
            break;
        escreveTexto(c + 5 + pos, d, 50 - pos);
        pos += int(d.size());
    }
    Escreve_Valor_Coluna(c + (entrada ? 55 : 66), valor);
    escreveTexto(c + (entrada ? 72 : 61), kTraco, 4);
    return linha;
}

} // namespace

QString Linha_Lancamento(const QString &tipo, int dia, const QString &descricao, Money valor)
{
    return montaLinha(tipo, dia, descricao, {}, {}, valor);
}

QString Linha_Registro(const QString &tipo, int dia, const QString &historico, Money valor)
{
    if (tipo != QLatin1String("D"))
        return montaLinha(tipo, dia, historico, {}, {}, valor);
    // The display form: the last two characters of the stored form, a blank, the rest.
    const QStringView h = QStringView(historico).trimmed();
    if (h.size() < 2)
        return montaLinha(tipo, dia, h, {}, {}, valor);
    return montaLinha(tipo, dia, h.right(2), u" ", h.left(h.size() - 2), valor);
}

QString Linha_Igreja(int dia, const QString &descricao, Money entrada, Money saida)
{
    const QString D = QStringLiteral("D");
    return cabecaLinha(QStringLiteral("I"), dia) + Alinha_Texto(descricao, 50, QStringLiteral("E"))
        + Alinha_Texto(entrada.format(), 10, D) + QLatin1Char(' ') + Alinha_Texto(saida.format(), 10, D);
}

Money LinhaLida::valorEntrada() const
{
    return valorColuna(entrada);
}

Money LinhaLida::valorSaida() const
{
    return valorColuna(saida);
}

LinhaLida Le_Linha(const QString &linha)
{
    LinhaLida l;
    l.tipo = linha.left(1);
    l.dia = linha.mid(2, 2).trimmed().toInt();
    l.descricao = linha.mid(5, 50).trimmed();
    l.entrada = linha.mid(55, 10).trimmed();
    l.saida = linha.mid(66, 10).trimmed();
    return l;
}

bool Cabe_Na_Coluna(Money valor)
{
    return valor.format().size() <= 10;
}

QString Valida_RI(const QString &historico)
{
    if (historico.contains(QLatin1String("RI:")))
        return historico;
    return historico + QStringLiteral(" RI:00000000");
}

QString Valida_Cargo(const QString &historico)
{
    // Eight groups of a blank and a code, in this order. A text that already ends in one of
    // them is kept as it is (the group stays once, at the end); any other gets " CG". A word
    // of the name that begins with the same letters is left alone.
    static const QString codigos = QStringLiteral(" PR EV MS MB PB DC CP CG");
    for (int i = 0; i < codigos.size(); i += 3) {
        if (historico.right(3) == codigos.mid(i, 3))
            return historico;
    }
    return historico + QStringLiteral(" CG");
}

DescricaoDizimo Normaliza_Dizimo(const QString &digitado)
{
    DescricaoDizimo r;
    const QString t1 = Valida_RI(digitado.trimmed());
    const QString t2 = Valida_Cargo(t1.trimmed());
    QString d = (t2.right(2) + QLatin1Char(' ') + t2.left(t2.size() - 2)).trimmed();
    if (d.size() > 50) {
        const int p = int(d.indexOf(QLatin1String("RI:"))) + 1; // from 1
        const int manter = p - (int(d.size()) - 50) - 2;
        // The code, its blank and at least one letter of the name must stay.
        r.cabe = p > 0 && manter >= 4;
        if (r.cabe)
            d = d.left(manter) + QLatin1Char(' ') + d.mid(p - 1, 50);
        else
            d = d.left(50);
    }
    r.exibida = d;
    r.gravada = d.mid(3, 47).trimmed() + QLatin1Char(' ') + d.left(2);
    return r;
}

QString Exibicao_Dizimo(const QString &gravada)
{
    // not trimmed: a blank in front of the code stays, and the blank that stood before the code
    // ends the form (a line's fill to 50 absorbs it)
    const QString h = gravada.trimmed();
    if (h.size() < 2)
        return h;
    return h.right(2) + QLatin1Char(' ') + h.left(h.size() - 2);
}

QString Gravada_Da_Linha(const QString &linha)
{
    return linha.mid(8, 47).trimmed() + linha.mid(4, 3);
}

QString Titulo_Cargo(const QString &codigo)
{
    static const struct {
        const char *codigo;
        const char *titulo;
    } cargos[] = {{"PR", "PASTOR"},        {"EV", "EVANGELISTA"},   {"MS", "MISSIONÁRIA"},   {"MB", "MEMBRO(A)"},
                  {"PB", "PRESBÍTERO"},    {"DC", "DIÁCONO(NISA)"}, {"CP", "COOPERADOR(A)"}, {"CG", "CONGREGADO(A)"}};
    for (const auto &c : cargos)
        if (codigo == QLatin1String(c.codigo))
            return QString::fromUtf8(c.titulo);
    return QStringLiteral("N/C");
}

QString Marcador_Conta(const QString &historico)
{
    const qsizetype p = historico.indexOf(QLatin1String("CT:"));
    return p < 0 ? QString() : historico.mid(p, 6);
}
