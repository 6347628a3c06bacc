// The cashier's shared texts: the amount in words as receipts print it, the pad function
// and the capital-letter header conversion.
#include "testmain.h"

#include "client/caja/textos.h"

using kadmo::Currency;

namespace {

// The parse result is dereferenced without a check, so pass only text that is a well-formed
// amount.
Currency pesos(const char* texto) { return *Currency::fromString(QLatin1String(texto)); }

} // namespace

// These tests call plain functions, so no installation or data modules are set up. The expected
// strings are compared whole: blanks, double blanks and closing asterisks count.
class TestTextos : public QObject {
    Q_OBJECT

private slots:
    // Every word keeps its blank in front, so pieces meet with two blanks.
    void importeEnLetras_data()
    {
        // The amount travels as text, so 0.01 or 1234567890.12 reaches Currency without passing
        // through a double. The commas in row names are labels and are never parsed.
        QTest::addColumn<QString>("importe");
        QTest::addColumn<QString>("letras");
        // Zero has its own spacing: one blank before CERO and two after it, the reverse of the
        // other whole amounts. Amounts without cents end in a blank, with no closing asterisks.
        QTest::newRow("0") << "0"
                           << "*** CERO  PESOS ";
        // Below one peso no number word is written, yet PESO stays, in the singular.
        QTest::newRow("0.01") << "0.01"
                              << "***  PESO CON  UN CENTAVO ***";
        QTest::newRow("0.50") << "0.50"
                              << "***  PESO CON  CINCUENTA CENTAVOS ***";
        QTest::newRow("1") << "1"
                           << "***  UN PESO ";
        // The singular depends on the whole amount, cents included: 1 gives PESO, while 1.50 gives
        // UN PESOS.
        QTest::newRow("1.50") << "1.50"
                              << "***  UN PESOS CON  CINCUENTA CENTAVOS ***";
        QTest::newRow("2") << "2"
                           << "***  DOS PESOS ";
        QTest::newRow("15") << "15"
                            << "***  QUINCE PESOS ";
        QTest::newRow("16") << "16"
                            << "***  DIESISEIS PESOS ";
        QTest::newRow("19") << "19"
                            << "***  DIESINUEVE PESOS ";
        QTest::newRow("20") << "20"
                            << "***  VEINTE PESOS ";
        // Twenty-one is a single word; from thirty-one on, tens and units are joined with Y.
        QTest::newRow("21") << "21"
                            << "***  VEINTIUNO PESOS ";
        QTest::newRow("30") << "30"
                            << "***  TREINTA PESOS ";
        QTest::newRow("31") << "31"
                            << "***  TREINTA Y UN PESOS ";
        QTest::newRow("99") << "99"
                            << "***  NOVENTA Y NUEVE PESOS ";
        // CIEN stands for an exact hundred, also in front of MIL (100,000); with anything after
        // it, as in 101, it becomes CIENTO.
        QTest::newRow("100") << "100"
                             << "***  CIEN PESOS ";
        QTest::newRow("101") << "101"
                             << "***  CIENTO UN PESOS ";
        QTest::newRow("110") << "110"
                             << "***  CIENTO DIEZ PESOS ";
        QTest::newRow("200") << "200"
                             << "***  DOSCIENTOS PESOS ";
        QTest::newRow("999") << "999"
                             << "***  NOVECIENTOS NOVENTA Y NUEVE PESOS ";
        // One thousand keeps its UN, and so does a thousand inside a larger amount, as in
        // 2,001,000.
        QTest::newRow("1,000") << "1000"
                               << "***  UN MIL PESOS ";
        QTest::newRow("1,001") << "1001"
                               << "***  UN MIL UN PESOS ";
        QTest::newRow("1,234.50") << "1234.50"
                                  << "***  UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON  CINCUENTA CENTAVOS ***";
        QTest::newRow("10,000") << "10000"
                                << "***  DIEZ MIL PESOS ";
        QTest::newRow("100,000") << "100000"
                                 << "***  CIEN MIL PESOS ";
        QTest::newRow("1,000,000") << "1000000"
                                   << "***  UN MILLON PESOS ";
        QTest::newRow("1,000,001") << "1000001"
                                   << "***  UN MILLON UN PESOS ";
        QTest::newRow("2,001,000") << "2001000"
                                   << "***  DOS MILLONES UN MIL PESOS ";
        QTest::newRow("21,000,000") << "21000000"
                                    << "***  VEINTIUNO MILLONES PESOS ";
        QTest::newRow("999,999,999.99")
            << "999999999.99"
            << "***  NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
               "NUEVE PESOS CON  NOVENTA Y NUEVE CENTAVOS ***";
        // The thousands of millions are spelled, so the words never say less than the amount.
        QTest::newRow("1,234,567,890.12")
            << "1234567890.12"
            << "***  UN MIL DOSCIENTOS TREINTA Y CUATRO MILLONES QUINIENTOS SESENTA Y SIETE MIL OCHOCIENTOS "
               "NOVENTA PESOS CON  DOCE CENTAVOS ***";
        // The millions group is zero here, but MILLONES must still follow MIL, or the words would
        // read as one thousand pesos.
        QTest::newRow("1,000,000,000") << "1000000000"
                                       << "***  UN MIL MILLONES PESOS ";
        // The count of millions is 1,001, so the plural holds although the words before it end in
        // UN.
        QTest::newRow("1,001,000,000") << "1001000000"
                                       << "***  UN MIL UN MILLONES PESOS ";
        QTest::newRow("2,000,000,001") << "2000000001"
                                       << "***  DOS MIL MILLONES UN PESOS ";
        // BILLON is a million millions (10^12), not a thousand millions.
        QTest::newRow("1,000,000,000,000") << "1000000000000"
                                           << "***  UN BILLON PESOS ";
        QTest::newRow("3,000,001,000,000") << "3000001000000"
                                           << "***  TRES BILLONES UN MILLON PESOS ";
        // Cents carry their own fraction, which is dropped, but count for the plural.
        QTest::newRow("0.0150") << "0.0150"
                                << "***  PESO CON  UN CENTAVOS ***";
    }
    void importeEnLetras()
    {
        QFETCH(QString, importe);
        QFETCH(QString, letras);
        // The first argument, 1, asks for the full text with pesos. The temporary byte array lives
        // until the end of this statement, so the pointer given to pesos() stays valid while it is
        // parsed.
        QCOMPARE(caja::ImporteEnLetras(1, pesos(importe.toLatin1().constData())), letras);
    }

    void centavosSolos()
    {
        // With 0 the amount is a number of cents, not pesos: 45 reads as forty-five cents. A
        // selector such as 7 yields an empty string.
        QCOMPARE(caja::ImporteEnLetras(0, pesos("1")), QStringLiteral(" UN CENTAVO ***"));
        QCOMPARE(caja::ImporteEnLetras(0, pesos("45")), QStringLiteral(" CUARENTA Y CINCO CENTAVOS ***"));
        QCOMPARE(caja::ImporteEnLetras(7, pesos("45")), QString());
    }

    void rellenar_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<QChar>("relleno");
        // True puts the fill in front of the text, false puts it behind.
        QTest::addColumn<bool>("izquierda");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("izquierda") << "123" << 5 << QChar('0') << true << "00123";
        QTest::newRow("derecha") << "123" << 5 << QChar(' ') << false << "123  ";
        QTest::newRow("igual") << "12345" << 5 << QChar('0') << true << "12345";
        QTest::newRow("más largo, sin cortar") << "123456" << 5 << QChar('0') << true << "123456";
        QTest::newRow("vacío") << "" << 3 << QChar('*') << false << "***";
        // A width below the text's length, even a negative one, adds nothing and cuts nothing.
        QTest::newRow("ancho negativo") << "7" << -2 << QChar('0') << true << "7";
    }
    void rellenar()
    {
        QFETCH(QString, texto);
        QFETCH(int, ancho);
        QFETCH(QChar, relleno);
        QFETCH(bool, izquierda);
        QFETCH(QString, resultado);
        QCOMPARE(caja::Rellenar(texto, ancho, relleno, izquierda), resultado);
    }

    void mayusculas()
    {
        // Only accented vowels change, each into its plain capital wherever it stands, so
        // "Clínica" becomes "ClInica". Unaccented letters keep their case, and ñ and Ñ stay as
        // they are.
        QCOMPARE(
            caja::Mayusculas(QStringLiteral("Facultad de Odontología, Área Clínica, Édgar, Ñuñez, útil Óscar ÍÑIGO")),
            QStringLiteral("Facultad de OdontologIa, Area ClInica, Edgar, Ñuñez, Util Oscar IÑIGO"));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so its moc output has to be included after the
// definition.
KADMO_TEST_MAIN(TestTextos)
#include "test_textos.moc"
