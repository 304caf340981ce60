#pragma once

// The month's tithers list and the twelve-month tithe grid: their lines and their A4 pages
// ("Courier New" 12, a header of tildes with the congregation and the title, 50 numbered
// lines a page from 34.8 mm in steps of 4.8, the verse when the last page has room, the
// footer "Uma Obra de fé!" with the maker's mark).

#include "PeriodoJanela.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

// A list line of a tithe description ("NAME RI:nnnnnnnn XX"): without its last three
// characters (the blank and the office code), and with the office code and ". " first when
// comCargo. A text shorter than three characters stays as it is.
QString Linha_Dizimista(const QString &historico, bool comCargo);

// The register line of a tither, 65 columns: the office code and "." in 4, the name in 51,
// the RI in 10.
QString Linha_Registro_Dizimo(const QString &abreviado, const QString &nome, const QString &ri);

// The twelve-month grid of the working year. Each month's tithe descriptions are read once
// and kept as the membership numbers they name: what follows the first "RI:" of a
// description up to the first blank after it (a description without a blank there names
// none). A tither's month is "  OK" when its eight characters are among that month's
// numbers, which is what scanning the month's descriptions for each tither gives.
class GradeDizimos {
public:
    static const QString kOK;
    static const QString kNada;
    // The column head of the grid pages.
    static const QString kCabecalho;

    // Reads the month's descriptions (1 to 12) through the saved queries; raises OrvError.
    using Leitor = std::function<QStringList(int mes)>;
    explicit GradeDizimos(Leitor leitor = {});

    // The membership number named by a description, or empty when it names none.
    static QString RI_Da_Descricao(const QString &historico);

    // The grid line of a register line, 77 columns: the first 29 of the register line and
    // the twelve cells. A failure reading a month goes to the common error dialog: Yes reads
    // it again, No gives the empty text for this tither (the next one reads it again).
    QString Busca_Dizimo(const QString &linha);

    // Fills every month at once from the year's descriptions (month, description).
    void Carrega_Ano(const QVector<QPair<int, QString>> &ano);
    // Fills every month at once from the year of the period (the congregation and year), read
    // in one query (raises OrvError; the months stay unread then).
    void Le_Ano(const PeriodoJanela &periodo = PeriodoJanela::Le());

private:
    // Notes the number a description names in a month's bit of the maps below.
    void Anota(QStringView historico, quint16 bit, QHash<quint32, quint16> &numeros, QHash<QString, quint16> &textos) const;
    void Le_Mes(int m);
    quint16 Meses_De(const QString &ri) const;

    Leitor m_leitor;
    quint16 m_lidos = 0; // a bit for each month read
    // The months (bit m - 1) in which each eight-character number was named: the numbers made
    // of eight digits by their value, any other eight characters by their text.
    QHash<quint32, quint16> m_numeros;
    QHash<QString, quint16> m_textos;
};

// The year's tithe descriptions of Param(1) and Param(10), read in one query.
QVector<QPair<int, QString>> Le_Dizimos_Do_Ano();

// The printouts. Both run as one print job on the chosen printer; a failure aborts the job
// and goes to the common error dialog: Yes prints again from the start, No gives up. True
// when the document was finished.
class ImpressaoDizimistas {
public:
    // Header texts: corporate name, sector and congregation; and the period whose tithers are
    // printed: its month heads the list and names its document ("MARÇO / 2026", "Dizimistas
    // 03/2026"), its year the grid's ("2026", "Dizimistas 2026").
    ImpressaoDizimistas(const QString &razao, const QString &setorCongregacao, const PeriodoJanela &periodo);

    // The month's list, numbered "0001 - ".
    bool Imprime_Dizimistas(const QStringList &linhas);

    // The twelve-month grid: grade gives the grid line of a register line; progresso is told
    // of every line printed (count so far) and may yield to the screen.
    bool Imprime_Por_Mes(const QStringList &registro, const std::function<QString(const QString &)> &grade,
                         const std::function<void(int)> &progresso = {});

    int Pag() const { return m_pag; }
    float Lin() const { return m_lin; }

    // The verse lines; the grid's third line has two blanks, not three, before "com".
    static QStringList Versiculo(bool grade);

private:
    bool Imprime(const QString &nome, const std::function<void()> &corpo);
    void Imprime_Cabec(int pag);
    void Imprime_Cabec_Mes(int pag);
    void Imprime_Cabec_Comum(int pag, const QString &titulo);
    void Imprime_Corpo(const QStringList &linhas);
    void Imprime_Corpo_Mes(const QStringList &registro, const std::function<QString(const QString &)> &grade,
                           const std::function<void(int)> &progresso);
    void Imprime_Versiculo(bool grade);
    void Imprime_Rodape();
    void Avanca();
    void Checa_Lin(bool grade);

    QString m_razao;
    QString m_setorCongregacao;
    PeriodoJanela m_periodo;
    QString m_mesAno;
    int m_pag = 0;
    float m_lin = 0; // single precision, as the page positions have always been computed
};
