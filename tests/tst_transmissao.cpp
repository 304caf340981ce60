// The register of transmitted months.
#include "Funcoes.h"
#include "TestSupport.h"
#include "Transmissao.h"

#include <QtTest>

class TstTransmissao : public QObject {
    Q_OBJECT
private slots:
    void register_();
};

void TstTransmissao::register_()
{
    ProgramaTeste t(true, QDateTime(QDate(2024, 4, 2), QTime(14, 5, 9)));
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2024");
    Usuario = QStringLiteral("O'NEIL");
    // table missing: unmarking does nothing, marking creates it with one row
    QVERIFY(!Tem_Tabela());
    Elimina_Transmissao();
    QVERIFY(!Mes_Transmitido());
    Registra_Transmissao();
    QVERIFY(Mes_Transmitido());
    RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Mes, Ano, Data, Usuario FROM Transmissao"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("Data")), QStringLiteral("2024-04-02 14:05:09"));
    QCOMPARE(rs.text(QStringLiteral("Usuario")), QStringLiteral("O'NEIL")); // an apostrophe is data
    // another month's row stays; two complete sends leave one row
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (2, 2024, '2024-03-01 10:00:00', 'X')"));
    Elimina_Transmissao();
    Registra_Transmissao();
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT * FROM Transmissao WHERE Mes = 3")).recordCount(), 1);
    Elimina_Transmissao();
    QVERIFY(!Mes_Transmitido());
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT * FROM Transmissao")).recordCount(), 1);
}

QTEST_MAIN(TstTransmissao)
#include "tst_transmissao.moc"
