#include "ExpTarvex.h"
#include "Kit.h"

#include "Central.h"
#include "Clock.h"
#include "DialogService.h"
#include "Exportacao.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "Transmissao.h"
#include "VbText.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {


const QString kTabela = QStringLiteral("tbllanc");

// Runs one step of a run: an error goes to the common dialog (Yes runs the step again);
// the object-not-set condition (no central connection) ends the run without a message.
bool passo(const std::function<void()> &f)
{
    for (;;) {
        try {
            f();
            return true;
        } catch (const OrvError &e) {
            if (e.number() == 91 || !Trata_Erro(e))
                return false;
        }
    }
}

RecordSet consultaCentral(const QString &sql, const QVariantList &binds)
{
    auto rs = Abre_Consulta_Central(sql, binds);
    if (!rs)
        throw OrvError(91, QStringLiteral("No central connection."));
    return *rs;
}


} // namespace

ExpTarvex::ExpTarvex() : Janela(QStringLiteral("ExpTarvex"))
{
    setWindowTitle(QStringLiteral("Exporta Dados à base do Tarvex"));
    setFixedSize(Kit::px(13200), Kit::px(9300));
    Kit::Cores_Painel(this);
    // The window's style sheet would paint the combo boxes over their palette: they are
    // black boxes here too.
    setStyleSheet(QStringLiteral("QListWidget { color: white; background: black; }"
                                 "QLineEdit { background: black; color: white; }"
                                 "QComboBox, QComboBox QLineEdit { background: black; color: white; }"));

    Kit::Rotulo(this, QString(), QStringLiteral("Mês de Referência"), 240, 120, 2400, 285);
    CboMesAno = new QComboBox(this);
    CboMesAno->setObjectName(QStringLiteral("CboMesAno"));
    CboMesAno->setEditable(true);
    CboMesAno->lineEdit()->setReadOnly(true);
    Kit::geo(CboMesAno, 240, 420, 3000, 400);

    LblMensagem = Kit::Rotulo(this, QString(), QString(), 3500, 480, 9400, 285);
    LblMensagem->setObjectName(QStringLiteral("LblMensagem"));
    LblMensagem->setAlignment(Qt::AlignCenter);

    LblCaixa = Kit::Rotulo(this, QString(), QStringLiteral("Selecione o Caixa correto"), 240, 900, 3000, 285);
    LblCaixa->setObjectName(QStringLiteral("LblCaixa"));
    CboCaixa = new QComboBox(this);
    CboCaixa->setObjectName(QStringLiteral("CboCaixa"));
    Kit::CaixaPreta(CboMesAno);
    Kit::ListaLegivel(CboCaixa);
    Kit::geo(CboCaixa, 3300, 880, 5000, 380);
    LblCaixa->hide();
    CboCaixa->hide();

    // the headings over the columns of the entry lines
    const QString titulos = Alinha_Texto(QStringLiteral("T Dia Descrição dos Históricos"), 54, QStringLiteral("E"))
        + Alinha_Texto(QStringLiteral("Entradas R$"), 11, QStringLiteral("D")) + QLatin1Char(' ')
        + Alinha_Texto(QStringLiteral("Saídas R$"), 10, QStringLiteral("D"));
    auto cabecalho = Kit::Rotulo(this, QString(), titulos, 240 + 45, 1300, 12700, 285);
    cabecalho->setFont(QFont(QStringLiteral("Courier New"), 9));
    LstLivroCx = new QListWidget(this);
    LstLivroCx->setObjectName(QStringLiteral("LstLivroCx"));
    LstLivroCx->setFont(QFont(QStringLiteral("Courier New"), 9));
    Kit::geo(LstLivroCx, 240, 1600, 12700, 3300);
    LblRegs = Kit::Rotulo(this, QString(), QString(), 240, 4950, 3000, 285);
    LblRegs->setObjectName(QStringLiteral("LblRegs"));

    auto total = [&](const QString &nome, const QString &texto, int x, const QString &cor) {
        Kit::Rotulo(this, QString(), texto, x, 4950, 1800, 285);
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignCenter);
        e->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(cor));
        Kit::geo(e, x, 5250, 2200, 380);
        return e;
    };
    TxtEntradas = total(QStringLiteral("TxtEntradas"), QStringLiteral("Entradas R$"), 5800, QStringLiteral("white"));
    TxtSaidas = total(QStringLiteral("TxtSaidas"), QStringLiteral("Saídas R$"), 8200, QStringLiteral("white"));
    TxtSaldo = total(QStringLiteral("TxtSaldo"), QStringLiteral("Saldo R$"), 10600, QStringLiteral("yellow"));

    Kit::Rotulo(this, QString(), QStringLiteral("Dados Validados como Irregulares"), 240, 5750, 6000, 285);
    LstIrregulares = new QListWidget(this);
    LstIrregulares->setObjectName(QStringLiteral("LstIrregulares"));
    LstIrregulares->setFont(QFont(QStringLiteral("Courier New"), 9));
    Kit::geo(LstIrregulares, 240, 6050, 12700, 1500);

    Kit::Rotulo(this, QString(), QStringLiteral("Andamento do Processo"), 240, 7650, 3000, 285);
    LblProgresso = Kit::Rotulo(this, QString(), QString(), 240, 7950, 9000, 285);
    LblProgresso->setObjectName(QStringLiteral("LblProgresso"));
    LblProgresso->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9, QFont::Bold));
    LblAndam = Kit::Rotulo(this, QString(), QStringLiteral("0%"), 9300, 7950, 900, 285);
    LblAndam->setObjectName(QStringLiteral("LblAndam"));
    LblRegAnd = Kit::Rotulo(this, QString(), QString(), 10300, 7950, 2700, 285);
    LblRegAnd->setObjectName(QStringLiteral("LblRegAnd"));

    auto botao = [&](const QString &nome, const QString &texto, const QString &dica, int x) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        b->setToolTip(dica);
        Kit::geo(b, x, 8400, 1700, 480);
        return b;
    };
    CmdValida = botao(QStringLiteral("CmdValida"), QStringLiteral("&Validar"), QStringLiteral("Valida dados para exportação"), 240);
    CmdExcel = botao(QStringLiteral("CmdExcel"), QStringLiteral("&Exportar"), QStringLiteral("Exporta dados à base do Tarvex"), 2100);
    CmdCancela = botao(QStringLiteral("CmdCancela"), QStringLiteral("&Cancelar"), QStringLiteral("Cancela a rotina atual"), 3960);
    connect(CmdValida, &QPushButton::clicked, this, &ExpTarvex::CmdValida_Click);
    connect(CmdExcel, &QPushButton::clicked, this, &ExpTarvex::CmdExcel_Click);
    auto *orv = Kit::Rotulo(this, QString(), QStringLiteral("Orvalen Zuvururu"), 9000, 8700, 3900, 285);
    orv->setObjectName(QStringLiteral("LblOrv"));
    orv->setAlignment(Qt::AlignRight);

    Timer.setInterval(300);
    connect(&Timer, &QTimer::timeout, this, &ExpTarvex::Timer_Timer);
    Timer.start();
}

void ExpTarvex::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    Mensag(QString());
    Tenta([&] { Mostra_Periodo(CboMesAno); });
    Carrega_Lancamentos();
    Validado = false;
}

QStringList ExpTarvex::Le_Lancamentos()
{
    QStringList linhas;
    for (const char *tipo : {"O", "D", "S"}) {
        const RecordSet rs = Abre_Proc(QStringLiteral("ProcImpLivroCaixa"),
                                       {Param(1), Param(10), Param(9), QString::fromLatin1(tipo)});
        RecordSet r = rs;
        for (r.moveFirst(); !r.eof(); r.moveNext())
            linhas << Linha_Registro(r.text(QStringLiteral("Tipo")), int(r.integer(QStringLiteral("Dia"))),
                                     r.text(QStringLiteral("Historico")), r.money(QStringLiteral("Valor")));
    }
    return linhas;
}

void ExpTarvex::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    QStringList linhas;
    if (!Tenta([&] { linhas = Le_Lancamentos(); }))
        return;
    LstLivroCx->clear();
    LstLivroCx->addItems(linhas);
    Calcula_Saldo();
    Conta_Regs();
}

void ExpTarvex::Calcula_Saldo()
{
    Money entradas, saidas;
    for (int i = 0; i < LstLivroCx->count(); ++i) {
        const LinhaLida l = Le_Linha(LstLivroCx->item(i)->text());
        if (l.tipo == QStringLiteral("S"))
            saidas += l.valorSaida();
        else
            entradas += l.valorEntrada();
    }
    TxtEntradas->setText(entradas.format());
    TxtSaidas->setText(saidas.format());
    TxtSaldo->setText((entradas - saidas).format());
    TxtSaldo->setStyleSheet(QStringLiteral("background: black; color: yellow;"));
}

void ExpTarvex::Conta_Regs()
{
    LblRegs->setText(Kit::Texto_Registros(LstLivroCx->count()));
}

void ExpTarvex::Timer_Timer()
{
    const auto saldo = Money::parse(TxtSaldo->text());
    if (TxtSaldo->text().isEmpty() || !saldo || saldo->cents() >= 0)
        return;
    const bool amarelo = TxtSaldo->styleSheet().contains(QStringLiteral("yellow"));
    TxtSaldo->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(amarelo ? QStringLiteral("black")
                                                                                         : QStringLiteral("yellow")));
}

void ExpTarvex::Mensag(const QString &texto)
{
    LblMensagem->setText(texto);
    QCoreApplication::processEvents();
}

void ExpTarvex::Progresso(qint64 i, qint64 n)
{
    const double f = n <= 1 ? 1.0 : double(i) / double(n - 1);
    LblProgresso->setText(QString(Kit::Marcas(f), QLatin1Char('=')));
    LblRegAnd->setText(Contador_Registros(i + 1, n));
    if (f < 1)
        LblAndam->setText(Kit::Percentual(f));
}

bool ExpTarvex::Cancelado() const
{
    const QWidget *f = focusWidget();
    return f && f->objectName() == QStringLiteral("CmdCancela");
}

void ExpTarvex::emExecucao(bool sim)
{
    // A disabled button hands the focus to the next control, which may be the cancel button:
    // park it on the list first, so that only a real click on "Cancelar" stops the run.
    if (sim)
        LstLivroCx->setFocus();
    CmdValida->setEnabled(!sim);
    CmdExcel->setEnabled(!sim);
    setOcupada(sim);
}

void ExpTarvex::CmdValida_Click()
{
    emExecucao(true);
    Valida_Lancamentos();
    emExecucao(false);
}

void ExpTarvex::Valida_Lancamentos()
{
    Ampulheta ampulheta;
    Mensag(QStringLiteral("Validando Dados. Aguarde..."));
    Validado = true;
    LstIrregulares->clear();
    const bool ok = Tenta([&] {
        // the month as the local database holds it now
        const QStringList linhas = Le_Lancamentos();
        if (linhas != m_validadas || LstLivroCx->count() != linhas.size()) {
            LstLivroCx->clear();
            LstLivroCx->addItems(linhas);
            Calcula_Saldo();
            Conta_Regs();
        }
    });
    if (!ok) {
        Validado = false;
        Mensag(QString());
        return;
    }
    const int N = LstLivroCx->count();
    if (N == 0)
        LstIrregulares->addItem(QStringLiteral("Não há dados para validar"));
    const auto saldo = Money::parse(TxtSaldo->text());
    if (TxtSaldo->text().isEmpty() || !saldo || saldo->cents() < 0)
        LstIrregulares->addItem(QStringLiteral("Saldo em R$ Inválido"));
    const int ultimo = Ultimo_Dia(int(Vb::roundEven(Val(Param(9)))), int(Vb::roundEven(Val(Param(10)))));
    LblAndam->setText(QStringLiteral("0%"));
    LblProgresso->clear();
    for (int i = 0; i < N; ++i) {
        LstLivroCx->setCurrentRow(i);
        LstLivroCx->scrollToItem(LstLivroCx->item(i));
        bool bloqueia = false;
        LstIrregulares->addItems(Irregularidades(LstLivroCx->item(i)->text(), ultimo, &bloqueia));
        if (bloqueia)
            Validado = false;
        Progresso(i, N);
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
    LblProgresso->setText(QString(73, QLatin1Char('=')));
    Msg::box(QStringLiteral("Verificação de Dados Concluida"), Msg::Ok, Msg::Information, Titulo());
    LblAndam->setText(QStringLiteral("0%"));
    LblProgresso->clear();
    LblRegAnd->setText(QStringLiteral("0 Registro(s)"));
    QStringList validadas;
    for (int i = 0; i < N; ++i)
        validadas << LstLivroCx->item(i)->text();
    m_validadas = validadas;
    Mensag(QString());
}

void ExpTarvex::CmdExcel_Click()
{
    if (Validado) {
        // a month changed since its validation must be validated again
        QStringList atuais;
        if (!Tenta([&] { atuais = Le_Lancamentos(); }) || atuais != m_validadas)
            Validado = false;
    }
    if (!Validado) {
        Msg::box(QStringLiteral("A Validação dos Dados não foi concluida.\r\nClique em 'Validar' e Corrija Dados Irregulares."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    emExecucao(true);
    const bool ok = Envia_Dados_Tarvex(kTabela);
    emExecucao(false);
    if (ok)
        Msg::box(QStringLiteral("Operação Concluida"), Msg::Ok, Msg::Information, Titulo());
    else
        Msg::box(QStringLiteral("Operação ainda Não Concluida"), Msg::Ok, Msg::Exclamation, Titulo());
}

QString ExpTarvex::Busca_Setor(const QString &codigo)
{
    const RecordSet rs = consultaCentral(QStringLiteral("Select setor FROM tblcongregacoes WHERE codigo = ?"),
                                         {qint64(Val(codigo))});
    if (rs.eof())
        return QStringLiteral("0");
    return rs.text(QStringLiteral("setor"));
}

QString ExpTarvex::Busca_Caixa_Interno(const QString &codigo)
{
    const RecordSet rs = consultaCentral(
        QStringLiteral("SELECT Codigo From tblcaixas WHERE congregacao IN (SELECT codigo From tblcongregacoes "
                       "WHERE setor = (SELECT setor FROM tblcongregacoes WHERE codigo = ?)) AND descricao LIKE '%INT'"),
        {qint64(Val(codigo))});
    if (rs.eof())
        return QStringLiteral("0");
    return rs.text(QStringLiteral("Codigo"));
}

void ExpTarvex::Carrega_Caixas(const QString &codigo)
{
    const RecordSet rs = consultaCentral(
        QStringLiteral("SELECT Codigo, Descricao From tblcaixas WHERE congregacao IN (SELECT codigo From tblcongregacoes "
                       "WHERE setor = (SELECT setor FROM tblcongregacoes WHERE codigo = ?))"),
        {qint64(Val(codigo))});
    RecordSet r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext())
        CboCaixa->addItem(r.text(QStringLiteral("Descricao")), r.value(QStringLiteral("Codigo")).toLongLong());
    CboCaixa->setCurrentIndex(-1);
    if (CboCaixa->count() > 0) {
        LblCaixa->show();
        CboCaixa->show();
        Msg::box(QStringLiteral("Pronto. Selecione o Caixa correto e repita a Operação"), Msg::Ok, Msg::Information, Titulo());
    } else {
        Msg::box(QStringLiteral("Infelizmente não foram encontrados dados suficientes."), Msg::Ok, Msg::Information, Titulo());
    }
}

QString ExpTarvex::Caixa_Fechado(int mes, int ano, qint64 caixa)
{
    const RecordSet rs = consultaCentral(
        QStringLiteral("SELECT fechado FROM tblresumomes Where mes = ? AND ano = ? AND codigocentral = ?"), {mes, ano, caixa});
    return rs.eof() ? QString() : rs.text(QStringLiteral("fechado"));
}

bool ExpTarvex::Envia_Dados_Tarvex(const QString &tabela)
{
    if (tabela != kTabela)
        return false;
    Ampulheta ampulheta;
    // Common exit: the central connection closes (an open transaction is rolled back), and a run
    // that ends without success leaves no "... Aguarde..." on the status line, as if it still
    // ran; the refusals worded on the status line stay.
    struct Saida {
        ExpTarvex *janela;
        bool sucesso = false;
        ~Saida()
        {
            Fecha_Banco_Central();
            if (!sucesso && janela->LblMensagem->text().endsWith(QStringLiteral("Aguarde...")))
                janela->LblMensagem->clear();
        }
    } saida{this};

    if (!Testa_Conexao(Param(11), QStringLiteral("S")))
        return false;
    Mensag(QStringLiteral("Validando Sistema com Versão 1.0.") + QString::number(Revisao()) + QStringLiteral(". Aguarde..."));
    const QString publicada = Versao_Sistema();
    if (publicada != Versao_Programa()) {
        Mensag(QStringLiteral("Baixe a nova Versão ") + publicada + QStringLiteral(" pela tela 'Sobre o Sistema'"));
        return false;
    }

    const QString codigo = QString::number(qint64(Val(Param(1))));
    Mensag(QStringLiteral("Validando Igreja / Setor. Aguarde..."));
    QString setor;
    if (!passo([&] { setor = Busca_Setor(codigo); }))
        return false;
    if (setor == QStringLiteral("0") || setor.trimmed().isEmpty()) {
        Mensag(QStringLiteral("Setor Inválido. Verifique."));
        return false;
    }

    qint64 caixa = 0;
    if (CboCaixa->currentIndex() >= 0) {
        caixa = CboCaixa->currentData().toLongLong();
        LblCaixa->hide();
        CboCaixa->hide();
    } else {
        Mensag(QStringLiteral("Validando Caixa. Aguarde..."));
        QString interno;
        if (!passo([&] { interno = Busca_Caixa_Interno(codigo); }))
            return false;
        if (interno == QStringLiteral("0") || interno.trimmed().isEmpty()) {
            if (Msg::box(QStringLiteral("Seu caixa interno não foi encontrado no sistema.\r\nDeseja selecionar o caixa manualmente?"),
                         Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo)
                == Msg::AnsYes) {
                Mensag(QStringLiteral("Carregando possiveis Caixas. Aguarde..."));
                passo([&] { Carrega_Caixas(codigo); });
            } else {
                Mensag(QStringLiteral("Infelizmente seus dados não foram enviados ao Tarvex."));
            }
            return false;
        }
        caixa = interno.toLongLong();
    }

    const int mes = int(Val(Param(9)));
    const int ano = int(Val(Param(10)));
    Mensag(QStringLiteral("Verificando se o caixa está aberto. Aguarde..."));
    QString fechado;
    if (!passo([&] { fechado = Caixa_Fechado(mes, ano, caixa); }))
        return false;
    if (fechado == QStringLiteral("1")) {
        Msg::box(QStringLiteral("O seu caixa de Nº ") + QString::number(caixa)
                     + QStringLiteral(" está fechado.\r\nNão é possível transmitir o fechamento.\r\nFale com o pessoal da Controladoria."),
                 Msg::Ok, Msg::Information, Titulo());
        return false;
    }

    const QString filtro = QStringLiteral(" Where congregacao = ? And mes = ? And ano = ? And protocolo = 'QXL'");
    const QVariantList valoresFiltro = {qint64(Val(codigo)), mes, ano};
    Mensag(QStringLiteral("Verificando dados lançados para a congregação. Aguarde..."));
    bool anteriores = false;
    if (!passo([&] {
            anteriores = !consultaCentral(QStringLiteral("Select congregacao From ") + kTabela + filtro + QStringLiteral(" LIMIT 1"),
                                          valoresFiltro)
                              .isEmpty();
        }))
        return false;

    QStringList linhas;
    for (int i = 0; i < LstLivroCx->count(); ++i)
        linhas << LstLivroCx->item(i)->text();
    const int n = int(linhas.size());

    // The expense accounts of the month, looked up at once: an account the central system does
    // not hold is booked to 4710; one without its number refuses the send here, before anything
    // (the central rows, the month's mark) has changed.
    QHash<QString, qint64> contas;
    {
        QStringList chaves;
        for (const QString &linha : linhas)
            if (linha.startsWith(QLatin1Char('S')))
                if (const QString c = Chave_Conta(linha); !c.isEmpty() && !chaves.contains(c))
                    chaves << c;
        QString semNumero;
        if (!chaves.isEmpty()
            && !passo([&] {
                   QStringList marcas;
                   QVariantList valores;
                   for (const QString &c : chaves) {
                       marcas << QStringLiteral("?");
                       valores << qint64(Val(c));
                   }
                   RecordSet rs = consultaCentral(QStringLiteral("Select codseq, reduzido FROM tblcontas WHERE codseq IN (")
                                                      + marcas.join(QLatin1Char(',')) + QStringLiteral(")"),
                                                  valores);
                   contas.clear();
                   semNumero.clear();
                   for (const QString &c : chaves)
                       contas.insert(c, 4710);
                   for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                       const QString chave = Vb::numberText(double(rs.integer(QStringLiteral("codseq"))));
                       bool ok = false;
                       const qint64 numero = rs.text(QStringLiteral("reduzido")).trimmed().toLongLong(&ok);
                       if (!ok && semNumero.isEmpty())
                           semNumero = chave;
                       contas.insert(chave, numero);
                   }
               }))
            return false;
        if (!semNumero.isEmpty()) {
            Mensag(QString());
            Msg::box(QStringLiteral("A conta ") + semNumero
                         + QStringLiteral(" não tem número reduzido no Tarvex.\r\nNenhum dado foi enviado. "
                                          "Fale com o pessoal da Controladoria."),
                     Msg::Ok, Msg::Exclamation, Titulo());
            return false;
        }
    }

    bool sobrepor = false;
    if (anteriores) {
        if (Msg::box(QStringLiteral("Existem Dados Anteriores da Congregação. Deseja sobrepor?"), Msg::YesNo, Msg::Question,
                     Titulo(), Msg::AnsNo)
            != Msg::AnsYes) {
            LblMensagem->clear();
            return false;
        }
        sobrepor = true;
    }

    ContextoEnvio ctx;
    ctx.setor = setor.trimmed().toLongLong();
    ctx.congregacao = qint64(Val(Param(1)));
    ctx.mes = mes;
    ctx.ano = ano;
    ctx.caixa = caixa;
    auto sql = [&](bool dizimo) {
        const QStringList cols = Colunas_Tbllanc(dizimo);
        QStringList marcas;
        for (int i = 0; i < cols.size(); ++i)
            marcas << QStringLiteral("?");
        return QStringLiteral("Insert into ") + kTabela + QStringLiteral(" (") + cols.join(QLatin1Char(','))
            + QStringLiteral(") values (") + marcas.join(QLatin1Char(',')) + QStringLiteral(")");
    };
    const QString insereDizimo = sql(true);
    const QString insereOutro = sql(false);

    // The month is replaced in one transaction on one connection: all of it or nothing. The
    // deletion of the earlier rows belongs to that transaction, so the connection opens first.
    // Any failure rolls it back and goes to the common dialog; "Sim" opens a new connection and
    // runs the month's transaction again from its beginning (a connection lost midway is never
    // used again).
    enum class Fim { Enviado, Cancelado, SemConexao };
    auto transacao = [&]() -> Fim {
        Fecha_Banco_Central();
        Mensag(QStringLiteral("Abrindo Base de Dados Tarvex. Aguarde..."));
        if (!Abre_Banco_Central(false) || !DbCentral)
            return Fim::SemConexao;
        DbCentral->begin();
        Pausa(50);
        if (sobrepor) {
            Mensag(QStringLiteral("Deletando Dados Anteriores. Aguarde..."));
            DbCentral->execute(QStringLiteral("Delete From ") + kTabela + filtro, valoresFiltro);
        }
        Mensag(QStringLiteral("Eliminando Dados de Transmissão. Aguarde..."));
        Elimina_Transmissao();
        Pausa(50);
        for (int i = 0; i < n; ++i) {
            LstLivroCx->setCurrentRow(i);
            const QString &linha = linhas[i];
            const QString tipo = linha.left(1);
            if (tipo == QStringLiteral("D") || tipo == QStringLiteral("O") || tipo == QStringLiteral("S")) {
                Mensag(tipo == QStringLiteral("D")   ? QStringLiteral("Enviando Dízimos para o Tarvex. Aguarde...")
                       : tipo == QStringLiteral("O") ? QStringLiteral("Enviando Ofertas para o Tarvex. Aguarde...")
                                                     : QStringLiteral("Enviando Saídas para o Tarvex. Aguarde..."));
                qint64 conta = 4710;
                if (tipo == QStringLiteral("S"))
                    conta = contas.value(Chave_Conta(linha), 4710);
                const QVariantList valores = Valores_Tbllanc(linha, i + 1, ctx, conta, Clock::now());
                if (DbCentral->executePrepared(tipo == QStringLiteral("D") ? insereDizimo : insereOutro, valores) != 1)
                    throw OrvError(3146, QStringLiteral("ODBC--call failed: the row was not written."));
            }
            Progresso(i, n);
            QCoreApplication::processEvents();
            if (Cancelado()) {
                Msg::box(QStringLiteral("Operação Cancelada pelo Usuário"), Msg::Ok, Msg::Information, Titulo());
                return Fim::Cancelado;
            }
        }
        DbCentral->commit();
        return Fim::Enviado;
    };
    for (;;) {
        try {
            if (transacao() != Fim::Enviado)
                return false;
            break;
        } catch (const OrvError &e) {
            Fecha_Banco_Central(); // rolls the month back
            if (e.number() == 91 || !Trata_Erro(e))
                return false;
        }
    }
    Fecha_Banco_Central();

    // The month is marked only after the central system holds all of it.
    if (!Tenta([&] { Registra_Transmissao(); })) {
        Mensag(QString());
        Msg::box(QStringLiteral("Os dados foram enviados ao Tarvex, mas o mês não foi marcado como transmitido.\r\n"
                                "Repita a exportação para marcá-lo."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return false;
    }
    LblAndam->setText(QStringLiteral("100%"));
    LblProgresso->setText(QString(73, QLatin1Char('=')));
    Mensag(QStringLiteral("Dados Enviados ao Tarvex com Sucesso."));
    saida.sucesso = true;
    return true;
}

void Registra_ExpTarvex()
{
    Registra_Fabrica(QStringLiteral("ExpTarvex"), [] { return new ExpTarvex; });
}
