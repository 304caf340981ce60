// The rules of the export to the central system that need no window: an entry line's
// validation, the progress texts, the central ledger's row of a line, and the transmitted-months
// line.
#include "Exportacao.h"

#include "Funcoes.h"
#include "Lancamento.h"
#include "VbText.h"

#include <algorithm>
#include <cmath>

// Each check reads fixed positions: the kind in the first character and the day in the third and
// fourth. *bloqueia is only ever set to true, so it must point to a flag the caller has already
// cleared, and it can gather the verdict over many lines.
QStringList Irregularidades(const QString &linha, int ultimoDia, bool *bloqueia, const QStringList &contasSemNumero)
{
    QStringList out;
    const QString frente = linha.left(50);
    const int dia = int(Val(linha.mid(2, 2)));
    // The apostrophe is checked only when the day is valid, so a line with both faults reports the
    // day alone.
    if (dia > ultimoDia) {
        out << frente + QStringLiteral(" (Dia Inválido)");
        *bloqueia = true;
    } else if (linha.contains(QLatin1Char('\''))) {
        out << frente + QStringLiteral(" (Retire o Apóstrofo)");
        *bloqueia = true;
    }
    const QString tipo = linha.left(1);
    if (tipo == QStringLiteral("D")) {
        const int p = int(linha.indexOf(QStringLiteral("RI:")));
        if (p < 0) {
            out << frente + QStringLiteral(" (RI Ausente. Cadastre-o)");
            *bloqueia = true;
        } else {
            const QString ri = linha.mid(p + 3, 8);
            if (ri == QStringLiteral("00000000")) {
                out << frente + QStringLiteral(" (RI Zerado. Cadastre-o)");
            } else if (ri.trimmed().contains(QLatin1Char('.'))) {
                out << frente + QStringLiteral(" (Retire os Pontos do RI)");
                *bloqueia = true;
            }
        }
    } else if (tipo == QStringLiteral("S")) {
        if (!linha.contains(QStringLiteral("CT:"))) {
            out << frente + QStringLiteral(" (Saída sem Nº da Conta)");
            *bloqueia = true;
        } else if (const QString conta = Chave_Conta(linha); contasSemNumero.contains(conta)) {
            // the send refuses such an account: the validation says so first, and what to do
            // (the number is read from the central system at every send: once it is there, or
            // the expense is under another account, the month validates)
            out << frente + QStringLiteral(" (A conta ") + conta
                    + QStringLiteral(" não tem número reduzido no Tarvex. Fale com o pessoal da Controladoria ou troque "
                                     "a conta da saída no Livro Caixa)");
            *bloqueia = true;
        }
    }
    return out;
}

QString Formata_Milhar(qint64 n)
{
    // Zero gives an empty text, so Contador_Registros(0, 240) reads "/240 Registro(s)".
    if (n == 0)
        return QString();
    // The whole number goes in as cents times 100, so the formatted amount ends in a decimal comma
    // and two zeros, which the last three characters drop: 1234 gives "1.234".
    return Money::fromCents(n * 100).format().chopped(3);
}

QString Contador_Registros(qint64 atual, qint64 total)
{
    return Formata_Milhar(atual) + QStringLiteral("/") + Formata_Milhar(total) + QStringLiteral(" Registro(s)");
}

MembroDizimo Membro_Dizimo(const QString &descricao)
{
    MembroDizimo m;
    const int p = int(descricao.indexOf(QStringLiteral("RI:")));
    if (p < 0) {
        m.outro = descricao.trimmed();
        return m;
    }
    const QString oito = descricao.mid(p + 3, 8);
    // Only a numeric text above zero names a member; anything else falls through to the other name
    // below.
    if (Vb::isNumeric(oito) && Vb::toDouble(oito) > 0) {
        bool ok = false;
        const qint64 n = oito.trimmed().toLongLong(&ok);
        if (ok) {
            m.membro = n;
            return m;
        }
        // The trimmed eight characters were numeric but not a plain integer, so the member is
        // their value as a double, cut toward zero.
        m.membro = qint64(Vb::toDouble(oito));
        return m;
    }
    // the description begins with the office code and a blank
    m.outro = descricao.mid(3, qMax(0, p - 3)).trimmed();
    return m;
}

QString Chave_Conta(const QString &linha)
{
    const int p = int(linha.indexOf(QStringLiteral("CT:")));
    if (p < 0)
        return QString();
    // Only the ten characters after the first "CT:" are read, as a number, so leading zeros give
    // the same key as without them.
    return Vb::numberText(Val(linha.mid(p + 3, 10)));
}

QStringList Colunas_Tbllanc(bool dizimo)
{
    QStringList c = {"mes", "ano", "valor", "membro", "funcionario", "frequentador", "data", "hora", "numero",
                     "chequebanco", "chequenumero", "chequeagencia", "chequevalor", "chequedata", "nomeportador", "setor",
                     "congregacao", "mesreferencia", "celula", "caixa", "contacredito", "conta", "caixacredito", "tipo",
                     "fornecedor", "departamento", "formapagto", "culto", "tipoorigem", "horario", "protocolo", "historico",
                     "transacao", "impcheck", "datadevolucao", "semana", "grupoconta", "outros"};
    // "nomeoutro" goes right after "outros", so a tithe row has 57 columns and any other row has
    // 56. Valores_Tbllanc adds its value at the same place.
    if (dizimo)
        c << QStringLiteral("nomeoutro");
    c << QStringList{"codlote", "centrocusto", "comprovante", "tipoplanilha", "vlr1", "forma1", "vlr2", "forma2", "vlr3",
                     "forma3", "anexo", "parcela", "codparcela", "competencia", "datapgto", "fiscalsn", "ard", "usuario"};
    return c;
}

QString Valor_Tbllanc(Money valor)
{
    return valor.format().remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
}

QVariantList Valores_Tbllanc(const QString &linha, Money valor, int numero, const ContextoEnvio &ctx, qint64 conta,
                             const QDateTime &agora)
{
    const QString tipo = linha.left(1);
    const bool dizimo = tipo == QStringLiteral("D");
    const bool saida = tipo == QStringLiteral("S");
    // The nulls carry a type, text or date, so the column they are bound to still gets a typed
    // null.
    const QVariant nulo = QVariant(QMetaType(QMetaType::QString));
    const QVariant nuloData = QVariant(QMetaType(QMetaType::QDate));
    const qint64 zero = 0;
    const QString vazio = QStringLiteral("");

    const QString descricao = linha.mid(5, 50).trimmed();
    MembroDizimo m;
    if (dizimo)
        m = Membro_Dizimo(descricao);
    // The day comes from the same two characters that Irregularidades checks against the month's
    // last day; the year and month are the run's, not the line's.
    const QDate data(ctx.ano, ctx.mes, int(Val(linha.mid(2, 2))));
    // The reference is the month in two digits followed by the year in four, and it is written to
    // both mesreferencia and competencia.
    const QString referencia = QStringLiteral("%1%2").arg(ctx.mes, 2, 10, QLatin1Char('0')).arg(ctx.ano, 4, 10, QLatin1Char('0'));
    QString historico;
    // A tithe's history keeps its 50-column description, an expense's keeps only its first 48
    // columns, and every other entry becomes the fixed offering text.
    if (dizimo)
        historico = QStringLiteral("DÍZIMO ") + descricao;
    else if (saida)
        historico = linha.mid(5, 48).trimmed();
    else
        historico = QStringLiteral("OFERTAS NORMAIS");
    // Tithes go to account 3101, offerings and other entries to 3102, and expenses to the number
    // the caller looked up.
    const qint64 numeroConta = dizimo ? 3101 : saida ? conta : 3102;
    // Milliseconds are dropped, so hora and horario carry whole seconds.
    const QTime hora = QTime(agora.time().hour(), agora.time().minute(), agora.time().second());
    const QDateTime horario(agora.date(), hora);

    QVariantList v;
    // From here on the values follow Colunas_Tbllanc one for one. A column added there needs its
    // value added at the same position here.
    v << ctx.mes << ctx.ano << Valor_Tbllanc(valor) << (dizimo ? m.membro : zero) << zero << zero << data << hora << qint64(numero);
    v << nulo << nulo << nulo << nulo << nuloData << nulo;
    v << ctx.setor << ctx.congregacao << referencia << zero << ctx.caixa << vazio << numeroConta << zero
      << (saida ? QStringLiteral("D") : QStringLiteral("C"));
    // tipoorigem is "1" for a tithe of a member found by RI, "3" for one kept under another name,
    // and empty for any other entry. outros and nomeoutro both take that other name.
    v << zero << zero << qint64(1) << zero
      << (dizimo ? (m.outro.isEmpty() ? QStringLiteral("1") : QStringLiteral("3")) : vazio) << horario
      << QStringLiteral("QXL") << historico;
    v << (saida ? QStringLiteral("1") : vazio) << vazio << nuloData << zero << zero << (dizimo ? m.outro : vazio);
    if (dizimo)
        v << m.outro;
    v << zero << zero << vazio << vazio << zero << zero << zero << zero << zero << zero << vazio << vazio << zero
      << referencia << data << nulo << nulo << qint64(489);
    return v;
}

QString Linha_Mes_Transmitido(int mes, int ano, Money entradas, Money saidas, qint64 registros)
{
    // An empty month still shows its "MM/YYYY" before the not-transmitted text.
    const QString mesAno = QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 4, 10, QLatin1Char('0'));
    QString l = Alinha_Texto(mesAno, 8, QStringLiteral("E"));
    if (registros == 0)
        return l + QStringLiteral("D A D O S  N Ã O  T R A N S M I T I D O S");
    // Each figure ends where its column ends (columns 20, 32, 44 and 49). One that is wider
    // than its column, or that would touch the figure before it, is shown whole a blank after
    // that figure, and the rest of the line moves right as far as it needs: no figure is cut,
    // and two figures never touch.
    const struct {
        QString texto;
        int fim;
    } figuras[] = {{entradas.format(), 20},
                   {saidas.format(), 32},
                   {(entradas - saidas).format(), 44},
                   {QString::number(registros), 49}};
    // fimAnterior starts at the length of the month text itself, so the first figure may begin one
    // blank after it.
    qsizetype fimAnterior = mesAno.size();
    for (const auto &f : figuras) {
        // Example: a 14-character figure ending at 32 would start at 18. If the figure before it
        // ended at 20, it starts at 21 instead, ends at 35, and pushes the later figures right.
        // leftJustified only pads l with blanks and never cuts it.
        const qsizetype inicio = std::max<qsizetype>(f.fim - f.texto.size(), fimAnterior + 1);
        l = l.leftJustified(inicio) + f.texto;
        fimAnterior = l.size();
    }
    return l;
}
