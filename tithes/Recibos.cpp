// Single payment receipts without a window: their fields, checks, saves and printout.
#include "Recibos.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "PrintJob.h"
#include "ProgramFolder.h"
#include "RecordSet.h"
#include "VbText.h"

namespace {

// Shows texto in an information box with OK only, under the program's title; the checks below use
// it for every refusal.
void Informa(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Information, Titulo());
}

QString OuBranco(const QString &t)
{
    // An empty text becomes one blank, so the name, CPF and item-text parameters are never empty
    // strings.
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

// A whole number typed in a date box, or nothing.
std::optional<int> Inteiro(const QString &t)
{
    // Surrounding blanks are dropped first, so " 12 " reads as 12.
    const QString s = t.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // Every character must be a digit, so "-3", "+3" or "1.5" give nothing even where toInt alone
    // would accept them.
    for (const QChar c : s)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    // A run of digits too long for an int fails toInt and gives nothing instead of a wrong number.
    const int n = s.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

QString Numero_Recibo(qint64 numero)
{
    // Zero-padded to at least six digits: 42 gives "000042", and a seven-digit number keeps all
    // seven.
    return QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
}

std::optional<Money> Valor_Recibo(const QString &texto)
{
    // The leading "0" makes an empty box read as zero and ",50" read as "0,50".
    return Money::parse(QStringLiteral("0") + texto);
}

QString Formata_Valor_Recibo(const QString &texto)
{
    // Text that Vb::isNumeric refuses is returned as typed, so the box keeps what the user wrote.
    if (texto.isEmpty() || !Vb::isNumeric(texto))
        return texto;
    const std::optional<Money> v = Money::parse(texto);
    return v ? v->format() : texto;
}

QString Total_Recibo(const QString (&valores)[4])
{
    Money total;
    // A box that is no amount adds zero instead of failing the sum: "abc" and "10" give the total
    // of 10.
    for (const QString &v : valores)
        total += Valor_Recibo(v).value_or(Money());
    return total.format();
}

CamposRecibo Campos_Gravados(const RecordSet &rs)
{
    CamposRecibo c;
    c.novo = false;
    // The stored code is a number and is shown with four digits: 7 gives "0007".
    c.codIgreja = QStringLiteral("%1").arg(rs.integer(QStringLiteral("CodIg")), 4, 10, QLatin1Char('0'));
    c.eu = rs.text(QStringLiteral("eu"));
    c.cpf = rs.text(QStringLiteral("CPF"));
    c.congregacao = rs.text(QStringLiteral("Congrega"));
    Money total;
    // Each amount is formatted from its stored value, and the total is summed from these four
    // here, not read from the row.
    for (int i = 0; i < 4; ++i) {
        c.texto[i] = rs.text(QStringLiteral("Despesa%1").arg(i + 1));
        const Money v = rs.money(QStringLiteral("Valor%1").arg(i + 1));
        c.valor[i] = v.format();
        total += v;
    }
    c.total = total.format();
    c.dia = rs.text(QStringLiteral("Dia"));
    // Nome_Mes is used both ways in this file: (month, empty) gives the name, and (0, name) gives
    // the month's number as text, empty when the name is no month.
    c.mes = Nome_Mes(int(rs.integer(QStringLiteral("Mes"))), QString());
    c.ano = rs.text(QStringLiteral("Ano"));
    return c;
}

RegistroLido Recibo_Lido(qint64 numero, const RecordSet &rs)
{
    // The row is keyed by its number under "Codigo", and every field of rs is kept with its stored
    // value; the save compares the row against these values before it updates.
    RegistroLido r{QStringLiteral("Recibos"), {{QStringLiteral("Codigo"), numero}}};
    for (const QString &campo : rs.fields())
        r.campos.append({campo, rs.value(campo)});
    return r;
}

CamposRecibo Campos_Novos(const QDate &hoje)
{
    CamposRecibo c;
    // A new receipt takes parameters 1, 3 and 4 and today's date: day "dd" pads to two digits (day
    // 5 gives "05"), and the year has four.
    c.codIgreja = Param(1);
    c.total = QStringLiteral("0,00");
    c.congregacao = Param(3) + QStringLiteral(" / ") + Param(4);
    c.dia = hoje.toString(QStringLiteral("dd"));
    c.mes = Nome_Mes(hoje.month(), QString());
    c.ano = hoje.toString(QStringLiteral("yyyy"));
    return c;
}

std::optional<CaixaRecusada> Caixa_Recusada(const CamposRecibo &c)
{
    // The date and the amounts go into the table as numbers.
    const QString dia = QStringLiteral("Informe Dia corretamente.");
    // The boxes are checked in the order day, month, year, then amounts 1 to 4, and only the first
    // refused box is reported.
    if (!Inteiro(c.dia))
        return CaixaRecusada{CaixaRecusada::Dia, 0, dia};
    if (Nome_Mes(0, c.mes).isEmpty())
        return CaixaRecusada{CaixaRecusada::Mes, 0, QStringLiteral("Informe Mês corretamente.")};
    if (!Inteiro(c.ano))
        return CaixaRecusada{CaixaRecusada::Ano, 0, QStringLiteral("Informe Ano corretamente.")};
    for (int i = 0; i < 4; ++i)
        if (!Valor_Recibo(c.valor[i]))
            return CaixaRecusada{CaixaRecusada::Valor, i, QStringLiteral("Informe Valor do item %1 corretamente.").arg(i + 1)};
    return std::nullopt;
}

bool Confere_Recibo(const CamposRecibo &c)
{
    // The checks run in a fixed order, and each failure stops at its own message, so only one
    // problem is told per click.
    if (!c.escolhido) {
        Informa(QStringLiteral("Informe Recibo Nº corretamente."));
        return false;
    }
    // A code that reads below 1, such as "0000" or an empty box, is refused.
    if (Vb::toDouble(c.codIgreja) < 1) {
        Informa(QStringLiteral("Informe Código corretamente."));
        return false;
    }
    if (c.eu.isEmpty()) {
        Informa(QStringLiteral("Informe Nome do beneficiário corretamente."));
        return false;
    }
    if (c.congregacao.isEmpty()) {
        Informa(QStringLiteral("Informe corretamente o Nome da Igreja que paga."));
        return false;
    }
    // What is no date or no amount is refused here, not by the save; and so is a date that
    // does not exist.
    if (const std::optional<CaixaRecusada> r = Caixa_Recusada(c)) {
        Informa(r->mensagem);
        return false;
    }
    // Caixa_Recusada has just accepted both boxes, so these optionals hold values.
    const int dia = *Inteiro(c.dia);
    const int ano = *Inteiro(c.ano);
    // qBound gives Ultimo_Dia a year in 1..9999 before the year itself is checked, so a bad day is
    // reported first. Day 31 of a 30-day month is refused.
    if (dia < 1 || dia > 31 || dia > Ultimo_Dia(Nome_Mes(0, c.mes).toInt(), qBound(1, ano, 9999))) {
        Informa(QStringLiteral("Informe Dia corretamente."));
        return false;
    }
    if (ano < 1 || ano > 9999) {
        Informa(QStringLiteral("Informe Ano corretamente."));
        return false;
    }
    // Valida_CPF gets a copy, so nothing it does to its argument reaches c.
    QString cpf = c.cpf;
    // An invalid CPF only asks a question, with No as the default; only Yes lets the save go on.
    if (!Valida_CPF(cpf)
        && Msg::box(QStringLiteral("O Nº do CPF é inválido. Prossegue assim mesmo?"), Msg::YesNo, Msg::Question, Titulo(),
                    Msg::AnsNo) != Msg::AnsYes)
        return false;
    return true;
}

QStringList Parametros_Recibo(const CamposRecibo &c)
{
    QStringList p;
    // The order is fixed: 0 number, 1 code, 2 name, 3 CPF, 4 congregation, 5–8 item texts, 9–12
    // amounts, 13 year, 14 month number, 15 day. That makes sixteen.
    p << QString::number(c.numero) << c.codIgreja << OuBranco(c.eu) << OuBranco(c.cpf) << c.congregacao;
    for (const QString &t : c.texto)
        p << OuBranco(t);
    for (const QString &v : c.valor) {
        // A box that is no amount has no number to store: its parameter stays empty and the
        // query refuses it (the checks refuse it first).
        const std::optional<Money> m = Valor_Recibo(v);
        p << (m ? m->format() : QString());
    }
    p << c.ano << Nome_Mes(0, c.mes) << c.dia;
    return p;
}

QStringList Parametros_Copia(const CamposRecibo &c, qint64 novo, const QDate &hoje)
{
    QStringList p = Parametros_Recibo(c);
    // Only the number and indexes 13–15 change; the date goes in as plain numbers, so day 5 is
    // "5".
    p[0] = QString::number(novo);
    p[13] = QString::number(hoje.year());
    p[14] = QString::number(hoje.month());
    p[15] = QString::number(hoje.day());
    return p;
}

qint64 Salva_Recibo(const CamposRecibo &c, RegistroLido *gravado, ReciboAgora *agora)
{
    QStringList p = Parametros_Recibo(c);
    // The whole save is one transaction, and the throw below leaves it before any write.
    Na_Transacao([&](LocalDatabase &db) {
        if (!c.novo) {
            // The update is by number: it goes only over the receipt as it was read. When that
            // is gone, what is stored instead is read here, with the refusal, so that the window
            // shows it without another read of the file.
            if (!c.lido.valido() || !Existe_Lido(db, c.lido)) {
                if (agora) {
                    // These reads run before the throw, in the same transaction, so the caller can
                    // show what is stored now without reading again.
                    agora->numeros = db.openSaved(QStringLiteral("ProcPesqRecibos2"), {Param(1)});
                    agora->recibo = db.openSaved(QStringLiteral("ProcPesqRecibos"), {p[0]});
                    agora->proximo = Proximo_Codigo(db, QStringLiteral("ProcProximoRecibos"));
                }
                throw RegistroAlterado();
            }
            db.executeSaved(QStringLiteral("ProcUpdRecibo"), p);
        } else {
            // When the shown number is already taken, p[0] changes to the next free one; the
            // insert, the re-read and the return value then all use it.
            if (!db.openSaved(QStringLiteral("ProcPesqRecibos"), {p[0]}).eof())
                p[0] = QString::number(Proximo_Codigo(db, QStringLiteral("ProcProximoRecibos")));
            db.executeSaved(QStringLiteral("ProcInsRecibo"), p);
        }
        // The row is read back after the write, so gravado holds the values as the table stored
        // them, and the next update compares against those.
        if (gravado)
            *gravado = Recibo_Lido(p[0].toLongLong(), db.openSaved(QStringLiteral("ProcPesqRecibos"), {p[0]}));
    });
    // This may differ from c.numero when a new receipt had to take another number.
    return p[0].toLongLong();
}

qint64 Salva_Copia(const CamposRecibo &c, const QDate &hoje)
{
    qint64 novo = 0;
    Na_Transacao([&](LocalDatabase &db) {
        // The number is read and the copy is inserted in the same transaction.
        novo = Proximo_Codigo(db, QStringLiteral("ProcProximoRecibos"));
        db.executeSaved(QStringLiteral("ProcInsRecibo"), Parametros_Copia(c, novo, hoje));
    });
    return novo;
}

QVector<TextoImpresso> Textos_Recibo(const CamposRecibo &c)
{
    const auto E = [](const QString &t, int n) { return Alinha_Texto(t, n, QStringLiteral("E")); };
    const auto C = [](const QString &t, int n) { return Alinha_Texto(t, n, QStringLiteral("C")); };
    // Positions are in millimetres. Entries with a fifth value (12) are amounts right-aligned in
    // that column; the others are plain texts. The number prints at size 14 and the last text at
    // size 7.
    return {
        {46, 44.5, c.textoNumero, 14},
        {108, 44.5, c.codIgreja, std::nullopt},
        {156, 44.5, c.total, std::nullopt, 12},
        {25, 54.5, c.eu, std::nullopt},
        {150, 54.5, C(c.cpf, 17), std::nullopt},
        {17, 67.5, E(c.congregacao, 100), std::nullopt},
        {22, 77, E(c.texto[0], 50), std::nullopt},
        {156, 77, c.valor[0], std::nullopt, 12},
        {22, 84, E(c.texto[1], 50), std::nullopt},
        {156, 84, c.valor[1], std::nullopt, 12},
        {22, 91.5, E(c.texto[2], 50), std::nullopt},
        {156, 91.5, c.valor[2], std::nullopt, 12},
        {22, 99, E(c.texto[3], 50), std::nullopt},
        {156, 99, c.valor[3], std::nullopt, 12},
        {68, 117.5, c.dia, std::nullopt},
        {87, 117.5, C(c.mes, 13), std::nullopt},
        {136, 117.5, c.ano, std::nullopt},
        {168, 142, QStringLiteral("Orvalen Zuvururu"), 7},
    };
}

bool Imprime_Recibo(const CamposRecibo &c)
{
    Ampulheta ampulheta;
    const QVector<TextoImpresso> textos = Textos_Recibo(c);
    // The texts are built once, outside the print lambda; the lambda sets the font itself, so each
    // run of it starts from the same state.
    return Imprime_Documento(QStringLiteral("Recibo ") + c.textoNumero, [&] {
        PrintJob &p = Printer();
        p.setFontName(QStringLiteral("Courier New"));
        p.setBold(false);
        p.setFontSize(12);
        p.setOffsets(0, 0);
        // The form picture goes first, so every text is printed over it.
        p.paintPicture(ProgramFolder::file(QStringLiteral("\\recibo.orv")), 5, 5, 200, 143);
        for (const TextoImpresso &t : textos) {
            // A column marks an amount, which goes through Imprime_Valor; every other text goes
            // through Imprime_Texto.
            if (t.coluna > 0)
                Imprime_Valor(t.x, t.y, t.texto, t.coluna, t.tamanho);
            else
                Imprime_Texto(t.x, t.y, t.texto, t.tamanho);
        }
    });
}
