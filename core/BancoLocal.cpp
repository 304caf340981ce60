// Local database routines: each opens the file, does one piece of work and releases it.
#include "Funcoes.h"

#include "ProgramFolder.h"

#include <QLineEdit>

#include <optional>

BancoLocal DbLocal;

QString Caminho_Banco()
{
    return ProgramFolder::file(QStringLiteral("\\OrvLumedra.orv"));
}

BancoLocal Abre_Conexao(bool readOnly)
{
    return LocalDatabase::open(Caminho_Banco(), readOnly);
}

void Abre_Banco(bool readOnly)
{
    DbLocal = Abre_Conexao(readOnly);
}

void Fecha_Banco()
{
    DbLocal.reset();
}

namespace {

// The reads' connection while a LeituraUnica lives, opened at its first read.
int g_leiturasUnicas = 0;
BancoLocal g_leitura;
// The failure of the whole file that the treasurer gave up on while the guards live.
std::optional<OrvError> g_desistencia;

// A connection of the call's own, released at its end whatever happens; a read inside a
// LeituraUnica takes the guard's connection instead.
template <typename F> auto comBanco(bool readOnly, F &&f)
{
    if (readOnly && g_leiturasUnicas > 0) {
        if (g_desistencia)
            throw LeituraDesistida(*g_desistencia);
        if (!g_leitura)
            g_leitura = Abre_Conexao(true);
        const BancoLocal db = g_leitura;
        return f(*db);
    }
    const BancoLocal db = Abre_Conexao(readOnly);
    return f(*db);
}

} // namespace

LeituraUnica::LeituraUnica()
{
    ++g_leiturasUnicas;
}

LeituraUnica::~LeituraUnica()
{
    if (--g_leiturasUnicas == 0) {
        g_leitura.reset();
        g_desistencia.reset();
    }
}

void Desiste_Da_Leitura(const OrvError &erro)
{
    if (g_leiturasUnicas > 0 && (erro.number() == LocalDatabase::BusyRead || erro.number() == LocalDatabase::NotOurs))
        g_desistencia = OrvError(erro.number(), erro.description(), erro.detail());
}

RecordSet Abre_Consulta(const QString &sql, const QVariantList &binds)
{
    return comBanco(true, [&](LocalDatabase &db) { return db.snapshot(sql, binds); });
}

void Na_Transacao(const std::function<void(LocalDatabase &)> &trabalho)
{
    comBanco(false, [&](LocalDatabase &db) {
        Transaction t(db, Transaction::Write);
        trabalho(db);
        t.commit();
        return 0;
    });
}

void Executa_SQL(const QString &sql, const QVariantList &binds)
{
    Na_Transacao([&](LocalDatabase &db) { db.execute(sql, binds); });
}

void Executa_Proc(const QString &nome, const QStringList &params)
{
    Na_Transacao([&](LocalDatabase &db) { db.executeSaved(nome, params); });
}

RecordSet Abre_Proc(const QString &nome, const QStringList &params)
{
    return comBanco(true, [&](LocalDatabase &db) { return db.openSaved(nome, params); });
}

int Percorre_Proc(const QString &nome, const QStringList &params, const std::function<void(const QSqlQuery &)> &linha)
{
    return comBanco(true, [&](LocalDatabase &db) { return db.scanSaved(nome, params, linha); });
}

bool Proximo_Codigo(QLineEdit *ctl, const QString &consulta)
{
    Ampulheta ampulheta;
    qint64 codigo = 0;
    if (!Tenta([&] { codigo = comBanco(true, [&](LocalDatabase &db) { return Proximo_Codigo(db, consulta); }); }))
        return false;
    ctl->setText(QString::number(codigo));
    return true;
}

qint64 Proximo_Codigo(LocalDatabase &db, const QString &consulta)
{
    const RecordSet rs = db.openSaved(consulta, {});
    if (rs.eof() || rs.isNull(QStringLiteral("Proximo")))
        return 1;
    return rs.integer(QStringLiteral("Proximo"));
}

GravacaoRecusada::GravacaoRecusada(const QString &texto)
    : OrvError(3197, QStringLiteral("The save was refused by what is stored."), texto)
{
}

RegistroAlterado::RegistroAlterado()
    : GravacaoRecusada(QStringLiteral("O registro em edição foi alterado ou removido em outra janela ou em outro programa."))
{
}

void Confere_Substituido(int apagadas)
{
    if (apagadas == 0)
        throw RegistroAlterado();
}

namespace {

// The condition that finds the row as it was read, its values bound in order. Table and column
// names are the program's own; every value is bound. The first column leads to the row through
// its key; the others compare NULL-safe.
QString Onde_Lido(const RegistroLido &registro, QVariantList &valores)
{
    QString onde;
    for (qsizetype i = 0; i < registro.campos.size(); ++i) {
        const auto &[coluna, valor] = registro.campos[i];
        if (i > 0)
            onde += QStringLiteral(" AND ");
        onde += coluna + (i == 0 ? QStringLiteral(" = ?") : QStringLiteral(" IS ?"));
        valores << valor;
    }
    return onde;
}

} // namespace

int Apaga_Lido(LocalDatabase &db, const RegistroLido &registro)
{
    if (!registro.valido())
        return 0;
    QVariantList valores;
    const QString onde = Onde_Lido(registro, valores);
    return db.execute(QStringLiteral("DELETE FROM %1 WHERE ").arg(registro.tabela) + onde, valores);
}

bool Existe_Lido(LocalDatabase &db, const RegistroLido &registro)
{
    if (!registro.valido())
        return false;
    QVariantList valores;
    const QString onde = Onde_Lido(registro, valores);
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE ").arg(registro.tabela) + onde + QStringLiteral(" LIMIT 1");
    return !db.snapshot(sql, valores).eof();
}

qint64 Numero_Param(const QString &texto)
{
    QVariant v;
    return convertParam(texto, QStringLiteral("INTEGER"), &v) ? v.toLongLong() : 0;
}
