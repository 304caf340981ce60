#include "Avisos.h"
#include "Kit.h"

#include "Clock.h"
#include "Funcoes.h"

#include <QLabel>
#include <QListWidget>

Avisos::Avisos() : Janela(QStringLiteral("Avisos"))
{
    setWindowTitle(QStringLiteral("Aviso de Compromissos  Importantes"));
    setFixedSize(Kit::px(8400), Kit::px(4800));
    setStyleSheet(QStringLiteral("Avisos { background: #404040; } QLabel { color: yellow; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *titulo = new QLabel(QStringLiteral("Compromissos para hoje"), this);
    titulo->setFont(QFont(QStringLiteral("Tahoma"), 12, QFont::Bold));
    Kit::geo(titulo, 240, 120, 7900, 400);
    LstAvisos = new QListWidget(this);
    LstAvisos->setObjectName(QStringLiteral("LstAvisos"));
    LstAvisos->setFont(QFont(QStringLiteral("Courier New"), 12));
    LstAvisos->setSortingEnabled(true);
    Kit::geo(LstAvisos, 240, 600, 7900, 3600);
    auto *orv = new QLabel(QStringLiteral("Orvalen Zuvururu"), this);
    orv->setObjectName(QStringLiteral("LblOrv"));
    orv->setFont(QFont(QStringLiteral("Tahoma"), 7));
    orv->setAlignment(Qt::AlignRight);
    Kit::geo(orv, 240, 4300, 7900, 300);
}

void Avisos::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    Carrega_Lancamentos();
}

void Avisos::Carrega_Lancamentos()
{
    const QDate hoje = Clock::today();
    const QStringList params = {Param(1), QString::number(hoje.year()), QString::number(hoje.month()),
                                QString::number(hoje.day())};
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqAgendaHoje"), params); }))
        return;
    for (; !rs.eof(); rs.moveNext())
        LstAvisos->addItem(rs.text(QStringLiteral("Descricao")));
}
