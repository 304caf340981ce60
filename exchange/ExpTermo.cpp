// The window of the sector's statement; the fill of the workbook is in Termo.cpp.
#include "ExpTermo.h"

#include "Caixa.h"
#include "Clock.h"
#include "DialogService.h"
#include "Fechamento.h"
#include "Funcoes.h"
#include "Kit.h"
#include "Lancamento.h"
#include "LocalDatabase.h"
#include "Settings.h"
#include "Termo.h"
#include "Workbook.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Builds the window that lists a month's entries and, for a sector, its congregations, then fills
// a statement workbook with them. Form_Load reads the month once into m_periodo and appends each
// read to the list and to m_linhas, recomputing the totals after each. Exportar checks the balance
// and raises the file frame over the list; its Exportar Dados needs a listed line starting with
// 'I' before it runs Preenche_Planilha. That method checks the file, opens the workbook and reads
// its codes, asks for the costs, reads the remittances and the other congregations' totals, writes
// this congregation's totals in one transaction, then fills, saves and opens the file.
const QString kCr = QStringLiteral("\r");

} // namespace

ExpTermo::ExpTermo() : Janela(QStringLiteral("ExpTermo"))
{
    Kit::Painel(this, QStringLiteral("Exportação para Termo de Constatação"), 13200, 8400);

    Kit::Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Mês de Referência"), 240, 120, 2600);
    CboMesAno = Kit::Combo(this, QStringLiteral("CboMesAno"), 240, 420, 3000, 400);

    const QString titulos = Alinha_Texto(QStringLiteral("  Dia Descrição dos Históricos"), 54, QStringLiteral("E"))
        + Alinha_Texto(QStringLiteral("Entradas R$"), 11, QStringLiteral("D")) + QLatin1Char(' ')
        + Alinha_Texto(QStringLiteral("Saídas R$"), 10, QStringLiteral("D"));
    QLabel *cab = Kit::Rotulo(this, QStringLiteral("Label2"), titulos, 285, 1000, 12600);
    cab->setFont(Fonte(QStringLiteral("Courier New"), 9));
    // The list uses the same monospaced font as the heading, so the padded columns line up.
    LstLivroCx = new QListWidget(this);
    LstLivroCx->setObjectName(QStringLiteral("LstLivroCx"));
    LstLivroCx->setFont(Fonte(QStringLiteral("Courier New"), 9));
    Kit::CaixaPreta(LstLivroCx);
    Kit::geo(LstLivroCx, 240, 1300, 12700, 5000);
    LblRegs = Kit::Rotulo(this, QStringLiteral("LblRegs"), QStringLiteral("0 Registros"), 240, 6380, 3000);

    auto total = [&](const QString &nome, const QString &texto, int l) {
        Kit::Rotulo(this, QStringLiteral("Lbl") + nome, texto, l, 6380, 2200);
        return Kit::CaixaLeitura(this, nome, l, 6680, 2200, 400);
    };
    TxtEntradas = total(QStringLiteral("TxtEntradas"), QStringLiteral("Entradas R$"), 5860);
    TxtSaidas = total(QStringLiteral("TxtSaidas"), QStringLiteral("Saídas R$"), 8260);
    TxtSaldo = total(QStringLiteral("TxtSaldo"), QStringLiteral("Saldo R$"), 10660);
    // Yellow is the resting colour of the balance box; Timer_Timer blinks it only while the
    // balance is negative.
    Kit::CaixaPreta(TxtSaldo, Kit::Amarelo);

    CmdExcel = Kit::Botao(this, QStringLiteral("CmdExcel"), QStringLiteral("Exportar"), 240, 7300, 1900, 480);
    LblOrv = Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 9000, 7600, 3900);
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A hidden box: Lanca_Valores_Regional leaves a newly taken totals code in it.
    TxtCodigo = Kit::Caixa(this, QStringLiteral("TxtCodigo"), 0, 0, 600, 300);
    TxtCodigo->hide();

    // The file frame stands over the list while it is shown.
    Fra_Igrejas = Kit::Moldura(this, QStringLiteral("Fra_Igrejas"),
                               QStringLiteral("Exportação de Dados para o Termo de Constatação  "), 240, 1000, 12700, 6200);
    Kit::Rotulo(Fra_Igrejas, QStringLiteral("Label3"), QStringLiteral("Pastas"), 240, 360, 3000);
    File_Termo = new Kit::SeletorArquivo(Fra_Igrejas, QStringLiteral("File_Termo"), 240, 660, 12200, 4000, {},
                                         QStringLiteral("Arquivo Excel do Termo de Constatação (XLS)"));
    Kit::Rotulo(Fra_Igrejas, QStringLiteral("Label5"), QStringLiteral("Nome / Local do Arquivo Selecionado"), 240, 4800, 5000);
    TxtArq = Kit::Caixa(Fra_Igrejas, QStringLiteral("TxtArq"), 240, 5100, 8200, 400);
    TxtArq->setReadOnly(true);
    Cmd_Transp = Kit::Botao(Fra_Igrejas, QStringLiteral("Cmd_Transp"), QStringLiteral("Exportar Dados"), 8700, 5060, 2000, 480);
    Cmd_Fechar = Kit::Botao(Fra_Igrejas, QStringLiteral("Cmd_Fechar"), QStringLiteral("Fechar"), 10860, 5060, 1580, 480);
    // Hidden until CmdExcel_Click raises it; Fechar only hides it again.
    Fra_Igrejas->hide();

    connect(CmdExcel, &QPushButton::clicked, this, &ExpTermo::CmdExcel_Click);
    connect(Cmd_Fechar, &QPushButton::clicked, Fra_Igrejas, &QWidget::hide);
    connect(Cmd_Transp, &QPushButton::clicked, this, &ExpTermo::Cmd_Transp_Click);
    // Both a folder change and a file choice write the path, in native separators, to TxtArq,
    // which arquivoDoTermo later reads back.
    connect(File_Termo->pastas(), &Kit::SeletorPasta::pastaMudou, TxtArq,
            [this](const QString &p) { TxtArq->setText(QDir::toNativeSeparators(p)); });
    connect(File_Termo, &Kit::SeletorArquivo::arquivoEscolhido, TxtArq,
            [this](const QString &p) { TxtArq->setText(QDir::toNativeSeparators(p)); });

    // Each tick passes the blink phase; Timer_Timer shows black when it is lit and yellow
    // otherwise.
    Timer = new Kit::Pisca(this, [this](bool aceso) { Timer_Timer(aceso); });
}

void ExpTermo::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    m_periodo = PeriodoJanela::Le();
    // Only when parameter 8 is not "C" can the export be started and the congregations be read.
    const bool setor = Param(8) != QStringLiteral("C");
    CmdExcel->setEnabled(setor);
    // A month read in part would be shown as the whole month, and its sums stored by the fill:
    // the first read that fails (answered Não) ends the opening, and the window closes.
    Mostra_Periodo(CboMesAno, m_periodo);
    // Reads run in the order "O", "D", "S", then the congregations; the first failure skips the
    // rest, and the window closes with what was already listed.
    if (!Carrega_Lancamentos(QStringLiteral("O"))
        || !Carrega_Lancamentos(QStringLiteral("D")) || !Carrega_Lancamentos(QStringLiteral("S"))
        || (setor && !Carrega_Igrejas())) {
        fecha();
        return;
    }
    // The file selector starts at the working directory and TxtArq is emptied, so a file has to be
    // picked before Exportar Dados finds one.
    File_Termo->definePasta(QDir::currentPath());
    TxtArq->clear();
}

bool ExpTermo::Carrega_Lancamentos(const QString &tipo)
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    if (!Tenta([&] { linhas = Le_Lancamentos(tipo, m_periodo); }))
        return false;
    // Appends without clearing, since this runs once per type; a failed read adds nothing and
    // returns false.
    for (const LinhaFechamento &l : linhas)
        LstLivroCx->addItem(l.texto);
    m_linhas += linhas;
    Calcula_Saldo();
    Conta_Regs();
    return true;
}

bool ExpTermo::Carrega_Igrejas()
{
    Ampulheta ampulheta;
    QVector<LinhaFechamento> linhas;
    if (!Tenta([&] { linhas = Le_Igrejas(m_periodo); }))
        return false;
    // Works like Carrega_Lancamentos, appending the sector's congregations after whatever is
    // already listed.
    for (const LinhaFechamento &l : linhas)
        LstLivroCx->addItem(l.texto);
    m_linhas += linhas;
    Calcula_Saldo();
    Conta_Regs();
    return true;
}

void ExpTermo::Calcula_Saldo()
{
    // Totals are taken over all of m_linhas, so each call after a load covers everything read so
    // far.
    const TotaisFechamento t = Calcula_Totais(m_linhas, Money(), Money());
    TxtEntradas->setText(t.entradas.format());
    TxtSaidas->setText(t.saidas.format());
    TxtSaldo->setText(t.saldo.format());
    Kit::CaixaPreta(TxtSaldo, Kit::Amarelo);
}

void ExpTermo::Conta_Regs()
{
    LblRegs->setText(Kit::Texto_Registros(LstLivroCx->count()));
}

void ExpTermo::Timer_Timer(bool aceso)
{
    const auto saldo = Money::parse(TxtSaldo->text());
    // Blinks only on a balance that parses and is below zero; an empty, unreadable, zero or
    // positive balance leaves the box alone.
    if (TxtSaldo->text().isEmpty() || !saldo || saldo->cents() >= 0)
        return;
    Kit::CaixaPreta(TxtSaldo, aceso ? QColor(Qt::black) : Kit::Amarelo);
}

void ExpTermo::CmdExcel_Click()
{
    const auto saldo = Money::parse(TxtSaldo->text());
    // Only a balance that parses below zero asks first. The question defaults to No, and any
    // answer but Yes stops; an empty or unreadable balance opens the frame without asking.
    if (saldo && saldo->cents() < 0
        && Msg::box(QStringLiteral("Saldo Irregular. Deseja Proseguir ?"), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo)
               != Msg::AnsYes)
        return;
    Fra_Igrejas->show();
    Fra_Igrejas->raise();
}

bool ExpTermo::Tem_Igreja() const
{
    // Stops at the first listed text that starts with 'I'; an empty list gives false.
    for (int i = 0; i < LstLivroCx->count(); ++i)
        if (LstLivroCx->item(i)->text().startsWith(QLatin1Char('I')))
            return true;
    return false;
}

void ExpTermo::Cmd_Transp_Click()
{
    if (!Tem_Igreja()) {
        Msg::box(QStringLiteral("Examine se foram lançados valores para 'Igrejas que compõe o Setor'"), Msg::Ok,
                 Msg::Information, Titulo());
        return;
    }
    Transp_Excel();
}

QStringList ExpTermo::mesDe(const QString &codigo) const
{
    // The parameter list for ProcPesqFechaTotIgrejas and ProcFechaTotIgrejas: this congregation's
    // code, the code asked about, the year and the month.
    return {m_periodo.codIg, codigo, m_periodo.ano, m_periodo.mes};
}

std::optional<TotaisIgreja> ExpTermo::Lanca_Valores_Regional()
{
    // The month's entries by their amounts as read.
    Money entradas, saidas;
    for (const LinhaFechamento &l : m_linhas) {
        // Types "O" and "D" add their entrada and "S" adds its saida, while any other type adds
        // nothing. For example, an "O" of 50 and a "D" of 20 give entries of 70.
        if (l.tipo == QLatin1String("O") || l.tipo == QLatin1String("D"))
            entradas += l.entrada;
        else if (l.tipo == QLatin1String("S"))
            saidas += l.saida;
    }
    const QString proprio = m_periodo.codIg;
    std::optional<TotaisIgreja> gravado;
    Na_Transacao([&](LocalDatabase &db) {
        // The congregation's own row is inserted only when the lookup finds none, with its code in
        // both code places and "3" as the fourth value.
        if (db.openSaved(QStringLiteral("ProcPesqIgreja2"), {proprio, proprio}).eof())
            db.executeSaved(QStringLiteral("ProcInsIgreja"), {proprio, proprio, m_periodo.congregacao, QStringLiteral("3")});
        // A missing totals row is inserted under a fresh code with four zero columns; an existing
        // one gets only the two sums through ProcUpdTotIgreja.
        if (db.openSaved(QStringLiteral("ProcPesqFechaTotIgrejas"), mesDe(proprio)).eof()) {
            const qint64 codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoTotIgreja"));
            TxtCodigo->setText(QString::number(codigo));
            db.executeSaved(QStringLiteral("ProcInsTotIgreja"),
                            {QString::number(codigo), proprio, proprio, m_periodo.ano, m_periodo.mes,
                             entradas.format(), saidas.format(), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("0"), QStringLiteral("0")});
        } else {
            db.executeSaved(QStringLiteral("ProcUpdTotIgreja"),
                            {proprio, proprio, m_periodo.ano, m_periodo.mes, entradas.format(), saidas.format()});
        }
        // the row as this transaction leaves it, for the congregation's own line of the sheet
        gravado.reset();
        // The result stays empty when the row cannot be read back after the writes.
        if (const RecordSet rs = db.openSaved(QStringLiteral("ProcFechaTotIgrejas"), mesDe(proprio)); !rs.eof())
            gravado = Le_Totais_Igreja(rs);
    });
    return gravado;
}

bool ExpTermo::Transp_Excel()
{
    try {
        // Only std::bad_alloc is caught here; any other exception passes on to the caller.
        return Preenche_Planilha();
    } catch (const std::bad_alloc &) {
        // the workbook is written through a temporary file: the file stays as it was
        Msg::box(QStringLiteral("Não há memória suficiente para abrir a planilha: ela é grande demais ou está danificada.")
                     + kCr + QStringLiteral("A pasta de trabalho não foi alterada."),
                 Msg::Ok, Msg::Critical, Titulo());
        return false;
    }
}

QString ExpTermo::arquivoDoTermo() const
{
    // The path comes back from TxtArq. An empty or non-file path is refused with a message and an
    // empty result, which Preenche_Planilha takes as a stop.
    const QString caminho = QDir::fromNativeSeparators(TxtArq->text());
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) {
        Msg::box(QStringLiteral("Arquivo não encontrado."), Msg::Ok, Msg::Information, Titulo());
        return QString();
    }
    // The format is checked before the workbook is opened.
    if (!Formato_Termo(caminho)) {
        Msg::box(QStringLiteral("O Termo de Constatação deve ser uma pasta de trabalho .xlsx (ou .xlsm).") + kCr
                     + QStringLiteral("Abra o arquivo na planilha, salve-o no formato .xlsx e selecione-o novamente.") + kCr
                     + QStringLiteral("Nada foi gravado."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return QString();
    }
    return caminho;
}

std::unique_ptr<Workbook> ExpTermo::abreTermo(const QString &caminho, int mes, QVector<CodigoTermo> &codigos) const
{
    // A file that is no workbook, one too large, one without the statement's sheets or with a
    // code that cannot be read, or one this user may not write, is refused at once.
    try {
        std::unique_ptr<Workbook> wb = Abre_Termo(caminho, mes);
        codigos = Codigos_Termo(*wb, mes);
        return wb;
    } catch (const WorkbookError &e) {
        Msg::box(e.text() + kCr + QStringLiteral("Nada foi gravado."), Msg::Ok, Msg::Exclamation, Titulo());
        return nullptr;
    }
}

bool ExpTermo::pedeCustos(DadosTermo &d) const
{
    // The first cost is stored as typed, without a numeric check.
    d.jornal = Msg::inputBox(QStringLiteral("Informe o Valor Pago do Jornal Tessim R$"),
                             QStringLiteral("Custo do Jornal Tessim"), QStringLiteral("0,00"));
    // The second cost is asked until it is numeric. For example, "abc" fails IsNumeric and goes to
    // Trata_Erro, and when that returns false the fill stops before anything is written.
    for (;;) {
        const QString sistema = Msg::inputBox(QStringLiteral("Informe o Valor Pago do Sistema Valcor R$"),
                                              QStringLiteral("Custo do Sistema Tarvex"), QStringLiteral("0,00"));
        if (IsNumeric(sistema)) {
            d.sistema = Valor_Num(sistema);
            return true;
        }
        if (!Trata_Erro(OrvError(13, sistema)))
            return false;
    }
}

bool ExpTermo::leSetor(const QVector<CodigoTermo> &codigos, DadosTermo &d, TotaisDoSetor &totais) const
{
    // This congregation's code is skipped below, because Lanca_Valores_Regional writes and reads
    // its totals.
    const qint64 proprio = m_periodo.numCodIg();
    return Tenta([&] {
        // Both outputs are cleared at the start of the body, so running it never adds to what an
        // earlier run left.
        d.remessas.clear();
        totais.clear();
        RecordSet rs = Abre_Proc(QStringLiteral("ProcPesqRemessa"), m_periodo.parametros());
        for (; !rs.eof(); rs.moveNext())
            d.remessas.append({int(rs.integer(QStringLiteral("Dia"))), rs.money(QStringLiteral("Valor"))});
        for (const CodigoTermo &c : codigos) {
            const qint64 codigo = qint64(c.codigo);
            // Codes of zero or less, this congregation's code and codes already read are skipped;
            // for example, a sheet listing 12, 12 and 0 reads 12 once.
            if (c.codigo <= 0 || codigo == proprio || totais.contains(codigo))
                continue;
            const RecordSet t = Abre_Proc(QStringLiteral("ProcFechaTotIgrejas"), mesDe(QString::number(codigo)));
            // A code with no totals row is stored as nullopt, marking it as looked up and not
            // found.
            totais.insert(codigo, t.eof() ? std::nullopt : std::optional<TotaisIgreja>(Le_Totais_Igreja(t)));
        }
    });
}

bool ExpTermo::salvaTermo(Workbook &wb) const
{
    // Saving is retried while the user answers Yes, which is the default; any other answer returns
    // false without a save.
    for (;;) {
        try {
            wb.save();
            return true;
        } catch (const WorkbookError &e) {
            if (Msg::box(e.text() + kCr + QStringLiteral("Continua Tentando ?"), Msg::YesNo, Msg::Critical, Titulo(),
                         Msg::AnsYes)
                != Msg::AnsYes)
                return false;
        }
    }
}

void ExpTermo::concluiTermo(const QString &caminho, int deixadas) const
{
    // deixadas counts the month's remittances that did not fit in the kLinhasRemessa rows of the
    // sheet's remittance table.
    if (deixadas > 0)
        Msg::box(QStringLiteral("O quadro de remessas do Termo tem %1 linhas: %2 remessa(s) do mês não foram lançadas na planilha.")
                     .arg(kLinhasRemessa)
                     .arg(deixadas),
                 Msg::Ok, Msg::Exclamation, Titulo());
    // Where no spreadsheet program opens it, the status line still says where it is.
    Abre_Planilha(caminho);
    Mensagem_Principal(QStringLiteral("Termo de Constatação gravado no arquivo ") + QDir::toNativeSeparators(caminho));
    Msg::box(QStringLiteral("Rotina concluida com sucesso"), Msg::Ok, Msg::Information, QStringLiteral("Atenção"));
}

bool ExpTermo::Preenche_Planilha()
{
    // A call while the window reports itself busy returns false at once, before any dialog.
    if (ocupada())
        return false;
    Ampulheta ampulheta;
    const QString caminho = arquivoDoTermo();
    if (caminho.isEmpty())
        return false;

    DadosTermo d;
    // The month and year are read as numbers from m_periodo, and the month is passed to the
    // workbook's opening and code reading.
    d.mes = int(Val(m_periodo.mes));
    d.ano = int(Val(m_periodo.ano));

    // The workbook is read before the costs are asked and anything is written: a workbook
    // refused leaves the local rows as they were.
    QVector<CodigoTermo> codigos;
    std::unique_ptr<Workbook> wb = abreTermo(caminho, d.mes, codigos);
    if (!wb || !pedeCustos(d))
        return false;

    // The run: its buttons wait, and so does the window's closing; the export button comes back
    // as the window opened it.
    const bool exporta = CmdExcel->isEnabled();
    CmdExcel->setEnabled(false);
    Cmd_Transp->setEnabled(false);
    const Ocupacao ocupacao(this, [this, exporta] {
        CmdExcel->setEnabled(exporta);
        Cmd_Transp->setEnabled(true);
    });

    // What the fill reads of the local database is read before anything is stored: a read given
    // up (answered Não) leaves the local rows and the workbook as they were, and says no more.
    TotaisDoSetor totais; // the sheet's other congregations
    if (!leSetor(codigos, d, totais))
        return false;

    // This congregation's own row among the sector's, which its line of the sheet then shows.
    std::optional<TotaisIgreja> doProprio;
    // The transaction's failure is reported by Tenta; returning here leaves the workbook
    // unwritten, because nothing has been filled yet.
    if (!Tenta([&] { doProprio = Lanca_Valores_Regional(); }))
        return false;

    const qint64 proprio = m_periodo.numCodIg();
    d.hoje = Clock::today();
    d.endereco = Settings::text(QStringLiteral("about/info_page"));
    // The fill asks for totals by code: this congregation gets the row just written, and any other
    // code gets its entry in totais, or nullopt when absent. The lambda refers to locals that live
    // until Preenche_Termo returns.
    d.totais = [&](qint64 codigo) { return codigo == proprio ? doProprio : totais.value(codigo); };
    int deixadas = 0;
    const bool preenchido = Tenta([&] {
        try {
            deixadas = Preenche_Termo(*wb, d);
        } catch (const WorkbookError &e) {
            // The WorkbookError is rethrown as an OrvError so that Tenta handles it like the other
            // failures, with its text in both text arguments.
            throw OrvError(75, e.text(), e.text());
        }
    });
    // A failed fill skips the save, and a save that is given up skips the closing messages.
    if (!preenchido || !salvaTermo(*wb))
        return false;
    // The workbook object is destroyed before concluiTermo opens the saved file.
    wb.reset();
    concluiTermo(caminho, deixadas);
    return true;
}

void Registra_ExpTermo()
{
    // Registered under the same name the window gives Janela, with a factory that builds a fresh
    // window on each call.
    Registra_Fabrica(QStringLiteral("ExpTermo"), [] { return new ExpTermo; });
}
