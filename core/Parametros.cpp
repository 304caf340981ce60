// The program's shared state: the parameters array, the user, the program's version, the
// parameters read from the database and the INI file, the working period, and the main window.
#include "Funcoes.h"
#include "PeriodoJanela.h"

#include "Clock.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "Settings.h"
#include "VbText.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

ParamArray Param;
QString Usuario;

namespace {
QPointer<QWidget> g_principal;
const QString kEmpty;
} // namespace

QString &ParamArray::operator()(int slot)
{
    Q_ASSERT(slot >= 1 && slot <= 99);
    return m_slots[slot];
}

const QString &ParamArray::operator()(int slot) const
{
    if (slot < 1 || slot > 99)
        return kEmpty;
    return m_slots[slot];
}

void ParamArray::clear()
{
    for (QString &s : m_slots)
        s.clear();
    m_semRegistro = false;
}

QString Titulo()
{
    return QStringLiteral("Atenção ") + Usuario;
}

int Revisao()
{
    return ORV_REVISION;
}

QString Versao_Programa()
{
    return QStringLiteral("1.0.") + QString::number(Revisao());
}

QString Caminho_Ini()
{
    return ProgramFolder::file(QStringLiteral("\\OrvLumedra.ini"));
}

namespace {

// Format(text, "0000"): a number with leading zeros; any other text as it is.
QString quatroDigitos(const QString &texto)
{
    if (!IsNumeric(texto))
        return texto;
    const long long n = (long long)Vb::roundEven(Vb::toDouble(texto));
    const QString digits = QStringLiteral("%1").arg(n < 0 ? -n : n, 4, 10, QLatin1Char('0'));
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace

bool Carrega_Parametros()
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Consulta(QStringLiteral("ProcPesqParametros")); }))
        return false;
    const QString titulo = QStringLiteral("Zazadava Zeradarere ") + Versao_Programa();
    Param.defineSemRegistro(rs.eof());
    if (rs.eof()) {
        Param(1) = QStringLiteral("0000");
        Param(2) = Param(3) = Param(4) = QStringLiteral("NADA CONSTA");
        Param(8) = QStringLiteral("C");
        Param(9) = QString::number(Clock::today().month());
        Param(10) = QString::number(Clock::today().year());
        Param(11) = QStringLiteral("NADA CONSTA");
        Param(99) = titulo + QStringLiteral(" - ") + Param(3) + QStringLiteral(" / ") + Param(4);
        return true;
    }
    Param(1) = quatroDigitos(rs.text(QStringLiteral("Codigo")));
    Param(2) = rs.text(QStringLiteral("Razao"));
    Param(3) = rs.text(QStringLiteral("Reg_Setor"));
    Param(4) = rs.text(QStringLiteral("Congrega"));
    Param(8) = rs.text(QStringLiteral("Tipo"));
    Param(9) = rs.text(QStringLiteral("Mes"));
    Param(10) = rs.text(QStringLiteral("Ano"));
    // The row was read: without the INI file the central host stays as it was (unknown at the
    // start), and so does the caption.
    if (!Tenta([&] { Param(11) = Le_Ini(Caminho_Ini(), QStringLiteral("[Server]")); }))
        return true;
    const int mes = int(Vb::roundEven(Val(Param(9))));
    Param(99) = QStringLiteral(" ") + titulo + QStringLiteral(" - ") + Param(3) + QStringLiteral(" / ") + Param(4)
        + QStringLiteral(" / ") + Nome_Mes(mes, QString()) + QStringLiteral("-") + Param(10);
    return true;
}

QString Le_Ini(const QString &arquivo, const QString &secao)
{
    Ampulheta ampulheta;
    // a regular file only: a named pipe of the name would hold the program for ever
    const QString text = QString::fromLatin1(SafeFile::read(arquivo));

    // Items as the sequential-file input reads them: an item ends at a comma or at a line
    // end; blanks around it and empty lines are skipped; a quoted item may hold commas.
    int pos = 0;
    const int n = int(text.size());
    auto isLineEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    auto nextItem = [&](QString *item) -> bool {
        while (pos < n && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t') || isLineEnd(text[pos])))
            ++pos;
        if (pos >= n)
            return false;
        if (text[pos] == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), pos + 1);
            const int end = close < 0 ? n : close;
            *item = text.mid(pos + 1, end - pos - 1);
            pos = end + 1;
            while (pos < n && text[pos] != QLatin1Char(',') && !isLineEnd(text[pos]))
                ++pos;
            if (pos < n && text[pos] == QLatin1Char(','))
                ++pos;
            return true;
        }
        int end = pos;
        while (end < n && text[end] != QLatin1Char(',') && !isLineEnd(text[end]))
            ++end;
        *item = text.mid(pos, end - pos).trimmed();
        pos = (end < n && text[end] == QLatin1Char(',')) ? end + 1 : end;
        return true;
    };

    QString item;
    QString last;
    bool any = false;
    while (nextItem(&item)) {
        any = true;
        last = item;
        if (item == secao) {
            if (!nextItem(&item))
                throw OrvError(62, QStringLiteral("Input past end of file."));
            last = item;
            break;
        }
    }
    if (!any)
        return QString();
    const int eq = last.indexOf(QLatin1Char('='));
    return (eq < 0 ? last : last.mid(eq + 1)).trimmed();
}

void Grava_Ini_Padrao(const QString &arquivo)
{
    const QString host = Settings::text(QStringLiteral("central/hostA"));
    const QStringList lines = {
        QStringLiteral("Arquivo ini de parâmetros OrvLumedra®"),
        QString(),
        QStringLiteral("[Server]"),
        QStringLiteral("local=") + host,
        QString(),
        QStringLiteral("[ChavePix]"),
        QStringLiteral("chave=Falta Chave PIX no arquivo INI"),
    };
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toLatin1() + "\r\n";
    SafeFile::write(arquivo, bytes, SafeFile::Shared);
}

void Mostra_Periodo(QWidget *ctl, const PeriodoJanela &periodo)
{
    // Without a parameters row there is no working month to name: the box keeps its text.
    if (periodo.semParametros)
        return;
    const QString texto = periodo.texto();
    if (auto *e = qobject_cast<QLineEdit *>(ctl)) {
        e->setText(texto);
    } else if (auto *c = qobject_cast<QComboBox *>(ctl)) {
        if (c->isEditable()) {
            c->setEditText(texto);
        } else {
            int i = c->findText(texto);
            if (i < 0) {
                c->addItem(texto);
                i = c->count() - 1;
            }
            c->setCurrentIndex(i);
        }
    } else if (auto *l = qobject_cast<QLabel *>(ctl)) {
        l->setText(texto);
    }
}

void Define_Principal(QWidget *principal)
{
    g_principal = principal;
}

QWidget *Principal()
{
    return g_principal;
}

void Mensagem_Principal(const QString &texto)
{
    if (auto *principal = qobject_cast<QMainWindow *>(Principal()))
        principal->statusBar()->showMessage(texto);
}

void Habilita_Menus()
{
    if (!g_principal)
        return;
    const bool setor = Param(8) != QStringLiteral("C");
    for (const char *name : {"Igr_Setor", "Rem_Mat", "Set_Igr", "Exp_Termo"}) {
        QAction *a = g_principal->findChild<QAction *>(QString::fromLatin1(name));
        if (!a)
            continue;
        // An item whose window is not part of this build stays disabled.
        if (a->property("orvIndisponivel").toBool()) {
            a->setEnabled(false);
            continue;
        }
        a->setEnabled(setor);
    }
}
