// The window of the send to the central system; the send itself is in Envio.cpp.
#include "ExpTarvex.h"
#include "Kit.h"

#include "DialogService.h"
#include "Envio.h"
#include "Exportacao.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "VbText.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Builds and drives the window that lists the working month's cash-book lines, totals them,
// validates them and sends them to the central system. Form_Load reads the month once into
// m_periodo and lists its lines into m_linhas. Validar rereads the month, relists it when it
// changed, and records the accepted lines in m_validadas. Exportar sends only while Validado holds
// and a fresh read still equals m_validadas. Both runs disable the two action buttons while they
// last and stop when the focus lands on the cancel button. The send code reaches back into the
// window through the PainelEnvio overrides at the end, which forward to the private helpers.
ExpTarvex::ExpTarvex() : Janela(QStringLiteral("ExpTarvex"))
{
    Kit::Painel(this, QStringLiteral("Exporta Dados à base do Tarvex"), 13200, 9300, QStringLiteral("Tahoma"), 9);

    Kit::Rotulo(this, QString(), QStringLiteral("Mês de Referência"), 240, 120, 2400, 285);
    CboMesAno = Kit::Caixa_Mes(this, QStringLiteral("CboMesAno"), 240, 420, 3000, 400);

    LblMensagem = Kit::Rotulo(this, QStringLiteral("LblMensagem"), QString(), 3500, 480, 9400, 285);
    LblMensagem->setAlignment(Qt::AlignCenter);

    LblCaixa = Kit::Rotulo(this, QStringLiteral("LblCaixa"), QStringLiteral("Selecione o Caixa correto"), 240, 900, 3000, 285);
    CboCaixa = Kit::Combo(this, QStringLiteral("CboCaixa"), 3300, 880, 5000, 380);
    // The cash-box picker stays hidden until Carrega_Caixas finds boxes to choose from;
    // caixaEscolhido hides it again once one is taken.
    LblCaixa->hide();
    CboCaixa->hide();

    // the headings over the columns of the entry lines
    const QString titulos = Alinha_Texto(QStringLiteral("T Dia Descrição dos Históricos"), 54, QStringLiteral("E"))
        + Alinha_Texto(QStringLiteral("Entradas R$"), 11, QStringLiteral("D")) + QLatin1Char(' ')
        + Alinha_Texto(QStringLiteral("Saídas R$"), 10, QStringLiteral("D"));
    // The padded widths 54, 11, one space and 10 make a 76-character heading, and the monospaced
    // font keeps those widths over the columns of the list below.
    Kit::Rotulo(this, QString(), titulos, 240 + 45, 1300, 12700, 285)->setFont(Fonte(QStringLiteral("Courier New"), 9));
    LstLivroCx = Kit::Lista(this, QStringLiteral("LstLivroCx"), 240, 1600, 12700, 3300, 9);
    LblRegs = Kit::Rotulo(this, QStringLiteral("LblRegs"), QString(), 240, 4950, 3000, 285);

    // the totals take the focus (Tab reaches them), but not the keyboard
    auto total = [&](const QString &nome, const QString &texto, int x) {
        Kit::Rotulo(this, QString(), texto, x, 4950, 1800, 285);
        QLineEdit *e = Kit::Caixa(this, nome, x, 5250, 2200, 380);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    TxtEntradas = total(QStringLiteral("TxtEntradas"), QStringLiteral("Entradas R$"), 5800);
    TxtSaidas = total(QStringLiteral("TxtSaidas"), QStringLiteral("Saídas R$"), 8200);
    TxtSaldo = total(QStringLiteral("TxtSaldo"), QStringLiteral("Saldo R$"), 10600);
    // Yellow is the resting colour of the balance box; Timer_Timer moves away from it only while
    // the balance is negative.
    Cor_Saldo(Kit::Amarelo);

    Kit::Rotulo(this, QString(), QStringLiteral("Dados Validados como Irregulares"), 240, 5750, 6000, 285);
    LstIrregulares = Kit::Lista(this, QStringLiteral("LstIrregulares"), 240, 6050, 12700, 1500, 9);

    Kit::Rotulo(this, QString(), QStringLiteral("Andamento do Processo"), 240, 7650, 3000, 285);
    LblProgresso = Kit::Rotulo(this, QStringLiteral("LblProgresso"), QString(), 240, 7950, 9000, 285);
    QFont barra = Fonte(QStringLiteral("DejaVu Sans Mono"), 9);
    barra.setBold(true);
    LblProgresso->setFont(barra);
    LblAndam = Kit::Rotulo(this, QStringLiteral("LblAndam"), QStringLiteral("0%"), 9300, 7950, 900, 285);
    LblRegAnd = Kit::Rotulo(this, QStringLiteral("LblRegAnd"), QString(), 10300, 7950, 2700, 285);

    auto botao = [&](const QString &nome, const QString &texto, const QString &dica, int x) {
        QPushButton *b = Kit::Botao(this, nome, texto, x, 8400, 1700, 480);
        b->setToolTip(dica);
        return b;
    };
    CmdValida = botao(QStringLiteral("CmdValida"), QStringLiteral("&Validar"), QStringLiteral("Valida dados para exportação"), 240);
    CmdExcel = botao(QStringLiteral("CmdExcel"), QStringLiteral("&Exportar"), QStringLiteral("Exporta dados à base do Tarvex"), 2100);
    CmdCancela = botao(QStringLiteral("CmdCancela"), QStringLiteral("&Cancelar"), QStringLiteral("Cancela a rotina atual"), 3960);
    // Only Validar and Exportar get handlers: a run notices Cancelar through Cancelado, by where
    // the focus is, not through a click signal.
    connect(CmdValida, &QPushButton::clicked, this, &ExpTarvex::CmdValida_Click);
    connect(CmdExcel, &QPushButton::clicked, this, &ExpTarvex::CmdExcel_Click);
    Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 9000, 8700, 3900, 285)
        ->setAlignment(Qt::AlignRight);

    // Each tick of the blinker calls Timer_Timer; the flag it passes is ignored here, because the
    // blink state is kept in m_corSaldo.
    Timer = new Kit::Pisca(this, [this](bool) { Timer_Timer(); });
}

void ExpTarvex::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    Mensag(QString());
    // The month is read here only, and every later step works on m_periodo; Validado starts false,
    // so Exportar refuses until a validation has run.
    m_periodo = PeriodoJanela::Le();
    Validado = false;
    // A month that could not be read is never shown, validated or sent as a month without
    // lines: the window closes.
    Mostra_Periodo(CboMesAno, m_periodo);
    if (!Carrega_Lancamentos())
        fecha();
}

QVector<LinhaFechamento> ExpTarvex::Le_Lancamentos()
{
    // Always the month in m_periodo, not whatever the working month has become since the window
    // opened.
    return Linhas_Do_Mes(m_periodo);
}

void ExpTarvex::listaLinhas(const QVector<LinhaFechamento> &linhas)
{
    // Keeps m_linhas and the list in step, so the totals and the send use the same entries the
    // user sees.
    m_linhas = linhas;
    LstLivroCx->clear();
    LstLivroCx->addItems(Textos_Das_Linhas(linhas));
}

bool ExpTarvex::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    // On a failed read this returns before the list, the totals or the count are touched, so the
    // previous listing stays.
    if (!Tenta([&] { linhas = Le_Lancamentos(); }))
        return false;
    listaLinhas(linhas);
    Calcula_Saldo();
    Conta_Regs();
    return true;
}

void ExpTarvex::Calcula_Saldo()
{
    // The amounts as read, never the lines' ten columns.
    Money entradas, saidas;
    // Lines of type "S" add their saida and every other type adds its entrada. For example, an "O"
    // line of 100 and an "S" line of 30 give 100 in, 30 out and a balance of 70.
    for (const LinhaFechamento &l : m_linhas) {
        if (l.tipo == QStringLiteral("S"))
            saidas += l.saida;
        else
            entradas += l.entrada;
    }
    TxtEntradas->setText(entradas.format());
    TxtSaidas->setText(saidas.format());
    TxtSaldo->setText((entradas - saidas).format());
    // Recomputing resets the box to yellow, so a blink caught on black does not outlive the totals
    // it belonged to.
    Cor_Saldo(Kit::Amarelo);
}

void ExpTarvex::Conta_Regs()
{
    LblRegs->setText(Kit::Texto_Registros(LstLivroCx->count()));
}

void ExpTarvex::Cor_Saldo(const QColor &cor)
{
    // Stored so that Timer_Timer knows which colour to switch to next.
    m_corSaldo = cor;
    Kit::CaixaPreta(TxtSaldo, cor);
}

void ExpTarvex::Timer_Timer()
{
    const auto saldo = Money::parse(TxtSaldo->text());
    // Blinks only on a balance that parses and is below zero; an empty, unreadable, zero or
    // positive balance keeps the current colour.
    if (TxtSaldo->text().isEmpty() || !saldo || saldo->cents() >= 0)
        return;
    // Alternates the colours: yellow becomes black, and anything else becomes yellow.
    Cor_Saldo(m_corSaldo == Kit::Amarelo ? QColor(Qt::black) : Kit::Amarelo);
}

void ExpTarvex::Mensag(const QString &texto)
{
    LblMensagem->setText(texto);
    // Handling events here makes the new text appear before the work that follows.
    QCoreApplication::processEvents();
}

void ExpTarvex::Progresso(qint64 i, qint64 n)
{
    // f is the share of rows done, counting from zero: with n = 5, i = 0 gives 0 and i = 4 gives
    // 1, and an n of 0 or 1 counts as complete. The percentage is left alone at 1, so the callers
    // write the final "100%" themselves.
    const double f = n <= 1 ? 1.0 : double(i) / double(n - 1);
    LblProgresso->setText(QString(Kit::Marcas(f), QLatin1Char('=')));
    // The counter shows the row as 1-based, i + 1 of n.
    LblRegAnd->setText(Contador_Registros(i + 1, n));
    if (f < 1)
        LblAndam->setText(Kit::Percentual(f));
}

bool ExpTarvex::Cancelado() const
{
    const QWidget *f = focusWidget();
    // A click on CmdCancela moves the focus onto it, and the runs ask this after handling events,
    // so the click is seen between rows.
    return f && f->objectName() == QStringLiteral("CmdCancela");
}

Janela::Ocupacao ExpTarvex::emExecucao()
{
    // A disabled button hands the focus to the next control, which may be the cancel button:
    // park it on the list first, so that only a real click on "Cancelar" stops the run.
    LstLivroCx->setFocus();
    CmdValida->setEnabled(false);
    CmdExcel->setEnabled(false);
    // The Ocupacao returned carries the re-enabling of both buttons. Callers hold it for the
    // length of the run, and CmdExcel_Click ends it inside a block so the buttons are back before
    // its result box shows.
    return Ocupacao(this, [this] {
        CmdValida->setEnabled(true);
        CmdExcel->setEnabled(true);
    });
}

void ExpTarvex::CmdValida_Click()
{
    // Held until this method returns, so it covers every exit of Valida_Lancamentos.
    const Ocupacao ocupacao = emExecucao();
    Valida_Lancamentos();
}

void ExpTarvex::Valida_Lancamentos()
{
    Ampulheta ampulheta;
    Mensag(QStringLiteral("Validando Dados. Aguarde..."));
    // Set before the pass. The failed read, any blocking irregularity and a cancel each set it
    // back to false.
    Validado = true;
    QVector<LinhaFechamento> linhas;
    const bool ok = Tenta([&] {
        // the window's month as the local database holds it now
        linhas = Le_Lancamentos();
        // The list is rebuilt only when the fresh read differs from the last accepted set or from
        // what is listed, or when the list's count disagrees, so an unchanged month keeps its list
        // and totals as shown.
        if (linhas != m_validadas || linhas != m_linhas || LstLivroCx->count() != linhas.size()) {
            listaLinhas(linhas);
            Calcula_Saldo();
            Conta_Regs();
        }
    });
    if (!ok) {
        // Not read: nothing is validated, and the irregularities listed stay those of the last
        // validation, never an empty list that would pass for a month without any.
        Validado = false;
        Mensag(QString());
        return;
    }
    LstIrregulares->clear();
    // The accounts the send would refuse. When the central system cannot tell, the pass goes
    // on without that check and says so; the send checks the accounts again.
    const ContasConferidas contas = Confere_Contas(Textos_Das_Linhas(linhas));
    // N is the list's count after any relist, so the pass walks exactly what is shown.
    const int N = LstLivroCx->count();
    if (N == 0)
        LstIrregulares->addItem(QStringLiteral("Não há dados para validar"));
    const auto saldo = Money::parse(TxtSaldo->text());
    // The check reads the box text that Calcula_Saldo formatted; an empty or unparsable text is
    // listed as invalid, the same as a negative one.
    if (TxtSaldo->text().isEmpty() || !saldo || saldo->cents() < 0)
        LstIrregulares->addItem(QStringLiteral("Saldo em R$ Inválido"));
    if (!contas.motivo.isEmpty())
        LstIrregulares->addItem(QStringLiteral("Contas das Saídas não conferidas no Tarvex (") + contas.motivo
                                + QLatin1Char(')'));
    // The month and year strings become integers to find the month's last day, which is handed to
    // Irregularidades with every line.
    const int ultimo = Ultimo_Dia(int(Vb::roundEven(Val(m_periodo.mes))), int(Vb::roundEven(Val(m_periodo.ano))));
    LblAndam->setText(QStringLiteral("0%"));
    LblProgresso->clear();
    for (int i = 0; i < N; ++i) {
        LstLivroCx->setCurrentRow(i);
        LstLivroCx->scrollToItem(LstLivroCx->item(i));
        bool bloqueia = false;
        // Each line is judged by its listed text. Irregularidades returns its findings to append
        // and raises bloqueia for those that must stop the send.
        LstIrregulares->addItems(Irregularidades(LstLivroCx->item(i)->text(), ultimo, &bloqueia, contas.semNumero));
        if (bloqueia)
            Validado = false;
        Progresso(i, N);
        // Events are handled on every row, so the moving selection, the bar and a click on
        // Cancelar are taken in before Cancelado is asked.
        QCoreApplication::processEvents();
        Pausa(50);
        if (Cancelado()) {
            Msg::box(QStringLiteral("Operação Cancelada pelo Usuário"), Msg::Ok, Msg::Information, Titulo());
            Validado = false;
            Mensag(QString());
            return;
        }
    }
    LblAndam->setText(QStringLiteral("100%"));
    // The bar is drawn full, at 73 marks, while the closing box shows; afterwards the bar,
    // percentage and counter return to their idle state.
    LblProgresso->setText(QString(73, QLatin1Char('=')));
    Msg::box(QStringLiteral("Verificação de Dados Concluida"), Msg::Ok, Msg::Information, Titulo());
    LblAndam->setText(QStringLiteral("0%"));
    LblProgresso->clear();
    LblRegAnd->setText(QStringLiteral("0 Registro(s)"));
    // Recorded even when a line blocked: Validado decides whether Exportar may proceed, and this
    // set decides whether the month changed since.
    m_validadas = m_linhas;
    Mensag(QString());
}

void ExpTarvex::CmdExcel_Click()
{
    if (Validado) {
        // a month changed since its validation must be validated again; a month that could not
        // be read is neither sent nor said to need a validation
        QVector<LinhaFechamento> atuais;
        if (!Tenta([&] { atuais = Le_Lancamentos(); }))
            return;
        if (atuais != m_validadas)
            Validado = false;
    }
    if (!Validado) {
        Msg::box(QStringLiteral("A Validação dos Dados não foi concluida.\r\nClique em 'Validar' e Corrija Dados Irregulares."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    bool ok = false;
    {
        const Ocupacao ocupacao = emExecucao();
        // The table name handed over is the one Envia_Dados_Tarvex accepts.
        ok = Envia_Dados_Tarvex(Tabela_Envio());
    }
    if (ok)
        Msg::box(QStringLiteral("Operação Concluida"), Msg::Ok, Msg::Information, Titulo());
    else
        Msg::box(QStringLiteral("Operação ainda Não Concluida"), Msg::Ok, Msg::Exclamation, Titulo());
}

void ExpTarvex::Carrega_Caixas(const QString &codigo)
{
    RecordSet r = Caixas_Do_Setor(codigo);
    // Each box gets its Descricao as text and its Codigo as item data, which caixaEscolhido
    // returns.
    for (r.moveFirst(); !r.eof(); r.moveNext())
        CboCaixa->addItem(r.text(QStringLiteral("Descricao")), r.value(QStringLiteral("Codigo")).toLongLong());
    // Index -1 leaves no box chosen, so caixaEscolhido gives nullopt until the user picks one.
    CboCaixa->setCurrentIndex(-1);
    if (CboCaixa->count() > 0) {
        LblCaixa->show();
        CboCaixa->show();
        Msg::box(QStringLiteral("Pronto. Selecione o Caixa correto e repita a Operação"), Msg::Ok, Msg::Information, Titulo());
    } else {
        Msg::box(QStringLiteral("Infelizmente não foram encontrados dados suficientes."), Msg::Ok, Msg::Information, Titulo());
    }
}

bool ExpTarvex::Envia_Dados_Tarvex(const QString &tabela)
{
    // Any other table name fails at once, before the hourglass or the status line is touched.
    if (tabela != Tabela_Envio())
        return false;
    Ampulheta ampulheta;
    // A run that ends without success leaves no "... Aguarde..." on the status line, as if it
    // still ran; the refusals worded on the status line stay.
    struct Saida {
        ExpTarvex *janela;
        bool sucesso = false;
        ~Saida()
        {
            if (!sucesso && janela->LblMensagem->text().endsWith(QStringLiteral("Aguarde...")))
                janela->LblMensagem->clear();
        }
    } saida{this};

    // A copy taken once, so the check, the transmission and the marking all work on the same
    // lines.
    const QVector<LinhaFechamento> linhas = m_linhas;
    // Confere_Envio gives no plan when the send must not go on. Transmite_Mes then carries the
    // lines, using this window as its panel for messages, progress, box choice and cancelling.
    const auto plano = Confere_Envio(*this, m_periodo, Textos_Das_Linhas(linhas));
    if (!plano || !Transmite_Mes(*this, *plano, linhas))
        return false;

    // The month is marked only after the central system holds all of it, and only when the
    // cash book still holds what was sent.
    bool marcado = false;
    // Two failures are kept apart: the marking itself failing (Tenta false) and the cash book no
    // longer matching what was sent (marcado false). Both clear the status line and return false.
    if (!Tenta([&] { marcado = Marca_Mes_Enviado(m_periodo, linhas); })) {
        Mensag(QString());
        Msg::box(QStringLiteral("Os dados foram enviados ao Tarvex, mas o mês não foi marcado como transmitido.\r\n"
                                "Repita a exportação para marcá-lo."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return false;
    }
    if (!marcado) {
        Mensag(QString());
        Msg::box(QStringLiteral("O Livro Caixa do mês foi alterado durante o envio ao Tarvex.\r\n"
                                "O mês não foi marcado como transmitido.\r\n"
                                "Clique em 'Validar' e repita a exportação."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return false;
    }
    // Reached only once the month is marked; saida.sucesso then keeps the success message from
    // being cleared.
    LblAndam->setText(QStringLiteral("100%"));
    LblProgresso->setText(QString(73, QLatin1Char('=')));
    Mensag(QStringLiteral("Dados Enviados ao Tarvex com Sucesso."));
    saida.sucesso = true;
    return true;
}

void ExpTarvex::mensagem(const QString &texto)
{
    // The PainelEnvio overrides below forward to the window's own helpers, so messages, progress
    // and cancelling behave alike for validation and send.
    Mensag(texto);
}

void ExpTarvex::limpaMensagem()
{
    LblMensagem->clear();
}

std::optional<qint64> ExpTarvex::caixaEscolhido()
{
    // With nothing picked, this returns nullopt and the picker stays visible; a pick hides it and
    // returns the Codigo stored by Carrega_Caixas.
    if (CboCaixa->currentIndex() < 0)
        return std::nullopt;
    LblCaixa->hide();
    CboCaixa->hide();
    return CboCaixa->currentData().toLongLong();
}

void ExpTarvex::carregaCaixas(const QString &codigo)
{
    Carrega_Caixas(codigo);
}

void ExpTarvex::linhaAtual(int i)
{
    LstLivroCx->setCurrentRow(i);
}

void ExpTarvex::progresso(int i, int n)
{
    Progresso(i, n);
    // Unlike Progresso called directly, calls from the send also handle events, so a click on
    // Cancelar is seen between rows.
    QCoreApplication::processEvents();
}

bool ExpTarvex::cancelado() const
{
    return Cancelado();
}

void Registra_ExpTarvex()
{
    // Registered under the same name the window gives Janela, with a factory that builds a fresh
    // window on each call.
    Registra_Fabrica(QStringLiteral("ExpTarvex"), [] { return new ExpTarvex; });
}
