#pragma once

// Tithe envelopes: the list line of a tither, the office titles, the bank data of the
// yellow envelope, and the three printouts (yellow envelopes with the Code 39 barcode of the
// RI, brown envelopes, label strips two to a row and 17 rows to a sheet) with their batch
// question.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// The list line, 63 columns: the name in 50, the RI in 10, the office code in 3.
QString Linha_Envelope(const QString &nome, const QString &ri, const QString &abreviado);

struct DizimistaEnvelope {
    QString nome;
    QString ri;
    QString cargo; // the office code
};
// A list line read back: columns 1-50, 51-60 and 61-63, trimmed.
DizimistaEnvelope Le_Linha_Envelope(const QString &linha);

// The office title of a code ("PR" "PASTOR"); "N/C" for any other text.
QString Cargo(const QString &abreviado);
// One blank after every character: "abc" gives "a b c ".
QString Espaca(const QString &texto);

struct BancoEnvelope {
    QString banco = QStringLiteral("N / C");
    QString agencia = QStringLiteral("N / C");
    QString conta = QStringLiteral("N / C");
};
// The bank, agency and account of the parameters row of Param(1) (raises OrvError).
BancoEnvelope Busca_Bco_Ag_Cta();

// The answer to the batch question as a whole number of 16 bits: 13 when it is no number
// (the empty answer of Cancel included), 6 when it is out of range.
int Converte_Lote(const QString &resposta);

// Where a strip goes: the list line, its sheet (from 1), its side (0 or 105) and its row.
struct PosicaoTirinha {
    int linha;
    int pagina;
    double x0;
    double y;
};
// The strips of the ticked lines: lines in pairs by position, the first of a pair on the
// left and the second on the right; a pair with a ticked line takes a row (15 mm), rows from
// 10 to 250, then a new sheet.
QVector<PosicaoTirinha> Posicoes_Tirinhas(const QVector<bool> &marcados);

// Whether an RI can be coded in Code 39 (full ASCII: "Ç" cannot).
bool Ri_Em_Barras(const QString &ri);

// The texts of one envelope or strip, through the printer object. The yellow envelope says
// false when its RI could not be coded: it was printed without the bars.
bool Imprime_Amarelo(const DizimistaEnvelope &d, const QString &ano, const QString &setorCongregacao,
                     const BancoEnvelope &banco, const QString &pix);
void Imprime_Pardo(const DizimistaEnvelope &d, const QString &ano, const QString &setorCongregacao);
void Imprime_Tira(const DizimistaEnvelope &d, const QString &ano, const QString &setorCongregacao, double x0, double y);

// The barcode's place and size on the yellow envelope: where the old 48-point barcode font
// printed it.
constexpr double kBarrasX = 30;
constexpr double kBarrasY = 80;
constexpr double kBarrasAltura = 17;
constexpr double kBarrasModulo = 0.33;

// A run of the envelope printouts over the window's list.
class ImpressaoEnvelopes {
public:
    struct Lista {
        std::function<int()> linhas;
        std::function<QString(int)> texto;
        std::function<bool(int)> marcada;
        std::function<void(int)> desmarca;
        std::function<bool()> desmarcar; // "Desmarcar item após Imprimir"
    };
    ImpressaoEnvelopes(Lista lista, const QString &ano, const QString &top, const QString &left,
                       const QString &setorCongregacao);

    // Runs after each yellow or brown envelope (the window yields to the screen there).
    std::function<void()> cede;

    // One print job per envelope; the batch question before the first and after every Q.
    void Imprime_Envelope_Amarelo();
    void Imprime_Envelope_Pardo();
    // One print job for every strip.
    void Imprime_Tirinha();

    // Envelopes printed in this run.
    int impressos() const { return m_impressos; }
    // The RIs whose yellow envelopes were printed without the bars in this run.
    QStringList semBarras() const { return m_semBarras; }

private:
    bool Algum_Marcado() const;
    void Envelopes(bool amarelo);
    void Percorre(bool amarelo);
    // One print job with the page set-up: false when it failed and was given up.
    bool Trabalho(const QString &nome, const QString &fonte, bool negrito, std::optional<double> tamanho,
                  const std::function<void()> &corpo);

    Lista m_lista;
    QString m_ano;
    double m_top;
    double m_left;
    QString m_setorCongregacao;
    int m_impressos = 0;
    QStringList m_semBarras;
};
