// Tithe envelopes without a window: the tither's line, the office titles, the bank data, the
// batch question and the three printouts.
#include "Envelopes.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "PrintJob.h"
#include "VbText.h"

#include <optional>

// Pads the name, RI and office code to 50, 10 and 3 columns, the widths Le_Linha_Envelope cuts at.
QString Linha_Envelope(const QString &nome, const QString &ri, const QString &abreviado)
{
    return Alinha_Texto(nome, 50, QStringLiteral("E")) + Alinha_Texto(ri, 10, QStringLiteral("E"))
        + Alinha_Texto(abreviado, 3, QStringLiteral("E"));
}

DizimistaEnvelope Le_Linha_Envelope(const QString &linha)
{
    // mid on a short line gives a shorter or empty string and no error: a 55-character line yields
    // an RI of its last 5 characters and an empty office code.
    return {linha.mid(0, 50).trimmed(), linha.mid(50, 10).trimmed(), linha.mid(60, 3).trimmed()};
}

QString Cargo(const QString &abreviado)
{
    return Titulo_Cargo(abreviado);
}

QString Espaca(const QString &texto)
{
    QString r;
    // Each character gets one blank after it, so the result is exactly twice as long.
    r.reserve(texto.size() * 2);
    for (const QChar c : texto) {
        r += c;
        r += QLatin1Char(' ');
    }
    return r;
}

BancoEnvelope Busca_Bco_Ag_Cta()
{
    // When the procedure returns no row, the "N / C" defaults of BancoEnvelope stay; errors from
    // Abre_Proc reach the caller, which wraps this in Tenta.
    const RecordSet rs = Abre_Proc(QStringLiteral("ProcPesqBcoAgCta"), {Param(1)});
    BancoEnvelope b;
    if (!rs.eof()) {
        b.banco = rs.text(QStringLiteral("Banco"));
        b.agencia = rs.text(QStringLiteral("Agencia"));
        b.conta = rs.text(QStringLiteral("Conta"));
    }
    return b;
}

int Converte_Lote(const QString &resposta)
{
    // Mirrors the numeric checks of the batch question: text that is no number throws 13,
    // including the empty answer of Cancel.
    if (!Vb::isNumeric(resposta))
        throw OrvError(13, QStringLiteral("Type mismatch"));
    // Half rounds to even: "2.5" gives 2 and "3.5" gives 4; "40000" then fails the 16-bit range
    // with 6, while 9999 fits.
    const long long n = Vb::roundEven(Vb::toDouble(resposta));
    if (n < -32768 || n > 32767)
        throw OrvError(6, QStringLiteral("Overflow"));
    return int(n);
}

QVector<PosicaoTirinha> Posicoes_Tirinhas(const QVector<bool> &marcados)
{
    QVector<PosicaoTirinha> out;
    int pagina = 1;
    double y = 10;
    const int n = int(marcados.size());
    // Steps through the lines in pairs (0-1, 2-3, ...), so a line's side follows from its position
    // and not from how many ticked lines came before it.
    for (int i = 0; i < n; i += 2) {
        bool usada = false;
        for (int j = i; j < qMin(i + 2, n); ++j) {
            if (!marcados[j])
                continue;
            // The first line of a pair goes at x 0 and the second at x 105, both on the pair's row
            // y.
            out.append({j, pagina, j == i ? 0.0 : 105.0, y});
            usada = true;
        }
        if (i + 1 < n && usada) {
            y += 15;
            if (y > 260) {
                ++pagina;
                y = 10;
            }
        }
    }
    return out;
}

bool Ri_Em_Barras(const QString &ri)
{
    try {
        // Only tries the coding: an OrvError thrown by Barras_Code39 means the RI has a character
        // Code 39 cannot take.
        Barras_Code39(0, 0, ri, 1, 1);
        return true;
    } catch (const OrvError &) {
        return false;
    }
}

bool Imprime_Amarelo(const DizimistaEnvelope &d, const QString &ano, const QString &setorCongregacao,
                     const BancoEnvelope &banco, const QString &pix)
{
    // 13 blanks, the width of the "NOME.......: " label, so continuation lines line up under the
    // values.
    const QString brancos(13, QLatin1Char(' '));
    // The sector and congregation text is shown in two lines of 27 characters; anything past 54 is
    // not printed.
    const QString sc1 = setorCongregacao.mid(0, 27);
    const QString sc2 = setorCongregacao.mid(27, 27);
    Imprime_Texto(13, 35, QStringLiteral("ANO........: ") + ano, 11);
    Imprime_Texto(13, 40, QStringLiteral("RI.........: ") + d.ri);
    // A name over 27 characters takes two lines and moves the office and congregation lines down
    // 5: for a 35-character name, 27 then 8.
    if (d.nome.size() <= 27) {
        Imprime_Texto(13, 45, QStringLiteral("NOME.......: ") + d.nome);
        Imprime_Texto(13, 50, QStringLiteral("CARGO......: ") + Cargo(d.cargo));
        Imprime_Texto(13, 55, QStringLiteral("CONGREGAÇÃO: ") + sc1);
        Imprime_Texto(13, 60, brancos + sc2);
    } else {
        Imprime_Texto(13, 45, QStringLiteral("NOME.......: ") + d.nome.mid(0, 27));
        Imprime_Texto(13, 50, brancos + d.nome.mid(27, 27));
        Imprime_Texto(13, 55, QStringLiteral("CARGO......: ") + Cargo(d.cargo));
        Imprime_Texto(13, 60, QStringLiteral("CONGREGAÇÃO: ") + sc1);
        Imprime_Texto(13, 65, brancos + sc2);
    }
    Imprime_Texto(13, 115, QStringLiteral("Igreja Evangélica Ondarel"), 12);
    Imprime_Texto(34, 120, QStringLiteral("Ministério de Valcor"));
    Imprime_Texto(13, 127, QStringLiteral("Banco...........: ") + Espaca(banco.banco.trimmed()));
    Imprime_Texto(13, 132, QStringLiteral("Agência.........: ") + Espaca(banco.agencia.trimmed()));
    Imprime_Texto(13, 137, QStringLiteral("Conta Corrente..: ") + Espaca(banco.conta.trimmed()));
    Imprime_Texto(13, 147, QStringLiteral("PIX: ") + pix);
    // The RI alone: the barcode's start and stop characters are libzint's to add. An empty RI
    // has nothing to code; one that cannot be coded leaves the envelope without its bars.
    if (d.ri.isEmpty())
        return true;
    // Returns false before drawing, so Percorre records this RI in m_semBarras.
    if (!Ri_Em_Barras(d.ri))
        return false;
    Printer().barcode39(kBarrasX, kBarrasY, d.ri, kBarrasAltura, kBarrasModulo);
    return true;
}

void Imprime_Pardo(const DizimistaEnvelope &d, const QString &ano, const QString &setorCongregacao)
{
    Imprime_Texto(17, 38, d.nome, 8);
    Imprime_Texto(91, 38, ano);
    Imprime_Texto(17, 44, setorCongregacao);
    Imprime_Texto(89, 44, d.ri);
}

void Imprime_Tira(const DizimistaEnvelope &d, const QString &ano, const QString &setorCongregacao, double x0, double y)
{
    PrintJob &p = Printer();
    // Labels in bold, values in regular; everything is placed relative to x0, so the same code
    // prints the left (0) or right (105) strip.
    p.setBold(true);
    Imprime_Texto(x0, y, QStringLiteral("NOME:"));
    Imprime_Texto(x0 + 70, y, QStringLiteral("ANO:"));
    Imprime_Texto(x0, y + 5, QStringLiteral("CONG:"));
    Imprime_Texto(x0 + 70, y + 5, QStringLiteral("R.I.:"));
    p.setBold(false);
    // The name is cut to 32 characters before it is trimmed.
    Imprime_Texto(x0 + 13, y, d.nome.left(32).trimmed());
    Imprime_Texto(x0 + 80, y, ano);
    Imprime_Texto(x0 + 13, y + 5, setorCongregacao);
    Imprime_Texto(x0 + 78, y + 5, d.ri);
}

// ---- the runs

ImpressaoEnvelopes::ImpressaoEnvelopes(Lista lista, const QString &ano, const QString &top, const QString &left,
                                       const QString &setorCongregacao)
    : m_lista(std::move(lista)), m_ano(ano.trimmed()), m_top(double(float(Val(top)))),
      m_left(double(float(Val(left)))), m_setorCongregacao(setorCongregacao)
{
}

bool ImpressaoEnvelopes::Algum_Marcado() const
{
    // The message shows only when no line is ticked.
    for (int i = 0; i < m_lista.linhas(); ++i)
        if (m_lista.marcada(i))
            return true;
    Msg::box(QStringLiteral("Marque ao menos 1 item para impressão"), Msg::Ok, Msg::Exclamation, Titulo());
    return false;
}

bool ImpressaoEnvelopes::Trabalho(const QString &nome, const QString &fonte, bool negrito,
                                  std::optional<double> tamanho, const std::function<void()> &corpo)
{
    // Sets the font, boldness and offsets inside the job, before corpo, so every job starts from
    // the same page setup; with no tamanho the printer's font size is kept.
    return Imprime_Documento(nome, [&] {
        PrintJob &p = Printer();
        p.setFontName(fonte);
        p.setBold(negrito);
        if (tamanho)
            p.setFontSize(*tamanho);
        p.setOffsets(m_top, m_left);
        corpo();
    });
}

void ImpressaoEnvelopes::Imprime_Envelope_Amarelo()
{
    Envelopes(true);
}

void ImpressaoEnvelopes::Imprime_Envelope_Pardo()
{
    Envelopes(false);
}

void ImpressaoEnvelopes::Envelopes(bool amarelo)
{
    if (!Algum_Marcado())
        return;
    // Clears the list so the closing message names only this run's envelopes.
    m_semBarras.clear();
    // A run to files names them all once, at its end.
    LoteImpressao lote;
    {
        // The block ends the Ampulheta before lote.informa and the message box run.
        Ampulheta ampulheta;
        Percorre(amarelo);
    }
    lote.informa();
    // However the run ended, the envelopes that went out without their bars are named once.
    if (!m_semBarras.isEmpty())
        Msg::box(QStringLiteral("Envelope(s) impresso(s) sem o código de barras, pois o RI tem caractere que o código "
                                "de barras não aceita:\n")
                     + m_semBarras.join(QLatin1Char('\n')),
                 Msg::Ok, Msg::Exclamation, Titulo());
}

void ImpressaoEnvelopes::Percorre(bool amarelo)
{
    QString pix;
    BancoEnvelope banco;
    // The PIX key and bank data are read only for yellow envelopes; if that read fails, the run
    // ends before any envelope.
    if (amarelo && !Tenta([&] {
            pix = Le_Ini(Caminho_Ini(), QStringLiteral("[ChavePix]"));
            banco = Busca_Bco_Ag_Cta();
        }))
        return;
    int contador = 0;
    int q = 0;
    for (int i = 0; i < m_lista.linhas(); ++i) {
        if (!m_lista.marcada(i))
            continue;
        // The question is asked before the first ticked line and again after every q envelopes:
        // with q = 3 the counter goes 1, 2, 3→0, so it is asked before the 4th. A q of 0 or below
        // never resets the counter, so the question is asked once.
        if (contador == 0) {
            const QString pergunta = QStringLiteral("9999 - Cancela a Impressão") + QChar(13)
                + QStringLiteral("Quantas impressões por vez ?: ");
            if (!Tenta([&] {
                    q = Converte_Lote(Msg::inputBox(pergunta, QStringLiteral("Impressão de Envelopes"), QStringLiteral("10")));
                }))
                return;
        }
        // 9999 ends the loop; no further envelope is printed.
        if (q == 9999)
            break;
        ++contador;
        if (contador == q)
            contador = 0;
        const DizimistaEnvelope d = Le_Linha_Envelope(m_lista.texto(i));
        bool barras = true;
        const QString nome = (amarelo ? QStringLiteral("Envelope amarelo ") : QStringLiteral("Envelope pardo ")) + d.nome;
        // Both use Courier New; only the brown envelope is bold.
        const bool ok = amarelo
            ? Trabalho(nome, QStringLiteral("Courier New"), false, std::nullopt,
                       [&] { barras = Imprime_Amarelo(d, m_ano, m_setorCongregacao, banco, pix); })
            : Trabalho(nome, QStringLiteral("Courier New"), true, std::nullopt,
                       [&] { Imprime_Pardo(d, m_ano, m_setorCongregacao); });
        // A failed job ends the run; envelopes already printed stay counted and unticked.
        if (!ok)
            return;
        if (!barras)
            m_semBarras << d.ri;
        ++m_impressos;
        // A line is unticked only after its job succeeded, and only when the list's option asks
        // for it.
        if (m_lista.desmarcar())
            m_lista.desmarca(i);
        if (cede)
            cede();
    }
}

void ImpressaoEnvelopes::Imprime_Tirinha()
{
    if (!Algum_Marcado())
        return;
    Ampulheta ampulheta;
    // Takes a snapshot of the ticks, so the positions and the strips printed come from the same
    // state.
    QVector<bool> marcados;
    for (int i = 0; i < m_lista.linhas(); ++i)
        marcados << m_lista.marcada(i);
    const QVector<PosicaoTirinha> posicoes = Posicoes_Tirinhas(marcados);
    QVector<int> desmarcar;
    const bool ok = Trabalho(QStringLiteral("Tirinhas de envelopes"), QStringLiteral("Calibri"), false, 10, [&] {
        // Cleared at the start of the body so it holds only the lines of the body's last run.
        desmarcar.clear();
        int pagina = 1;
        for (const PosicaoTirinha &t : posicoes) {
            // A sheet begins with its first strip: the last row never leaves a blank sheet.
            for (; pagina < t.pagina; ++pagina)
                Printer().newPage();
            Imprime_Tira(Le_Linha_Envelope(m_lista.texto(t.linha)), m_ano, m_setorCongregacao, t.x0, t.y);
            desmarcar << t.linha;
        }
    });
    // The strips of a job that was given up were not printed: they stay ticked.
    if (ok && m_lista.desmarcar())
        for (int i : desmarcar)
            m_lista.desmarca(i);
    // A job that was given up adds nothing to the count.
    m_impressos += ok ? int(desmarcar.size()) : 0;
}
