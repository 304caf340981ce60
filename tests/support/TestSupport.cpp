#include "TestSupport.h"

#include "Clock.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QProcess>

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
