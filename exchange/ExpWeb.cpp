// The page of the month's tithers for a TV set or a monitor: its lines, its file and its window.
#include "ExpWeb.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "Kit.h"
#include "SafeFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString Item_Dizimista(const QString &historico, bool comCargo)
{
    const QString nome = historico.left(std::max<qsizetype>(0, historico.size() - 3));
    if (comCargo)
        return historico.right(2) + QStringLiteral(". ") + nome;
    return nome;
}

namespace {

// Names come from the central system: what would be markup is written as text.
QString escapa(const QString &texto)
{
    QString s = texto;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

} // namespace

QStringList Linhas_Pagina(const QStringList &itens, const QString &mesAno)
{
    QStringList l;
    l << QStringLiteral("<html>") << QStringLiteral("<body style='color: white; background-color: black;'>")
      << QStringLiteral("<div>")
      << QStringLiteral("<center><h1><u>RELAÇÃO DE DIZIMISTAS EM ") + escapa(mesAno) + QStringLiteral("</u></h1></center>")
      << QStringLiteral("</div>") << QStringLiteral("<div>")
      << QStringLiteral("<marquee direction='up' scrollamount='2' width='100%' height='80%'>") << QStringLiteral("<h1>")
      << QStringLiteral("<ul type='square'>");
    for (const QString &item : itens)
        l << QStringLiteral("<li>") + escapa(item.trimmed()) + QStringLiteral("<br>");
    l << QStringLiteral("</ul>") << QStringLiteral("</h1>") << QStringLiteral("</marquee>") << QStringLiteral("</div>")
      << QStringLiteral("</ul>") << QStringLiteral("<div align='right'>")
      << QStringLiteral("<h3>Orvalen Zuvururu&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</h3>") << QStringLiteral("</div>")
      << QStringLiteral("</body>") << QStringLiteral("</html>");
    return l;
}

QString Nome_Pagina(const QString &codigo, const QString &mes, const QString &ano)
{
    return codigo + QLatin1Char('-') + QStringLiteral("%1").arg(int(Val(mes)), 2, 10, QLatin1Char('0')) + ano.trimmed()
        + QStringLiteral(".html");
}

QByteArray Texto_Pagina(const QStringList &linhas)
{
    QByteArray out;
    for (const QString &linha : linhas) {
        for (const char32_t c : linha.toUcs4()) {
            // Control characters (a name from the central system may carry one) never go raw
            // into the page.
            const bool controle = c < 0x20 || (c >= 0x7F && c <= 0x9F);
            if (c <= 0xFF && !controle)
                out += char(c);
            else
                out += "&#" + QByteArray::number(uint(c)) + ';';
        }
        out += "\r\n";
    }
    return out;
}

void Grava_Pagina(const QString &caminho, const QStringList &linhas)
{
    SafeFile::write(caminho, Texto_Pagina(linhas), SafeFile::Shared);
}

ExpWeb::ExpWeb() : Janela(QStringLiteral("ExpWeb"))
{
    Kit::Painel(this, QStringLiteral(" Exportação de Dados para TV / Monitor"), 9600, 7700);

    Kit::Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Mês de Referência"), 240, 120, 2600);
    CboMesAno = Kit::Combo(this, QStringLiteral("CboMesAno"), 240, 420, 3000, 400);
    ChkCargo = Kit::Marca(this, QStringLiteral("ChkCargo"), QStringLiteral("Mostra Cargo"), 3600, 450, 2200, 330);
    CmdGrava = Kit::Botao(this, QStringLiteral("CmdGrava"), QStringLiteral("Exportar"), 7440, 380, 1900, 480);
    CmdGrava->setToolTip(QStringLiteral("Gera ExpWeb em HTML"));

    Kit::Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Dizimistas do Mês"), 240, 1000, 3000);
    LstExpWeb = new Kit::ListaOrdenada(this, QStringLiteral("LstExpWeb"), 240, 1300, 9100, 5700);
    Kit::CaixaPreta(LstExpWeb);
    LblRegs = LstExpWeb->Contador(QStringLiteral("LblRegs"), 240, 7080, 3000);
    LblOrv = Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 5500, 7080, 3840);
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The folder frame stands over the list while it is shown.
    Fra_Igrejas = Kit::Moldura(this, QStringLiteral("Fra_Igrejas"), QStringLiteral("Selecione o local para geração do arquivo"),
                               240, 1000, 9100, 6000);
    Kit::Rotulo(Fra_Igrejas, QStringLiteral("Label3"), QStringLiteral("Pastas"), 240, 360, 3000);
    Dir_Termo = new Kit::SeletorPasta(Fra_Igrejas, QStringLiteral("Dir_Termo"), 240, 660, 8600, 3600);
    Kit::Rotulo(Fra_Igrejas, QStringLiteral("Label4"), QStringLiteral("Local Selecionado"), 240, 4350, 3000);
    TxtArq = Kit::Caixa(Fra_Igrejas, QStringLiteral("TxtArq"), 240, 4650, 6000, 600);
    TxtArq->setReadOnly(true);
    Cmd_Transp = Kit::Botao(Fra_Igrejas, QStringLiteral("Cmd_Transp"), QStringLiteral("OK"), 6480, 4650, 1100, 480);
    Cmd_Fechar = Kit::Botao(Fra_Igrejas, QStringLiteral("Cmd_Fechar"), QStringLiteral("Fechar"), 7740, 4650, 1100, 480);
    Fra_Igrejas->hide();

    connect(ChkCargo, &QCheckBox::clicked, this, [this] {
        // a list that could not be read again stays as it was, and so does its office codes' box
        if (!Carrega_Lancamentos())
            ChkCargo->setChecked(m_comCargo);
    });
    connect(CmdGrava, &QPushButton::clicked, this, [this] {
        Fra_Igrejas->show();
        Fra_Igrejas->raise();
    });
    connect(Cmd_Fechar, &QPushButton::clicked, Fra_Igrejas, &QWidget::hide);
    connect(Cmd_Transp, &QPushButton::clicked, this, [this] { Exporta_ExpWeb(); });
}

void ExpWeb::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    m_periodo = PeriodoJanela::Le();
    // A month that could not be read is never shown, nor written, as a month without tithers:
    // the window closes.
    Mostra_Periodo(CboMesAno, m_periodo);
    if (!Carrega_Lancamentos()) {
        fecha();
        return;
    }
    // The folder list starts at the program's current folder; TxtArq shows every folder chosen
    // in it from then on, the one it starts at too once it is clicked.
    Dir_Termo->definePasta(QDir::currentPath());
    connect(Dir_Termo, &Kit::SeletorPasta::pastaEscolhida, TxtArq,
            [this](const QString &p) { TxtArq->setText(QDir::toNativeSeparators(p)); });
}

bool ExpWeb::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    const bool comCargo = ChkCargo->isChecked();
    // the working month as the parameters give it now, read with its tithers
    const PeriodoJanela periodo = PeriodoJanela::Le();
    QVector<std::pair<QString, QVariant>> itens;
    if (!Tenta([&] {
            itens.clear();
            RecordSet rs = Abre_Proc(QStringLiteral("ProcDizimistas"), periodo.parametros());
            for (; !rs.eof(); rs.moveNext())
                itens.append({Item_Dizimista(rs.text(QStringLiteral("Historico")), comCargo), QVariant()});
        }))
        return false; // the list and its month stay as they were
    LstExpWeb->carrega(itens);
    m_comCargo = comCargo;
    if (periodo != m_periodo) {
        m_periodo = periodo;
        Mostra_Periodo(CboMesAno, m_periodo);
    }
    return true;
}

QString ExpWeb::Exporta_ExpWeb()
{
    Ampulheta ampulheta;
    if (LstExpWeb->count() == 0) {
        Msg::box(QStringLiteral("Não há dados para Salvar"), Msg::Ok, Msg::Information, Titulo());
        return QString();
    }
    const QString caminho = QDir(Dir_Termo->pasta()).filePath(Nome_Pagina(m_periodo.codIg, m_periodo.mes, m_periodo.ano));
    const QStringList linhas = Linhas_Pagina(LstExpWeb->linhas(), m_periodo.texto()); // the month read with the list, as the file's name
    if (!Tenta([&] { Grava_Pagina(caminho, linhas); }))
        return QString();
    Msg::box(QStringLiteral("Arquivo ") + QDir::toNativeSeparators(caminho) + QStringLiteral("\rGerado com Sucesso.\r")
                 + QStringLiteral("Execute-o com seu navegador padrão."),
             Msg::Ok, Msg::Information, Titulo());
    return caminho;
}

void Registra_ExpWeb()
{
    Registra_Fabrica(QStringLiteral("ExpWeb"), [] { return new ExpWeb; });
}
