// The admission questionnaire in the main window, by keys: where the focus is once a folio
// is loaded (typed into the folio box, typed into the list's box as the cashier finds the
// focus there, handed over by the quick registration), the birth date emptied, and the city
// a load puts in.
#include "testmain.h"

#include "test_tfrm301_comun.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/admisiones/tfrm403.h"
#include "client/data/tdmodonto.h"
#include "client/shell/ventanas.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using kadmo::Messages;
using namespace t301;

namespace {

QString nombre(const QWidget* w)
{
    return w ? QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
             : QStringLiteral("sin foco");
}

// Where the keys go: the focus of the main window, active or not.
QWidget* foco();

} // namespace

class TestTfrm301Teclado : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    int m_folio = 9900;

    static TFRM000& principal() { return kadmo::test::ventanaPrincipal(); }

    // "Registro de Admisión" from the menu; the activation's own focus comes after the show.
    static TFRM301* abrir()
    {
        principal().item(QStringLiteral("D1"))->trigger();
        auto* w = dynamic_cast<TFRM301*>(FRM301);
        if (w)
            QTest::qWait(30);
        return w;
    }

    static void teclas(const QString& texto)
    {
        for (const QChar c : texto)
            QTest::keyClicks(foco(), QString(c));
    }
    static void tecla(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(foco(), k, mods); }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        admisiones::registrar();
        inst->setSetting("Contabilidad", "gubernamental", "N");
        inst->setSetting("Admisiones", "canalizado", "N");
        principal().item(QStringLiteral("D1"))->setEnabled(true);
        principal().resize(1366, 768);
        principal().show();
        principal().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal()));
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void init() { loginRecepcion(); }
    void cleanup()
    {
        Messages::Script s{true, true, true};
        principal().CerrarVentana();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        principal().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal()));
    }

    // A folio typed into the folio box and Enter: the focus goes to "Género" to go on filling
    // the admission, but an authorised one keeps it in the folio box.
    void focoTrasEnterEnElFolio_data()
    {
        QTest::addColumn<QString>("acceso");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enGenero");
        QTest::newRow("recepción, por autorizar") << "AM"
                                                  << "PD" << true;
        QTest::newRow("cajero, por autorizar") << "CA"
                                               << "PD" << true;
        QTest::newRow("recepción, autorizada") << "AM"
                                               << "AU" << false;
    }
    void focoTrasEnterEnElFolio()
    {
        QFETCH(QString, acceso);
        QFETCH(QString, status);
        QFETCH(bool, enGenero);
        loginRecepcion(acceso);
        const int folio = ++m_folio;
        admision(Admision(folio).conStatus(status));
        TFRM301* w = abrir();
        QVERIFY(w);
        w->Edit1->setFocus();
        teclas(QString::number(folio));
        {
            Messages::Script s;
            tecla(Qt::Key_Return);
            QCOMPARE(s.count(), 0);
        }
        QVERIFY(w->Ban);
        QWidget* esperado = enGenero ? static_cast<QWidget*>(w->RadioGroup2->boton(0)) : w->Edit1;
        QTest::qWait(30);
        QVERIFY2(foco() == esperado, qPrintable(nombre(foco())));
    }

    // The cashier finds the focus in the list's box: a folio typed there and Enter loads it,
    // shown by the list or not (another day than the list's filter), and the focus goes on to
    // "Género"; what is not a folio is told and nothing is loaded.
    void folioTecleadoEnLaLista_data()
    {
        QTest::addColumn<QString>("texto"); // empty: the new folio
        QTest::addColumn<int>("filtro");    // the menu's filter of the list
        QTest::addColumn<bool>("carga");
        QTest::newRow("en la lista") << QString() << 0 << true;
        QTest::newRow("fuera de la lista de hoy") << QString() << 1 << true;
        QTest::newRow("letras") << "abc" << 0 << false;
    }
    void folioTecleadoEnLaLista()
    {
        QFETCH(QString, texto);
        QFETCH(int, filtro);
        QFETCH(bool, carga);
        loginRecepcion(QStringLiteral("CA"));
        principal().FiltroAdm = filtro;
        const int folio = ++m_folio;
        // Yesterday's: today's list does not show it.
        admision(Admision(folio).conFecha(QDate::currentDate().addDays(-1)));
        // A folio that starts as this one does is listed first (newest first): it is not
        // the one typed.
        admision(Admision(folio * 10 + 1).conFecha(QDate::currentDate().addDays(-1)));
        TFRM301* w = abrir();
        QVERIFY(w);
        QVERIFY2(foco() == w->ComboBox1->lineEdit(), qPrintable(nombre(foco())));
        teclas(texto.isEmpty() ? QString::number(folio) : texto);
        Messages::Script s;
        tecla(Qt::Key_Return);
        if (!carga) {
            QCOMPARE(s.count(), 1);
            QCOMPARE(s.last().kind, Messages::Kind::Information);
            QVERIFY(!w->Ban);
            QVERIFY2(foco() == w->ComboBox1->lineEdit(), qPrintable(nombre(foco())));
            return;
        }
        QCOMPARE(s.count(), 0);
        QVERIFY(w->Ban);
        QCOMPARE(w->Edit1->text(), QString::number(folio));
        QCOMPARE(DMOdonto->Admision1->fieldByName("FOLIO").asInteger(), folio);
        QTest::qWait(30);
        QVERIFY2(foco() == w->RadioGroup2->boton(0), qPrintable(nombre(foco())));
    }

    // The quick registration's "¿Desea llenar la admisión?" Yes opens the questionnaire on the
    // new (authorised) folio with the focus on its "Género", on the option chosen there (by
    // Space, which takes the user on to "&Generar Admisión").
    void registroRapidoEntregaEnGenero()
    {
        loginRecepcion(QStringLiteral("AM"));
        TFRM403 rapido(&principal());
        rapido.mostrar();
        QVERIFY(QTest::qWaitForWindowActive(&rapido));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(rapido.Edit1));
        for (const QString& t :
             {QStringLiteral("ENTREGA"), QStringLiteral("FOCO"), QStringLiteral("LUISA"), QStringLiteral("03041988")}) {
            QTest::keyClicks(QApplication::focusWidget(), t);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        rapido.Masculino->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(rapido.Masculino->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(rapido.BitBtn1));
        {
            Messages::Script s{true};
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(s.texts(), QStringList{TFRM403::PreguntaLlenar});
        }
        auto* w = dynamic_cast<TFRM301*>(FRM301);
        QVERIFY(w);
        QVERIFY(w->Ban);
        QCOMPARE(w->Edit1->text(), QString::number(rapido.folio()));
        QVERIFY(!rapido.isVisible());
        QTest::qWait(30);
        principal().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal()));
        QVERIFY2(foco() == w->RadioGroup2->boton(1), qPrintable(nombre(foco())));
    }

    // The birth date emptied by keys takes the age with it (the one shown was the old date's).
    void fechaVaciadaVaciaLaEdad()
    {
        const int folio = ++m_folio;
        admision(Admision(folio));
        clinica("update datosgenerales set edad = 36 where folio = ?", {folio});
        TFRM301* w = abrir();
        QVERIFY(w);
        w->Edit1->setFocus();
        teclas(QString::number(folio));
        tecla(Qt::Key_Return);
        QVERIFY(w->Ban);
        auto* edad = hijo<kadmo::DBEdit>(*w, "DBEDAD");
        QCOMPARE(edad->text(), QStringLiteral("36"));
        // The gender chosen takes the user on to the birth date.
        QVERIFY2(foco() == w->RadioGroup2->boton(0), qPrintable(nombre(foco())));
        tecla(Qt::Key_Space);
        auto* nacio = hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1");
        QVERIFY2(foco() == nacio, qPrintable(nombre(foco())));
        tecla(Qt::Key_Delete);
        Messages::Script s;
        tecla(Qt::Key_Tab);
        QCOMPARE(s.texts(), QStringList{admisiones::kFechaNacObligatoria});
        QVERIFY(DMOdonto->DatosGenerales1->fieldByName("FECHA_NAC").isNull());
        QVERIFY(DMOdonto->DatosGenerales1->fieldByName("EDAD").isNull());
        QVERIFY(edad->text().isEmpty());
        QVERIFY(w->faltantes().contains("EDAD"));
    }

    // A load puts the workstation's city in "Ciudad" for whoever loads it; an authorised
    // admission keeps its own (empty here, as the quick registration leaves it).
    void ciudadAlCargar_data()
    {
        QTest::addColumn<QString>("acceso");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("ciudad");
        QTest::newRow("recepción") << "AM"
                                   << "PD"
                                   << "LA ARBOLADA";
        QTest::newRow("cajero") << "CA"
                                << "PD"
                                << "LA ARBOLADA";
        QTest::newRow("maestro") << "MA"
                                 << "PD"
                                 << "LA ARBOLADA";
        QTest::newRow("recepción, autorizada") << "AM"
                                               << "AU" << QString();
        QTest::newRow("cajero, autorizada") << "CA"
                                            << "AU" << QString();
    }
    void ciudadAlCargar()
    {
        QFETCH(QString, acceso);
        QFETCH(QString, status);
        QFETCH(QString, ciudad);
        loginRecepcion(acceso);
        const int folio = ++m_folio;
        admision(Admision(folio).conStatus(status));
        TFRM301* w = abrir();
        QVERIFY(w);
        cargar(*w, folio);
        QVERIFY(w->Ban);
        QCOMPARE(de<kadmo::DBEdit>(*w, "CIUDAD")->text(), ciudad);
    }
};

namespace {
QWidget* foco()
{
    QWidget* f = QApplication::focusWidget();
    return f ? f : kadmo::test::ventanaPrincipal().focusWidget();
}
} // namespace

KADMO_TEST_MAIN(TestTfrm301Teclado)
#include "test_tfrm301_teclado.moc"
