// The window of today's notices.
#include "Avisos.h"
#include "Kit.h"

#include "Clock.h"
#include "Funcoes.h"

#include <QLabel>
#include <QListWidget>

// The window is registered under the name "Avisos" and has no record editing of its own.
Avisos::Avisos() : Janela(QStringLiteral("Avisos"))
{
    setWindowTitle(QStringLiteral("Aviso de Compromissos  Importantes"));
    // A fixed size, so the window cannot be resized.
    setFixedSize(Kit::px(8400), Kit::px(4800));
    Kit::Cores_Painel(this);
    auto *titulo = Kit::Rotulo(this, QString(), QStringLiteral("Compromissos para hoje"), 240, 120, 7900, 400);
    titulo->setFont(QFont(QStringLiteral("Tahoma"), 12, QFont::Bold));
    LstAvisos = new Kit::ListaOrdenada(this, QStringLiteral("LstAvisos"), 240, 600, 7900, 3600, 12);
    auto *orv = Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 240, 4300, 7900, 300);
    orv->setFont(QFont(QStringLiteral("Tahoma"), 7));
    orv->setAlignment(Qt::AlignRight);
}

void Avisos::Form_Load()
{
    // The window is centred only when Principal returns a window to centre over.
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    // An empty list for appointments that could not be read would pass for a day without any.
    if (!Carrega_Lancamentos())
        fecha();
}

bool Avisos::Carrega_Lancamentos()
{
    const QDate hoje = Clock::today();
    // Parameter slot 1 comes first, then today's year, month and day as plain numbers; 5 March
    // gives "3" and "5", with no padding.
    const QStringList params = {Param(1), QString::number(hoje.year()), QString::number(hoje.month()),
                                QString::number(hoje.day())};
    RecordSet rs;
    // Tenta reports false when the open failed and the user gave up; the list stays as built.
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqAgendaHoje"), params); }))
        return false;
    QVector<std::pair<QString, QVariant>> linhas;
    for (; !rs.eof(); rs.moveNext())
        linhas.append({rs.text(QStringLiteral("Descricao")), QVariant()});
    LstAvisos->carrega(linhas);
    return true;
}
