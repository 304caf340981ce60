// The printer of this run and the printer choice window.
#include "Impressoras.h"
#include "Kit.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

QString Nome_Impressora_Pdf()
{
    return QStringLiteral("Arquivo PDF na pasta do programa");
}

QStringList Impressoras_Instaladas()
{
    QStringList nomes = QtPrinterBackend::installedPrinters();
    nomes << Nome_Impressora_Pdf();
    return nomes;
}

bool Define_Impressora(const QString &nome)
{
    // a printer that vanished since it was listed is said, as printing says it
    if (nome != Nome_Impressora_Pdf())
        QtPrinterBackend::checkPrinter(nome);
    // a printout that is printing keeps its document; the choice counts from the next one
    if (!Printer().inUse())
        Printer().killDoc();
    if (nome == Nome_Impressora_Pdf()) {
        Printer().setFactory([] { return std::unique_ptr<PrintBackend>(QtPrinterBackend::forProgramFolderPdf()); });
    } else {
        Printer().setFactory([nome] { return std::unique_ptr<PrintBackend>(QtPrinterBackend::forPrinter(nome)); });
    }
    return true;
}

Impressoras::Impressoras() : Janela(QStringLiteral("Impressoras"))
{
    setWindowTitle(QStringLiteral(" Impressoras"));
    setFixedSize(Kit::px(6600), Kit::px(2200));
    auto *rotulo = new QLabel(QStringLiteral("Selecione um Dispositivo para Impressão"), this);
    rotulo->setObjectName(QStringLiteral("Label11"));
    rotulo->setFont(QFont(QStringLiteral("Tahoma"), 10));
    Kit::geo(rotulo, 240, 180, 6000, 330);
    CboPrinters = Kit::Combo(this, QStringLiteral("CboPrinters"), 240, 600, 4900, 450);
    CboPrinters->setFont(QFont(QStringLiteral("Tahoma"), 12));
    // flat, as the box has always looked on the system's grey
    CboPrinters->setStyleSheet(QStringLiteral("QComboBox { color: white; background: black; }"));
    auto *ok = Kit::Botao(this, QStringLiteral("CmdOk"), QStringLiteral("&OK"), 5300, 560, 1060, 520);
    connect(ok, &QPushButton::clicked, this, &Impressoras::CmdOk_Click);
    auto *orv = new QLabel(QStringLiteral("Orvalen Zuvururu"), this);
    orv->setObjectName(QStringLiteral("LblOrv"));
    orv->setFont(QFont(QStringLiteral("Tahoma"), 7));
    orv->setAlignment(Qt::AlignRight);
    Kit::geo(orv, 240, 1700, 6120, 300);
}

void Impressoras::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    Carrega_Impressoras();
}

void Impressoras::Carrega_Impressoras()
{
    Ampulheta ampulheta;
    QStringList nomes;
    // a print system that does not answer is said; given up, the PDF file is still there
    if (!Tenta([&] { nomes = Impressoras_Instaladas(); }))
        nomes = QStringList{Nome_Impressora_Pdf()};
    CboPrinters->clear();
    if (nomes.isEmpty())
        CboPrinters->addItem(QStringLiteral("Não há impressoras disponíveis"));
    else
        CboPrinters->addItems(nomes);
    CboPrinters->setCurrentIndex(-1);
}

void Impressoras::CmdOk_Click()
{
    if (CboPrinters->currentIndex() < 0)
        return;
    Seta_Impressora(CboPrinters->currentText());
}

void Impressoras::Seta_Impressora(const QString &nome)
{
    Ampulheta ampulheta;
    bool escolhida = false;
    if (!Tenta([&] { escolhida = Define_Impressora(nome); }) || !escolhida)
        return;
    Msg::box(QStringLiteral("Impressora ") + nome + QStringLiteral(" Selecionada com sucesso"), Msg::Ok, Msg::Information,
             Titulo());
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
