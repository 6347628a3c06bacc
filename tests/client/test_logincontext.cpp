/*
 * Checks the login context the main window holds: texts cut to a fixed capacity, shift codes
 * turned into names, and a whole login copied in by llenar(). Most cases start from the cashier
 * built by cajero() and change one input. llenar() either accepts a login or refuses it and leaves
 * the previous one standing. A context can be filled again, and then some fields keep their
 * earlier value, depending on the access code.
 */
#include "testmain.h"

#include "client/shell/logincontext.h"
#include "client/shell/tfrm000.h"

using kadmo::Currency;

namespace {

// Some values are longer than the field they go to, so one login also shows the cutting: centro
// "0001" ends as "00", and origen "LRV" ends as "LR" in OrigenIng but whole in Cd.
DatosDeLogin cajero()
{
    DatosDeLogin d;
    d.usuario = "cajero";
    d.nombre = "María Guadalupe Hernández";
    d.nombreCorto = "Lupita";
    d.acceso = "CA";
    d.centro = "0001";
    d.turno = "VE";
    d.numCaja = "7";
    d.origen = "LRV";
    d.mpo = 3;
    d.tipoCambio = Currency::fromRaw(172345);
    d.prog = "12";
    d.descrCentro = "Clínica Calle Norte";
    return d;
}

} // namespace

class TestLoginContext : public QObject {
    Q_OBJECT
private slots:
    // The type check happens at compile time and needs no window: Login must be a LoginContext
    // held by value, since a pointer or reference would not match.
    void theMainWindowHoldsTheContext()
    {
        // The login context is the main window's, with the start-up values of an empty one.
        static_assert(std::is_same_v<decltype(TFRM000::Login), LoginContext>);
        LoginContext c;
        QVERIFY(c.Usuario.isEmpty() && c.Acceso.isEmpty() && c.TR.isEmpty() && c.Institucion.isEmpty());
        QCOMPARE(c.Caja, qint16(0));
        QCOMPARE(c.TC, Currency());
        QCOMPARE(c.Printer, 0);
        QCOMPARE(c.ProBar, 0.0);
    }

    void everyTextKeepsItsCapacity()
    {
        // Each text assigned below is longer than its field. Assignment keeps the leading
        // characters and drops the rest without an error: the 13 letters of "administrador" become
        // the 8 of "administ".
        LoginContext c;
        c.Usuario = "administrador";
        c.Acceso = "AMX";
        c.Cd = "LRVX";
        c.Cent = "0001";
        c.Prog = "1234567";
        c.Turno = "COX";
        c.Mpio = "12";
        c.OrigenIng = "LRV";
        c.GuardarExp = "1234567890";
        c.Institucion = QString(30, 'x');
        c.TR = QString(25, 'y');
        c.NombreCorto = QString(70, 'n');
        QCOMPARE(c.Usuario.text(), QString("administ"));
        QCOMPARE(c.Acceso.text(), QString("AM"));
        QCOMPARE(c.Cd.text(), QString("LRV"));
        // The cut is made at the end, so "0001" keeps its two leading zeros and loses the 1.
        QCOMPARE(c.Cent.text(), QString("00"));
        QCOMPARE(c.Prog.text(), QString("12345"));
        QCOMPARE(c.Turno.text(), QString("CO"));
        QCOMPARE(c.Mpio.text(), QString("1"));
        QCOMPARE(c.OrigenIng.text(), QString("LR"));
        QCOMPARE(c.GuardarExp.text(), QString("12345678"));
        QCOMPARE(c.Institucion.text().size(), 20);
        QCOMPARE(c.TR.text().size(), 20);
        QCOMPARE(c.NombreCorto.text().size(), 60);
    }

    void cargarTurnoNamesTheShift_data()
    {
        QTest::addColumn<QString>("turno");
        QTest::addColumn<QString>("tr");
        QTest::newRow("CO") << "CO"
                            << "Completo";
        QTest::newRow("MA") << "MA"
                            << "Matutino";
        QTest::newRow("VE") << "VE"
                            << "Vespertino";
        // Only the exact codes CO, MA and VE are known. Anything else, small letters included,
        // leaves the name as it was.
        QTest::newRow("other code") << "XX"
                                    << "antes";
        QTest::newRow("small letters") << "co"
                                       << "antes";
        QTest::newRow("empty") << ""
                               << "antes";
    }
    void cargarTurnoNamesTheShift()
    {
        QFETCH(QString, turno);
        QFETCH(QString, tr);
        LoginContext c;
        // The earlier text makes an untouched name distinguishable from one that was cleared.
        c.TR = "antes";
        c.Turno = turno;
        c.CargarTurno();
        QCOMPARE(c.TR.text(), tr);
    }

    void aLoginFillsItsFields()
    {
        LoginContext c;
        QVERIFY(c.llenar(cajero()));
        QCOMPARE(c.Caja, qint16(7));
        QCOMPARE(c.Cajero.text(), QString("María Guadalupe Hernández"));
        QCOMPARE(c.Acceso.text(), QString("CA"));
        QCOMPARE(c.OrigenIng.text(), QString("LR"));
        QCOMPARE(c.Cd.text(), QString("LRV"));
        QCOMPARE(c.Turno.text(), QString("VE"));
        // llenar() sets the shift's name along with its code; the case does not call CargarTurno()
        // itself.
        QCOMPARE(c.TR.text(), QString("Vespertino"));
        QCOMPARE(c.Mpio.text(), QString("3"));
        QCOMPARE(c.Cent.text(), QString("00"));
        QCOMPARE(c.Usuario.text(), QString("cajero"));
        QCOMPARE(c.NombreCorto.text(), QString("Lupita"));
        QCOMPARE(c.TC, Currency::fromRaw(172345));
        // The programme "12" is filled with zeros on the left to five characters.
        QCOMPARE(c.Prog.text(), QString("00012"));
        QCOMPARE(c.Centro.text(), QString("Clínica Calle Norte"));
    }

    // The same context takes two logins in a row. With access MA the shift, its name and Mpio are
    // not taken over, so VE and 3 survive, while the origin, the cash box and the programme are
    // replaced. MA is an access code here, not the shift of the same letters.
    void aTeacherAfterACashierKeepsTheCashiersShift()
    {
        LoginContext c;
        QVERIFY(c.llenar(cajero()));
        DatosDeLogin maestro;
        maestro.usuario = "profe";
        maestro.acceso = "MA";
        maestro.turno = "CO";
        maestro.numCaja = "0";
        maestro.origen = "QTR";
        maestro.centro = "02";
        maestro.mpo = 9;
        QVERIFY(c.llenar(maestro));
        QCOMPARE(c.Acceso.text(), QString("MA"));
        QCOMPARE(c.Turno.text(), QString("VE"));
        QCOMPARE(c.TR.text(), QString("Vespertino"));
        QCOMPARE(c.Mpio.text(), QString("3"));
        QCOMPARE(c.Cd.text(), QString("QTR"));
        QCOMPARE(c.Caja, qint16(0));
        // This login leaves prog empty, which is padded like any other value and gives five zeros.
        QCOMPARE(c.Prog.text(), QString("00000"));
        // An administrator sets them again.
        maestro.acceso = "AM";
        // Same data, only the access code differs: with AM the shift CO and the value 9 are taken
        // over.
        QVERIFY(c.llenar(maestro));
        QCOMPARE(c.TR.text(), QString("Completo"));
        QCOMPARE(c.Mpio.text(), QString("9"));
    }

    void theProgrammeIsPaddedOrCut_data()
    {
        QTest::addColumn<QString>("prog");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << "7"
                                   << "00007";
        QTest::newRow("empty") << ""
                               << "00000";
        QTest::newRow("five") << "12345"
                              << "12345";
        // Beyond five characters the first five are kept, so the padding and the cut both give a
        // text of exactly five.
        QTest::newRow("longer") << "1234567"
                                << "12345";
    }
    void theProgrammeIsPaddedOrCut()
    {
        QFETCH(QString, prog);
        QFETCH(QString, expected);
        LoginContext c;
        DatosDeLogin d = cajero();
        d.prog = prog;
        QVERIFY(c.llenar(d));
        QCOMPARE(c.Prog.text(), expected);
    }

    void theCashBoxIsReadAsANumber_data()
    {
        QTest::addColumn<QString>("numCaja");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("caja");
        QTest::newRow("7") << "7" << true << 7;
        // Blanks after the digits are accepted, as a value padded to a fixed width would have
        // them.
        QTest::newRow("padded") << "12        " << true << 12;
        // An empty cash box is an error and does not count as 0, although a written "0" is valid.
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "CAJA1" << false << 0;
        // Caja is a 16-bit number with 32767 as its maximum. 40000 must be refused, not wrapped
        // round to -25536.
        QTest::newRow("too large") << "40000" << false << 0;
    }
    void theCashBoxIsReadAsANumber()
    {
        QFETCH(QString, numCaja);
        QFETCH(bool, valid);
        QFETCH(int, caja);
        LoginContext c;
        // A valid login comes first so that a refused one has something to overwrite. The user
        // name is changed below to reveal a login copied only in part.
        QVERIFY(c.llenar(cajero()));
        DatosDeLogin d = cajero();
        d.usuario = "otro";
        d.numCaja = numCaja;
        QString error;
        // The error text is passed in empty and must still be empty after an accepted login.
        QCOMPARE(c.llenar(d, &error), valid);
        if (valid) {
            QCOMPARE(c.Caja, qint16(caja));
            QVERIFY(error.isEmpty());
        } else {
            // Refused whole: the previous login stands.
            QCOMPARE(
                error,
                QStringLiteral("El número de caja del usuario \"otro\" no es válido: \"%1\".").arg(numCaja.trimmed()));
            QCOMPARE(c.Usuario.text(), QString("cajero"));
            QCOMPARE(c.Caja, qint16(7));
        }
    }
};

KADMO_TEST_MAIN(TestLoginContext)
#include "test_logincontext.moc"
