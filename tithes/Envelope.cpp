// The envelopes window.
#include "Envelope.h"

#include "Clock.h"
#include "DialogService.h"
#include "Envelopes.h"
#include "Funcoes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

Envelope::Envelope() : Janela(QStringLiteral("Envelope"))
{
    Kit::Painel(this, QStringLiteral(" Impressão de Envelopes de Dízimo"), 11280, 7500);

    Kit::Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Ano de Referência"), 120, 90, 2100);
    TxtAno = Kit::Caixa(this, QStringLiteral("TxtAno"), 120, 390, 1500, 405, QString(), 8);
    TxtAno->setAlignment(Qt::AlignCenter);

    OptAmarelo = Kit::Opcao(this, QStringLiteral("OptAmarelo"), QStringLiteral("Envelope Amarelo"), 2640, 90, 2700, 330);
    OptPardo = Kit::Opcao(this, QStringLiteral("OptPardo"), QStringLiteral("Envelope Pardo"), 2640, 420, 2700, 330);
    OptTirinha = Kit::Opcao(this, QStringLiteral("OptTirinha"), QStringLiteral("Tirinha p/ Env. Pardo"), 2640, 750, 3000, 330);
    OptAmarelo->setChecked(true);

    // The offsets, one above the other, each caption beside its box.
    QLabel *lblLeft = Kit::Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Horizontal mm"), 6000, 165, 2340);
    TxtLeft = Kit::Caixa(this, QStringLiteral("TxtLeft"), 8400, 120, 1200, 405, QString(), 4);
    QLabel *lblTop = Kit::Rotulo(this, QStringLiteral("Label3"), QStringLiteral("Vertical mm"), 6000, 645, 2340);
    TxtTop = Kit::Caixa(this, QStringLiteral("TxtTop"), 8400, 600, 1200, 405, QString(), 4);
    for (QLabel *l : {lblLeft, lblTop}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Kit::Antes_De(l, l == lblLeft ? static_cast<QWidget *>(TxtLeft) : TxtTop);
    }
    for (QLineEdit *e : {TxtLeft, TxtTop}) {
        e->setAlignment(Qt::AlignCenter);
        e->setText(QStringLiteral("0"));
    }

    CmdImprime = Kit::BotaoFigura(this, QStringLiteral("CmdImprime"), Kit::Figura_Impressora(),
                                  QStringLiteral("Imprime Envelope"), 10200, 150, 840, 720);

    ChkMarca = Kit::Marca(this, QStringLiteral("ChkMarca"), QStringLiteral("Marca / Desmarca Todos Dizimistas"), 120, 1170,
                          4800, 360);
    ChkDesmarca = Kit::Marca(this, QStringLiteral("ChkDesmarca"), QStringLiteral("Desmarcar item após Imprimir"), 6600,
                             1170, 4400, 360);
    ChkDesmarca->setChecked(true);

    Kit::Rotulo(this, QStringLiteral("Label4"), QStringLiteral("Dados do Dizimista a ser impresso"), 570, 1620, 5000);
    LstEnvelope = new Kit::ListaOrdenada(this, QStringLiteral("LstEnvelope"), 120, 1950, 11040, 4800, 12);
    LstEnvelope->setMarcavel(true);
    // The RI column's head stands over the list's columns 51 to 60.
    const int colunaRI = 570 + LstEnvelope->fontMetrics().horizontalAdvance(QString(50, QLatin1Char('0'))) * 15;
    Kit::Rotulo(this, QStringLiteral("Label5"), QStringLiteral("Nº do R.I."), colunaRI, 1620, 1500);
    LblRegs = LstEnvelope->Contador(QStringLiteral("LblRegs"), 120, 6810, 4500);
    LblRegs->setText(QStringLiteral("0 Registros"));

    LblOrv = Kit::Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 9400, 6960, 1760, 255, 7.5);
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The window opens in the list of tithers.
    Kit::Ordem_Tab(this, {LstEnvelope, TxtAno, ChkMarca, OptAmarelo, OptPardo, OptTirinha, TxtLeft, TxtTop, CmdImprime,
                          ChkDesmarca});

    connect(ChkMarca, &QCheckBox::clicked, this, [this] { ChkMarca_Click(); });
    connect(CmdImprime, &QPushButton::clicked, this, [this] { CmdImprime_Click(); });
}

void Envelope::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    TxtAno->setText(QString::number(Clock::today().year()));
    // The tithers could not be read (answered Não): an empty list would pass for a congregation
    // without tithers, so the window closes.
    if (!Carrega_Lancamentos())
        fecha();
}

bool Envelope::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqDizimos"), {Param(1)}); }))
        return false;
    QVector<std::pair<QString, QVariant>> linhas;
    linhas.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        // A tither whose office is not among the offices is listed as such.
        const QString abreviado =
            rs.isNull(QStringLiteral("Abreviado")) ? QStringLiteral("N/C") : rs.text(QStringLiteral("Abreviado"));
        linhas.append({Linha_Envelope(rs.text(QStringLiteral("Nome")), rs.text(QStringLiteral("RI")), abreviado),
                       rs.value(QStringLiteral("Codigo"))});
    }
    LstEnvelope->carrega(linhas);
    return true;
}

void Envelope::ChkMarca_Click()
{
    LstEnvelope->marcaTodos(ChkMarca->isChecked());
}

void Envelope::CmdImprime_Click()
{
    if (ocupada())
        return;
    if (Msg::box(QStringLiteral("Prepare a Impressora com Envelopes. Tudo OK ?"), Msg::YesNo, Msg::Question, Titulo(),
                 Msg::AnsYes)
        != Msg::AnsYes)
        return;
    // The list, the year and the offsets stay as they are while the run yields to the screen;
    // the print button and the select-all box wait for its end, and so does the closing.
    CmdImprime->setEnabled(false);
    ChkMarca->setEnabled(false);
    const Ocupacao ocupacao(this, [this] {
        CmdImprime->setEnabled(true);
        ChkMarca->setEnabled(true);
        // The focus left the print button when it was disabled for the run: it comes back, so
        // the next batch is one key away.
        CmdImprime->setFocus();
    });
    ImpressaoEnvelopes::Lista lista{[this] { return LstEnvelope->count(); },
                                    [this](int i) { return LstEnvelope->item(i)->text(); },
                                    [this](int i) { return LstEnvelope->marcado(i); },
                                    [this](int i) { LstEnvelope->marca(i, false); },
                                    [this] { return ChkDesmarca->isChecked(); }};
    ImpressaoEnvelopes impressao(lista, TxtAno->text(), TxtTop->text(), TxtLeft->text(),
                                 Param(3) + QStringLiteral(" / ") + Param(4));
    impressao.cede = [] { QApplication::processEvents(); };
    if (OptAmarelo->isChecked())
        impressao.Imprime_Envelope_Amarelo();
    else if (OptPardo->isChecked())
        impressao.Imprime_Envelope_Pardo();
    else if (OptTirinha->isChecked())
        impressao.Imprime_Tirinha();
}
