// The month's tithers list and the twelve-month tithe grid: their lines and their pages.
#include "RelDizimistas.h"

#include "Funcoes.h"
#include "PrintJob.h"

#include <QSqlQuery>

namespace {

// A rule of 78 tildes; Centro centres on the same 78 columns.
const QString kTis(78, QLatin1Char('~'));

QString Centro(const QString &texto)
{
    return Alinha_Texto(texto, 78, QStringLiteral("C"));
}

} // namespace

QString Linha_Dizimista(const QString &historico, bool comCargo)
{
    // The last three characters are a separator and a two-letter role. "NAME AB" gives "AB. NAME"
    // with the role and "NAME" without it. Shorter text is returned unchanged.
    if (historico.size() < 3)
        return historico;
    const QString semCargo = historico.left(historico.size() - 3);
    if (comCargo)
        return historico.right(2) + QStringLiteral(". ") + semCargo;
    return semCargo;
}

QString Linha_Registro_Dizimo(const QString &abreviado, const QString &nome, const QString &ri)
{
    // The widths are 4 + 51 + 10. When Alinha_Texto gives each field its exact width, the RI
    // starts at position 55, where Busca_Dizimo reads its eight characters.
    return Alinha_Texto(abreviado + QStringLiteral("."), 4, QStringLiteral("E")) + Alinha_Texto(nome, 51, QStringLiteral("E"))
        + Alinha_Texto(ri, 10, QStringLiteral("E"));
}

// ---- the grid

const QString GradeDizimos::kOK = QStringLiteral("  OK");
const QString GradeDizimos::kNada = QStringLiteral("  --");
const QString GradeDizimos::kCabecalho =
    QStringLiteral("NOME DO DIZIMISTA             JAN FEV MAR ABR MAI JUN JUL AGO SET OUT NOV DEZ");

GradeDizimos::GradeDizimos(Leitor leitor) : m_leitor(std::move(leitor))
{
    // With no reader given, each month's histories come from ProcDizimistas for parameters 1 and
    // 10 and that month.
    if (!m_leitor) {
        m_leitor = [](int m) {
            const RecordSet rs = Abre_Proc(QStringLiteral("ProcDizimistas"), {Param(1), Param(10), QString::number(m)});
            QStringList h;
            h.reserve(rs.recordCount());
            for (const auto &row : rs.rows())
                h << row.value(0).toString();
            return h;
        };
    }
}

QString GradeDizimos::RI_Da_Descricao(const QString &historico)
{
    // Gives the text between "RI:" and the next blank: "RI:12345678 X" gives "12345678". It is
    // empty when there is no "RI:" or no blank after it.
    const qsizetype p = historico.indexOf(QLatin1String("RI:"));
    if (p < 0)
        return QString();
    const qsizetype inicio = p + 3;
    const qsizetype branco = historico.indexOf(QLatin1Char(' '), inicio);
    if (branco < 0)
        return QString();
    return historico.mid(inicio, branco - inicio);
}

namespace {

// Eight digits as their value (the eight characters are then known by it alone).
bool Oito_Digitos(QStringView t, quint32 *n)
{
    // Only ASCII digits count, and eight of them stay below 100,000,000, so the value fits in 32
    // bits.
    if (t.size() != 8)
        return false;
    quint32 v = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + quint32(c.unicode() - '0');
    }
    *n = v;
    return true;
}

} // namespace

void GradeDizimos::Anota(QStringView historico, quint16 bit, QHash<quint32, quint16> &numeros,
                         QHash<QString, quint16> &textos) const
{
    // An RI of eight digits is keyed by its value, and any other eight characters by its text;
    // Meses_De looks up the same two ways.
    const qsizetype p = historico.indexOf(u"RI:");
    if (p < 0)
        return;
    const qsizetype inicio = p + 3;
    const qsizetype branco = historico.indexOf(QLatin1Char(' '), inicio);
    // Only eight characters can equal a tither's eight.
    if (branco < 0 || branco - inicio != 8)
        return;
    const QStringView ri = historico.mid(inicio, 8);
    quint32 n;
    if (Oito_Digitos(ri, &n))
        numeros[n] |= bit;
    else
        textos[ri.toString()] |= bit;
}

void GradeDizimos::Carrega_Ano(const QVector<QPair<int, QString>> &ano)
{
    // Months outside 1..12 are skipped, and month m sets bit m-1 (March is 0x004). The maps are
    // replaced and all twelve months are marked read, so Busca_Dizimo never calls the reader.
    QHash<quint32, quint16> numeros;
    QHash<QString, quint16> textos;
    for (const auto &[m, historico] : ano)
        if (m >= 1 && m <= 12)
            Anota(historico, quint16(1u << (m - 1)), numeros, textos);
    m_numeros = std::move(numeros);
    m_textos = std::move(textos);
    m_lidos = 0xFFF;
}

void GradeDizimos::Le_Ano(const PeriodoJanela &periodo)
{
    // The results are built in local maps and assigned only after the scan ends, so a read that
    // throws leaves the previous grid and m_lidos as they were.
    QHash<quint32, quint16> numeros;
    QHash<QString, quint16> textos;
    numeros.reserve(4096);
    const BancoLocal db = Abre_Conexao(true);
    db->scanSaved(QStringLiteral("ProcDizimistasAno"), {periodo.codIg, periodo.ano}, [&](const QSqlQuery &q) {
        const int m = q.value(0).toInt();
        if (m >= 1 && m <= 12)
            Anota(q.value(1).toString(), quint16(1u << (m - 1)), numeros, textos);
    });
    m_numeros = std::move(numeros);
    m_textos = std::move(textos);
    m_lidos = 0xFFF;
}

void GradeDizimos::Le_Mes(int m)
{
    // m must be 1..12. A month already read is skipped, and the merge goes into copies, so a
    // reader that throws leaves the maps and m_lidos unchanged.
    const quint16 bit = quint16(1u << (m - 1));
    if (m_lidos & bit)
        return;
    QHash<quint32, quint16> numeros = m_numeros;
    QHash<QString, quint16> textos = m_textos;
    for (const QString &h : m_leitor(m))
        Anota(h, bit, numeros, textos);
    m_numeros = std::move(numeros);
    m_textos = std::move(textos);
    m_lidos |= bit;
}

quint16 GradeDizimos::Meses_De(const QString &ri) const
{
    quint32 n;
    if (Oito_Digitos(ri, &n))
        return m_numeros.value(n, 0);
    return m_textos.value(ri, 0);
}

QString GradeDizimos::Busca_Dizimo(const QString &linha)
{
    // These are the eight RI characters laid out by Linha_Registro_Dizimo. When Val gives 0 for
    // them, the line gets the first 29 characters and twelve empty months, with no read.
    const QString ri = linha.mid(55, 8);
    if (Val(ri) == 0) {
        QString vazio = linha.left(29);
        for (int m = 0; m < 12; ++m)
            vazio += kNada;
        return vazio;
    }
    // Each unread month is read through Tenta. A failed read gives an empty line, and the months
    // already read stay marked, so a later call reads only the rest.
    for (int m = 1; m <= 12; ++m)
        if (!(m_lidos & (1u << (m - 1))) && !Tenta([&] { Le_Mes(m); }))
            return QString();
    const quint16 meses = Meses_De(ri);
    // The name part takes 29 columns and twelve 4-character cells follow, 77 in all.
    QString grade = Alinha_Texto(linha, 29, QStringLiteral("E"));
    grade.reserve(29 + 12 * 4);
    for (int m = 1; m <= 12; ++m)
        grade += (meses & (1u << (m - 1))) ? kOK : kNada;
    return grade;
}

QVector<QPair<int, QString>> Le_Dizimos_Do_Ano()
{
    const RecordSet rs = Abre_Proc(QStringLiteral("ProcDizimistasAno"), {Param(1), Param(10)});
    QVector<QPair<int, QString>> ano;
    ano.reserve(rs.recordCount());
    for (const auto &row : rs.rows())
        ano.append({row.value(0).toInt(), row.value(1).toString()});
    return ano;
}

// ---- the printouts

ImpressaoDizimistas::ImpressaoDizimistas(const QString &razao, const QString &setorCongregacao, const PeriodoJanela &periodo)
    : m_razao(razao), m_setorCongregacao(setorCongregacao), m_periodo(periodo), m_mesAno(periodo.texto())
{
}

// The grid version differs only in the spacing of the third line.
QStringList ImpressaoDizimistas::Versiculo(bool grade)
{
    return {
        QStringLiteral("E  digo  isto:  Que  o  que  semeia  pouco  pouco  também  ceifará;"),
        QStringLiteral("E  o  que  semeia  em  abundância  em  abundância  também  ceifará."),
        grade ? QStringLiteral("Cada  um  contribua  segundo  propôs  no  seu  coração,   não  com")
              : QStringLiteral("Cada  um  contribua  segundo  propôs  no  seu  coração,   não   com"),
        QStringLiteral("tristeza ou por necessidade; porque Deus ama ao que dá com alegria."),
        QStringLiteral("II Corintios 9 v 6,7"),
    };
}

bool ImpressaoDizimistas::Imprime(const QString &nome, const std::function<void()> &corpo)
{
    Ampulheta ampulheta;
    // The font, the page (1) and the line (30) are set inside the lambda, so every run of it
    // starts from the top.
    return Imprime_Documento(nome, [&] {
        PrintJob &p = Printer();
        p.setFontName(QStringLiteral("Courier New"));
        p.setBold(false);
        p.setFontSize(12);
        p.setOffsets(0, 0);
        m_pag = 1;
        m_lin = 30;
        corpo();
    });
}

bool ImpressaoDizimistas::Imprime_Dizimistas(const QStringList &linhas)
{
    return Imprime(QStringLiteral("Dizimistas ") + m_periodo.documento(), [&] {
        Imprime_Cabec(m_pag);
        Imprime_Corpo(linhas);
        Imprime_Rodape();
    });
}

bool ImpressaoDizimistas::Imprime_Por_Mes(const QStringList &registro, const std::function<QString(const QString &)> &grade,
                                          const std::function<void(int)> &progresso)
{
    return Imprime(QStringLiteral("Dizimistas ") + m_periodo.ano.trimmed(), [&] {
        Imprime_Cabec_Mes(m_pag);
        Imprime_Corpo_Mes(registro, grade, progresso);
        Imprime_Rodape();
    });
}

void ImpressaoDizimistas::Imprime_Cabec_Comum(int pag, const QString &titulo)
{
    Imprime_Texto(7, 8, kTis, 12);
    Imprime_Texto(7, 13, Centro(m_razao));
    Imprime_Texto(7, 18, Centro(m_setorCongregacao));
    Imprime_Texto(7, 23, Centro(titulo));
    // The page number has two digits: page 3 prints "Pág. 03".
    Imprime_Texto(185, 23, QStringLiteral("Pág. %1").arg(pag, 2, 10, QLatin1Char('0')));
}

void ImpressaoDizimistas::Imprime_Cabec(int pag)
{
    // The title takes the first twenty characters of the period text, trimmed; the grid's title
    // takes the last four.
    Imprime_Cabec_Comum(pag, QStringLiteral("Relação de Dizimistas do Mês de ") + m_mesAno.left(20).trimmed());
    Imprime_Texto(7, 28, kTis);
}

void ImpressaoDizimistas::Imprime_Cabec_Mes(int pag)
{
    Imprime_Cabec_Comum(pag, QStringLiteral("Relação de Dizimistas do Mês 1 ao 12 de ") + m_mesAno.right(4).trimmed());
    Imprime_Texto(7, 28, GradeDizimos::kCabecalho);
    Imprime_Texto(7, 31, kTis);
}

void ImpressaoDizimistas::Avanca()
{
    // Each line is 4.8 mm. The sum is done in double and stored back as float.
    m_lin = float(double(m_lin) + 4.8);
}

void ImpressaoDizimistas::Imprime_Corpo(const QStringList &linhas)
{
    for (int i = 0; i < linhas.size(); ++i) {
        Avanca();
        // Numbering runs on across pages in four digits: the seventh line is "0007 - ".
        Imprime_Texto(35, m_lin, QStringLiteral("%1 - ").arg(i + 1, 4, 10, QLatin1Char('0')) + linhas[i].trimmed());
        // Starting at 30 with 4.8 mm a line, a page breaks once a line has printed past 270, about
        // fifty lines a page.
        Checa_Lin(false);
    }
    Imprime_Versiculo(false);
}

void ImpressaoDizimistas::Imprime_Corpo_Mes(const QStringList &registro,
                                            const std::function<QString(const QString &)> &grade,
                                            const std::function<void(int)> &progresso)
{
    for (int i = 0; i < registro.size(); ++i) {
        Avanca();
        Imprime_Texto(7, m_lin, grade(registro[i]));
        Checa_Lin(true);
        // progresso receives the count of grid lines printed so far.
        if (progresso)
            progresso(i + 1);
    }
    Imprime_Versiculo(true);
}

void ImpressaoDizimistas::Imprime_Versiculo(bool grade)
{
    // The verse needs 8 + 4 × 4.8 = 27.2 mm, so starting below 243 it ends near 270, above the
    // footer at 280. Beyond that it is left out, since it never breaks the page.
    if (!(m_lin < 243))
        return;
    m_lin = float(double(m_lin) + 8);
    const QStringList v = Versiculo(grade);
    for (int i = 0; i < v.size(); ++i) {
        if (i > 0)
            Avanca();
        Imprime_Texto(7, m_lin, Centro(v[i]));
    }
}

void ImpressaoDizimistas::Imprime_Rodape()
{
    Imprime_Texto(7, 280, kTis);
    Imprime_Texto(7, 285, Centro(QStringLiteral("Uma Obra de fé!")));
    Imprime_Texto(180, 286, QStringLiteral("Orvalen Zuvururu"), 7);
}

void ImpressaoDizimistas::Checa_Lin(bool grade)
{
    if (!(m_lin > 270))
        return;
    // The footer closes the full page before the break; then the header of the same printout kind
    // repeats and the line goes back to 30.
    Imprime_Rodape();
    Printer().newPage();
    ++m_pag;
    if (grade)
        Imprime_Cabec_Mes(m_pag);
    else
        Imprime_Cabec(m_pag);
    m_lin = 30;
}
