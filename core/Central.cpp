// The central system's routines: the configured hosts and their connection strings, the
// reachability test, the connections and one-statement snapshots, and the published version.
#include "Central.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "Settings.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

// The hold the old routines share. It stays empty until Abre_Banco_Central succeeds, and each
// later success replaces it, which drops the previous hold.
BancoCentral DbCentral;

namespace {

// The reachability test installed by Define_Tem_Internet. While it is empty, Tem_Internet inspects
// the network interfaces itself.
std::function<bool()> g_temInternet;

bool nomeDeHostValido(const QString &host)
{
    // Accepts 1 to 253 characters of letters, digits, dots and hyphens that start and end with a
    // letter or digit. "db.example" matches; "-db", "db " and an empty name do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    return re.match(host).hasMatch();
}

// Reads the five settings under "central/<chave>". For "hostA" the keys are central/hostA,
// central/hostA_user, central/hostA_password, central/hostA_database and central/hostA_port.
HostCentral daConfiguracao(const QString &chave)
{
    const QString base = QStringLiteral("central/") + chave;
    HostCentral h;
    h.host = Settings::text(base);
    h.user = Settings::text(base + QStringLiteral("_user"));
    h.password = Settings::text(base + QStringLiteral("_password"));
    h.database = Settings::text(base + QStringLiteral("_database"));
    h.port = Settings::integer(base + QStringLiteral("_port"));
    return h;
}

// How long Testa_Conexao waits for the TCP connection, in milliseconds.
constexpr int kTempoLimiteMs = 3000;

} // namespace

std::optional<HostCentral> Host_Conhecido(const QString &host)
{
    // Only these two keys are read, in this order. Here the name must match with its capitals,
    // while Testa_Conexao finds the port without regard to case.
    for (const char *chave : {"hostA", "hostB"}) {
        HostCentral h = daConfiguracao(QString::fromLatin1(chave));
        // An empty configured host never matches, not even an empty name that is asked for.
        if (!h.host.isEmpty() && h.host == host)
            return h;
    }
    return std::nullopt;
}

namespace {
// One value of the connection string between braces, a "}" doubled: a ";" or "}" in a password
// stays part of it.
QString entreChaves(const QString &valor)
{
    QString v = valor;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}
} // namespace

QString String_Conexao(const HostCentral &h)
{
    // Every value but the port goes between braces with its "}" doubled. A password a;b} becomes
    // {a;b}}}, so its ";" does not end the value.
    return QStringLiteral("Driver=") + entreChaves(Settings::text(QStringLiteral("central/driver")))
        + QStringLiteral(";Server=") + entreChaves(h.host) + QStringLiteral(";User=") + entreChaves(h.user)
        + QStringLiteral(";Password=") + entreChaves(h.password) + QStringLiteral(";Database=") + entreChaves(h.database)
        + QStringLiteral(";Port=") + QString::number(h.port) + QStringLiteral(";Option=3;");
}

bool Tem_Internet()
{
    // An installed test replaces the interface check entirely.
    if (g_temInternet)
        return g_temInternet();
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto f = i.flags();
        // Skips interfaces that are down, not running or loopback. The first remaining interface
        // with at least one address entry makes the answer true.
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) || (f & QNetworkInterface::IsLoopBack))
            continue;
        if (!i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

void Define_Tem_Internet(std::function<bool()> teste)
{
    g_temInternet = std::move(teste);
}

bool Testa_Conexao(const QString &host, const QString &mostra)
{
    bool resultado = false;
    // With no network, no socket is tried and the answer is false at once.
    if (!Tem_Internet()) {
        if (mostra == QStringLiteral("S"))
            Msg::box(QStringLiteral("Não há Conexão com a Internet!\rExamine e tente novamente."), Msg::Ok,
                     Msg::Exclamation, Titulo());
        return false;
    }
    // Tenta runs the attempt under the error dialog. A thrown failure can be retried by the user,
    // and resultado stays false if they give up.
    Tenta([&] {
        // An invalid name leaves resultado false, so with "S" the unreachable message below is
        // shown.
        if (!nomeDeHostValido(host))
            return; // a host name is only ever data: anything else is unreachable
        // The port of the known host of that name (whatever its capitals), else MySQL's.
        int porta = 3306;
        for (const char *chave : {"hostA", "hostB"}) {
            const HostCentral h = daConfiguracao(QString::fromLatin1(chave));
            // The first configured host that matches supplies its port. With no match the port
            // stays 3306.
            if (h.host.compare(host, Qt::CaseInsensitive) == 0) {
                porta = h.port;
                break;
            }
        }
        QTcpSocket s;
        s.connectToHost(host, quint16(porta));
        // Blocks for up to 3000 ms. Only the answer matters, so abort drops the connection at
        // once.
        resultado = s.waitForConnected(kTempoLimiteMs);
        s.abort();
    });
    if (!resultado && mostra == QStringLiteral("S"))
        Msg::box(QStringLiteral("Sua Conexão não alcança a base Valcor!\rExamine e tente novamente."), Msg::Ok,
                 Msg::Exclamation, Titulo());
    return resultado;
}

BancoCentral Abre_Conexao_Central(bool readOnly)
{
    // Param(11) is the configured host. The test itself explains a failure, because mostra is "S".
    if (!Testa_Conexao(Param(11), QStringLiteral("S")))
        return nullptr;
    const auto h = Host_Conhecido(Param(11));
    if (!h)
        return nullptr;
    // A new connection on every call, held only by the caller.
    return CentralDatabase::connect(String_Conexao(*h), readOnly);
}

bool Abre_Banco_Central(bool readOnly)
{
    BancoCentral db = Abre_Conexao_Central(readOnly);
    if (!db)
        return false;
    // Assigning here releases the previous shared hold, if there was one.
    DbCentral = std::move(db);
    return true;
}

void Fecha_Banco_Central()
{
    DbCentral.reset();
}

std::optional<RecordSet> Abre_Consulta_Central(const QString &sql, const QVariantList &binds)
{
    // Opened read-only. This local hold ends when the function returns, after the snapshot is
    // taken.
    const BancoCentral db = Abre_Conexao_Central(true);
    if (!db)
        return std::nullopt;
    return db->snapshot(sql, binds);
}

QString Versao_Sistema()
{
    QString resultado = Versao_Programa();
    try {
        // Uses "N" so that a failed test shows no message.
        if (Testa_Conexao(Param(11), QStringLiteral("N"))) {
            const auto rs = Abre_Consulta_Central(QStringLiteral("Select versao from vws_versao"));
            // An empty result keeps the program's own version.
            if (rs && !rs->eof())
                resultado = rs->text(QStringLiteral("versao"));
        }
    } catch (...) {
        // any failure leaves the program's own version
    }
    return resultado;
}
