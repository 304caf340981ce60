#include "TestSupport.h"

#include "Clock.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

ProgramaTeste::ProgramaTeste(bool comBanco, const QDateTime &agora)
    : m_dialogos(std::make_shared<Msg::ScriptedService>())
{
    ProgramFolder::setPath(m_dir.path());
    Msg::setService(m_dialogos);
    Clock::setFixed(agora);
    Param.clear();
    Usuario.clear();
    Num_Erro = 0;
    Fecha_Banco();
    if (comBanco)
        LocalDatabase::createBlank(arquivo(QStringLiteral("OrvLumedra.orv")));
    gravador();
}

ProgramaTeste::~ProgramaTeste()
{
    Fecha_Banco();
    Printer().killDoc();
    Printer().setFactory({});
    Printer().setOffsets(0, 0);
    Printer().setFontName(QStringLiteral("Courier New"));
    Printer().setFontSize(12);
    Printer().setBold(false);
    Clock::setFixed(QDateTime());
    Msg::setService(nullptr);
    ProgramFolder::setPath(QString());
}

QString ProgramaTeste::arquivo(const QString &nome) const
{
    return QDir(m_dir.path()).filePath(nome);
}

void ProgramaTeste::gravador()
{
    m_impressos = std::make_shared<QVector<RecorderBackend::Item>>();
    auto items = m_impressos;
    Printer().killDoc();
    Printer().setFactory([items] {
        auto b = std::make_unique<RecorderBackend>();
        b->items = items;
        return b;
    });
}

void ProgramaTeste::gravaParametros(int codigo, const QString &tipo, int mes, int ano, const QString &setor,
                                    const QString &congrega)
{
    Executa_SQL(QStringLiteral("DELETE FROM Parametros"));
    Executa_SQL(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, "
                               "Agencia, Conta, Situacao) VALUES (?, 'IGREJA', ?, ?, ?, ?, ?, 'BANCO', '0001', '123', 'A')"),
                {codigo, setor, congrega, tipo, mes, ano});
}

QString executa(const QString &programa, const QStringList &argumentos, int *codigo)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000)) {
        if (codigo)
            *codigo = -1;
        return QString();
    }
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QVector<PalavraPdf> Palavras_Pdf(const QString &pdf, int pagina)
{
    const QString html = executa(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(pagina),
                                  QStringLiteral("-l"), QString::number(pagina), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72;
    QVector<PalavraPdf> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QPointF a(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm);
        const QPointF b(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm);
        out.append({m.captured(5), QRectF(a, b)});
    }
    return out;
}

std::optional<QPointF> Tinta_Na_Figura(const QImage &figura, const QRectF &mm)
{
    const QImage cinza = figura.convertToFormat(QImage::Format_Grayscale8);
    const double porX = cinza.width() / 200.0, porY = cinza.height() / 280.0;
    const int x1 = qMax(0, int((mm.left() - 5) * porX)), x2 = qMin(cinza.width() - 1, int((mm.right() - 5) * porX));
    const int y1 = qMax(0, int((mm.top() - 5) * porY)), y2 = qMin(cinza.height() - 1, int((mm.bottom() - 5) * porY));
    for (int y = y1; y <= y2; ++y) {
        const uchar *linha = cinza.constScanLine(y);
        for (int x = x1; x <= x2; ++x)
            if (linha[x] < 0xF0)
                return QPointF(5 + x / porX, 5 + y / porY);
    }
    return std::nullopt;
}
