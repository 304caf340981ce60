// The monthly closing of the cash book: its lines, its totals, the reads of the month, the
// question before it prints, and its printout.
#include "Fechamento.h"

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "VbText.h"

namespace {

// Alinha_Texto's side arguments: E for the left-aligned name column of a sector line, D for the
// right-aligned base column.
const QString E = QStringLiteral("E");
const QString D = QStringLiteral("D");

// Zero-pads to at least two digits, so 3 gives "03"; 123 stays "123" and is not cut.
QString doisDigitos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString tituloSecao(const QString &tipo)
{
    if (tipo == QLatin1String("O"))
        return QStringLiteral("~~~~~~~~~~~~~~~~~~~~~  O F E R T A S  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
    if (tipo == QLatin1String("D"))
        return QStringLiteral("~~~~~~~~~~~~~~~~~~~~~  D Í Z I M O S  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
    if (tipo == QLatin1String("S"))
        return QStringLiteral("~~~~~~~~~~~~~~~~~~~~  D E S P E S A S  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
    if (tipo == QLatin1String("I"))
        return QStringLiteral("~~~~~~~~~~~~~~  I G R E J A S  D O  S E T O R  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
    return QString();
}

// "I" has no label here: a sector section is closed by Fecha_Setor instead.
QString tituloTotal(const QString &tipo)
{
    if (tipo == QLatin1String("O"))
        return QStringLiteral("TOTAL DE OFERTAS R$ ");
    if (tipo == QLatin1String("D"))
        return QStringLiteral("TOTAL DE DÍZIMOS R$ ");
    if (tipo == QLatin1String("S"))
        return QStringLiteral("TOTAL DE DESPESAS R$ ");
    return QString();
}

} // namespace

// Example: income 1.500,00, rent 200,00, water 50,00, light 100,00 give rule 3 a base of 1.150,00;
// with a prebend of 300,00, rule 4 gives 850,00.
std::optional<Money> Base_Remessa(int calculo, const TotaisIgreja &t)
{
    const Money regra3 = t.entradas - t.aluguel - t.agua - t.luz;
    switch (calculo) {
    case 1:
        return t.entradas;
    case 2:
        return t.entradas - t.saidas;
    case 3:
        return regra3;
    case 4:
        return regra3 - t.prebenda;
    case 5:
        return Money();
    case 6:
        // Rule 6 can give a negative base: income 800,00 gives -200,00; at 1.000,01 the base is
        // 0,01, and from 1.000,02 rule 4 applies.
        if (t.entradas <= Money::fromCents(100001))
            return t.entradas - Money::fromCents(100000);
        return regra3 - t.prebenda;
    default:
        return std::nullopt;
    }
}

LinhaFechamento Linha_Fechamento(const QString &tipo, int dia, const QString &historico, Money valor)
{
    LinhaFechamento l;
    l.texto = Linha_Registro(tipo, dia, historico, valor);
    // The kind is read back from the text's first column, so the totals and the printout group the
    // line as the list shows it.
    l.tipo = l.texto.left(1);
    // Any kind other than O, D or S leaves both amounts at zero, so Calcula_Totais adds nothing
    // for it.
    if (tipo == QLatin1String("S"))
        l.saida = valor;
    else if (tipo == QLatin1String("O") || tipo == QLatin1String("D"))
        l.entrada = valor;
    return l;
}

LinhaFechamento Linha_Igreja_Setor(const TotaisIgreja &t)
{
    // Example: "Central", code 99, rule 4 gives "Central(0099~4)"; without a rule it gives
    // "Central(0099~)".
    const QString nome = t.nome + QLatin1Char('(') + QStringLiteral("%1").arg(t.codCongrega, 4, 10, QLatin1Char('0'))
        + QLatin1Char('~') + (t.calculo ? QString::number(*t.calculo) : QString()) + QLatin1Char(')');
    const std::optional<Money> base = t.calculo ? Base_Remessa(*t.calculo, t) : std::nullopt;
    // Without a rule the base column stays blank, so that the amounts keep their columns.
    const QString colunaBase = base ? Alinha_Texto(base->format(), 10, D) : QString(10, QLatin1Char(' '));
    LinhaFechamento l;
    // The 38-column name and the 10-column base fill 48 of Linha_Igreja's 50 description columns,
    // leaving the two blanks before the amounts.
    l.texto = Linha_Igreja(1, Alinha_Texto(nome, 38, E) + colunaBase, t.entradas, t.saidas);
    l.tipo = QStringLiteral("I");
    l.entrada = t.entradas;
    l.saida = t.saidas;
    // A blank base counts as zero, so it adds nothing to the bases Imprime_Corpo sums.
    l.base = base.value_or(Money());
    return l;
}

TotaisFechamento Calcula_Totais(const QVector<LinhaFechamento> &linhas, Money saldoAnterior, Money remessas)
{
    TotaisFechamento t;
    for (const LinhaFechamento &l : linhas) {
        if (l.tipo == QLatin1String("S")) {
            t.saidas += l.saida;
        } else if (l.tipo == QLatin1String("I")) {
            t.entradas += l.entrada;
            t.saidas += l.saida;
        } else {
            t.entradas += l.entrada;
        }
    }
    t.remessas = remessas;
    t.saldo = saldoAnterior + ((t.entradas - t.saidas) - remessas);
    return t;
}

QVector<LinhaFechamento> Le_Lancamentos(const QString &tipo, const PeriodoJanela &periodo)
{
    // The period's parameters are followed by the kind. Rows keep the procedure's order, and each
    // goes through Linha_Fechamento, so tithe rows get their display form.
    RecordSet rs = Abre_Proc(QStringLiteral("ProcImpLivroCaixa"), periodo.parametros() << tipo);
    QVector<LinhaFechamento> linhas;
    for (; !rs.eof(); rs.moveNext())
        linhas.append(Linha_Fechamento(rs.text(QStringLiteral("Tipo")), int(rs.integer(QStringLiteral("Dia"))),
                                       rs.text(QStringLiteral("Historico")), rs.money(QStringLiteral("Valor"))));
    return linhas;
}

TotaisIgreja Le_Totais_Igreja(const RecordSet &rs)
{
    TotaisIgreja t;
    t.entradas = rs.money(QStringLiteral("Entradas"));
    t.saidas = rs.money(QStringLiteral("Saidas"));
    t.aluguel = rs.money(QStringLiteral("Aluguel"));
    t.agua = rs.money(QStringLiteral("Agua"));
    t.luz = rs.money(QStringLiteral("Luz"));
    t.prebenda = rs.money(QStringLiteral("Prebenda"));
    return t;
}

QVector<LinhaFechamento> Le_Igrejas(const PeriodoJanela &periodo)
{
    RecordSet rs = Abre_Proc(QStringLiteral("ProcImpTotIgrejas"), periodo.parametros());
    QVector<LinhaFechamento> linhas;
    for (; !rs.eof(); rs.moveNext()) {
        TotaisIgreja t = Le_Totais_Igreja(rs);
        t.nome = rs.text(QStringLiteral("Nome"));
        t.codCongrega = int(rs.integer(QStringLiteral("CodCongrega")));
        if (!rs.isNull(QStringLiteral("Calculo")))
            t.calculo = int(rs.integer(QStringLiteral("Calculo")));
        linhas.append(Linha_Igreja_Setor(t));
    }
    return linhas;
}

Money Valor_Remessa(const PeriodoJanela &periodo)
{
    const RecordSet rs = Abre_Proc(QStringLiteral("ProcSomaRemessa"), periodo.parametros());
    // An empty result also counts as no remittances.
    if (rs.eof())
        return Money();
    return rs.money(QStringLiteral("Total")); // a month without remittances sums to null: 0
}

std::optional<bool> Transmitiu(const PeriodoJanela &periodo)
{
    Ampulheta ampulheta;
    bool achou = false;
    if (!Tenta([&] {
            // Reset at each run of the lambda, so one run's answer never carries into the next.
            achou = false;
            // Without the Transmissao table the month counts as not transmitted, and
            // Confirma_Impressao refuses to print with its transmission message.
            if (!Tem_Tabela())
                return;
            const RecordSet rs = Abre_Consulta(QStringLiteral("Select Usuario From Transmissao Where Mes = ? And Ano = ?"),
                                               {periodo.numMes(), periodo.numAno()});
            achou = !rs.isEmpty();
        }))
        return std::nullopt;
    return achou;
}

Money Valor_Digitado(const QString &texto)
{
    if (!Vb::isNumeric(texto))
        return Money();
    // An exact parse is taken first; only a numeric text it rejects goes through the double
    // conversion.
    if (const auto m = Money::parse(texto))
        return *m;
    return Money::fromDouble(Vb::toDouble(texto));
}

bool Confirma_Impressao(Money saldo, Money saldoAnterior, const PeriodoJanela &periodo)
{
    // The checks run in order: negative balance, transmission, zero previous balance, paper. The
    // first three questions default to No and the last to Yes.
    if (saldo < Money()
        && Msg::box(QStringLiteral("Saldo Irregular. Deseja Imprimir ?"), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo)
            != Msg::AnsYes)
        return false;
    const std::optional<bool> transmitido = Transmitiu(periodo);
    if (!transmitido)
        return false; // not read, and given up: nothing is said of the month, nothing printed
    if (!*transmitido) {
        Msg::box(QStringLiteral("Antes de Imprimir será necessária a Transmissão de dados.") + QChar(13)
                     + QStringLiteral("Acesse a opção 'Exportações' e 'Dados para o Tarvex'."),
                 Msg::Ok, Msg::Information, Titulo());
        return false;
    }
    if (saldoAnterior.isZero()
        && Msg::box(QStringLiteral("Saldo Anterior R$ 0,00 ! Deseja Imprimir ?"), Msg::YesNo, Msg::Question, Titulo(),
                    Msg::AnsNo)
            != Msg::AnsYes)
        return false;
    return Msg::box(QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"), Msg::YesNo, Msg::Question, Titulo(),
                    Msg::AnsYes)
        == Msg::AnsYes;
}

// ---- the printed closing

ImpressaoLivroCaixa::ImpressaoLivroCaixa(QVector<LinhaFechamento> linhas, Money saldoAnterior, PeriodoJanela periodo)
    : m_linhas(std::move(linhas)), m_saldoAnterior(saldoAnterior), m_periodo(std::move(periodo))
{
}

QString ImpressaoLivroCaixa::Nome_Documento() const
{
    return QStringLiteral("Fechamento ") + m_periodo.documento();
}

void ImpressaoLivroCaixa::Prepara()
{
    // Read here so that the closing boxes show this month's remittances; a failed read raises.
    m_remessas = Valor_Remessa(m_periodo);
}

void ImpressaoLivroCaixa::Imprime_Cabec(int pag)
{
    const PeriodoJanela &p = m_periodo;
    // The control number is the church code, the two-digit month, the year and the two-digit page.
    // For example, March on page 1 gives codIg + "03" + ano + "01".
    Imprime_Texto(171, 14, p.codIg + doisDigitos(p.numMes()) + p.ano + doisDigitos(pag), 10);
    Imprime_Texto(25, 25, p.setor, 12);
    Imprime_Texto(130, 25, p.codIg + QLatin1Char('-') + p.congregacao);
    Imprime_Texto(25, 32, Nome_Mes(p.numMes(), QString()));
    Imprime_Texto(115, 32, p.ano);
    Imprime_Texto(180, 32, doisDigitos(pag));
}

void ImpressaoLivroCaixa::Imprime_Corpo()
{
    // "*" matches no kind, so the first line always opens a section. Sections follow runs of the
    // same first character: a kind that comes back later opens a second section.
    QString anterior = QStringLiteral("*");
    Money totalSecao, somaBases, somaEntradasSetor;
    // This flag stays true unless an "I" section closes; only then is the closing without sector
    // lines skipped.
    bool fechaSetor = true;
    for (qsizetype i = 0; i < m_linhas.size(); ++i) {
        const LinhaFechamento &l = m_linhas[i];
        const QString tipo = l.texto.left(1);
        if (tipo != anterior) {
            anterior = tipo;
            const QString titulo = tituloSecao(tipo);
            if (!titulo.isEmpty())
                Imprime_Texto(10, Lin(), titulo);
            Incrementa_Lin(true);
        }
        // Day and description are cut back out of the 76-column text: columns 3-4 and the 48
        // columns from column 6.
        const QString dia = l.texto.mid(2, 2);
        const QString descricao = l.texto.mid(5, 48);
        if (tipo == QLatin1String("S")) {
            Imprime_Linha(dia, descricao, true, l.saida);
            totalSecao += l.saida;
            m_totSai += l.saida;
        } else if (tipo == QLatin1String("I")) {
            Imprime_Texto(12, Lin(), dia);
            Imprime_Texto(24, Lin(), descricao);
            Imprime_Valor12(144, Lin(), l.entrada);
            Imprime_Valor12(172, Lin(), l.saida);
            somaEntradasSetor += l.entrada;
            // A sector section totals income minus expense, while the page totals take each side
            // apart.
            totalSecao += l.entrada - l.saida;
            m_totEnt += l.entrada;
            m_totSai += l.saida;
            somaBases += l.base;
        } else {
            Imprime_Linha(dia, descricao, false, l.entrada);
            totalSecao += l.entrada;
            m_totEnt += l.entrada;
        }
        Incrementa_Lin(true);

        // Past the last line the next kind is empty, so the last section always gets its ">>"
        // line.
        const QString proximo = i + 1 < m_linhas.size() ? m_linhas[i + 1].texto.left(1) : QString();
        if (proximo != anterior) {
            Imprime_Texto(12, Lin(), QStringLiteral(">>"));
            if (tipo == QLatin1String("I")) {
                Fecha_Setor(somaBases, somaEntradasSetor);
                fechaSetor = false;
            } else if (const QString rotulo = tituloTotal(tipo); !rotulo.isEmpty()) {
                Imprime_Texto(45, Lin(), rotulo + totalSecao.format());
            }
            totalSecao = Money();
            Incrementa_Lin(true);
        }
    }
    if (fechaSetor)
        Fecha_Sem_Setor();
}

// The closing boxes of a congregation with sector lines: the base is its own offerings and
// tithes plus the bases of its sector congregations; 60 % of it is due, and the month's
// remittances are added back to the final balance.
void ImpressaoLivroCaixa::Fecha_Setor(Money somaBases, Money somaEntradasSetor)
{
    // Example: page income 1.000,00, of which sector income is 600,00, and sector bases of 500,00
    // give a base of 900,00 and 540,00 due. With a previous balance of 200,00, expense of 300,00
    // and remittances of 100,00, the final balance is 460,00.
    const Money base = somaBases + (m_totEnt - somaEntradasSetor);
    const Money devida = base.timesPercent(60);
    Imprime_Texto(45, Lin(), QStringLiteral("BASE DE REMESSA R$ ") + base.format());
    // The closing boxes sit at fixed rows of the form, not at the running line.
    Imprime_Valor12(172, 232, devida);
    Imprime_Valor12(172, 238, m_remessas);
    Imprime_Valor12(144, 244, m_saldoAnterior);
    Imprime_Valor12(144, 250, m_saldoAnterior + ((m_totEnt - m_totSai) - devida + m_remessas));
}

void ImpressaoLivroCaixa::Fecha_Sem_Setor()
{
    Imprime_Valor12(172, 238, m_remessas);
    Imprime_Valor12(144, 244, m_saldoAnterior);
    // Without sector lines this is the same balance Calcula_Totais gives the window: previous
    // balance plus income minus expense minus remittances.
    Imprime_Valor12(144, 250, m_saldoAnterior + ((m_totEnt - m_totSai) - m_remessas));
}

void ImpressaoLivroCaixa::Imprime_Rodape()
{
    // These totals are only summed while Imprime_Corpo runs, so they are complete only after the
    // body has been printed.
    Imprime_Valor12(144, 220, m_totEnt);
    Imprime_Valor12(172, 226, m_totSai);
    // The printed date is today's, split over the form's day, month and year boxes.
    const QDate hoje = Clock::today();
    Imprime_Texto(14, 264, hoje.toString(QStringLiteral("dd")));
    Imprime_Texto(32, 264, hoje.toString(QStringLiteral("MM")));
    Imprime_Texto(48, 264, hoje.toString(QStringLiteral("yyyy")));
    Imprime_Texto(178, 280, QStringLiteral("Orvalen Zuvururu"), 7);
}
