// Bad input in every box of the admissions windows: very long text, accents, quotes, %, ;,
// SQL fragments, control characters, typed and pasted into each box the front desk can type
// in, then Enter, a Tab out of it and the window's own buttons that read the boxes. Every
// window is opened as the menu opens it, with the whole client made as start-up makes it and
// the administrator logged in: a clear message in Spanish or a plain refusal, no crash, no
// database words shown, a box tied to a field showing what the field keeps, and no row
// written anywhere.
#include "testmain.h"

#include "admisiones/test_tfrm301_comun.h"
#include "hard/entrada_ventanas.h"

#include "client/admisiones/tfrm301.h"
#include "client/admisiones/tfrm302.h"
#include "client/admisiones/tfrm403.h"
#include "client/admisiones/tfrm407.h"
#include "client/admisiones/tfrm504.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using kadmo::Messages;
using kadmo::Modal;
using kadmo::test::EntradaVentanas;

class TestEntradaAdmisiones : public QObject {
    Q_OBJECT

    std::unique_ptr<EntradaVentanas> m_f;

    // What the cases typed into a window and did not save goes with it: its close asks only
    // that, and is answered Yes.
    void cerrarPerdiendo()
    {
        {
            Messages::Script s{true};
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            QVERIFY(ventanas::cerrarTodas(FRM000->MDIArea));
            for (const QString& t : s.texts())
                QVERIFY2(t.endsWith(QStringLiteral(" ¿Desea cerrar la ventana y perder lo capturado?")), qPrintable(t));
        }
        m_f->cerrar();
    }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<EntradaVentanas>(QStringLiteral("admin"));
        QVERIFY(m_f->dentro());
    }

    void cleanupTestCase()
    {
        qInfo("%d cases", m_f->casos());
        m_f.reset();
    }

    // The questionnaire empty, then with an admission loaded; its guide and urgency dialogs.
    void questionnaire()
    {
        auto* w = qobject_cast<TFRM301*>(m_f->abrir(QStringLiteral("TFRM301"), QStringLiteral("Admisiones")));
        QVERIFY(w);
        QStringList fallas = m_f->probar(w, QStringLiteral("TFRM301 empty"));
        {
            Messages::Script mensajes;
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            w->CargarFolioDirecto(1);
        }
        // Every box of the loaded admission; its values are kept only by "Registrar".
        fallas << m_f->probar(w, QStringLiteral("TFRM301 folio 1"), {}, {QStringLiteral("Edit1")});
        fallas << m_f->enDialogo("TFRM301_1", [w] { w->BitBtnGuiaClick(); });
        fallas << m_f->enDialogo("TFRM301_3", [w] { w->BitBtn4Click(); });
        cerrarPerdiendo();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void statistics()
    {
        auto* w = qobject_cast<TFRM302*>(m_f->abrir(QStringLiteral("TFRM302"), QStringLiteral("Estadisticas")));
        QVERIFY(w);
        // The whole process after every sixth case: it reads every admission of the period.
        int n = 0;
        const QStringList fallas = m_f->probar(w, QStringLiteral("TFRM302"), [&n](QWidget* v) {
            if (n++ % 6 == 0)
                static_cast<TFRM302*>(v)->BitBtn1Click();
        });
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void labels()
    {
        auto* w = qobject_cast<TFRM407*>(m_f->abrir(QStringLiteral("TFRM407"), QStringLiteral("Etiquetas")));
        QVERIFY(w);
        QStringList fallas;
        for (QRadioButton* r : {w->RadioFecha, w->RadioRango}) {
            r->click();
            fallas << m_f->probar(w, QStringLiteral("TFRM407"), [](QWidget* v) {
                auto* e = static_cast<TFRM407*>(v);
                if (e->BitBtn1->isEnabled())
                    e->BitBtn1Click();
                if (e->BitBtn2->isEnabled())
                    e->BitBtn2Click();
            });
        }
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void clinicalHistory()
    {
        auto* w = qobject_cast<TFRM504*>(m_f->abrir(QStringLiteral("TFRM504"), QStringLiteral("Historia Clinica")));
        QVERIFY(w);
        QStringList fallas = m_f->probar(w, QStringLiteral("TFRM504"));
        {
            Messages::Script mensajes;
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            w->CargarFolioDirecto(1);
        }
        fallas << m_f->probar(w, QStringLiteral("TFRM504 folio 1"), {}, {QStringLiteral("Edit1")});
        fallas << m_f->enDialogo("TFRM504_1", [w] { w->BitBtn2Click(); });
        cerrarPerdiendo();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // The whole-run dialogs as their menu commands show them.
    void dialogs_data()
    {
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("clase");
        QTest::newRow("students") << "FRM301_2"
                                  << "TFRM301_2";
        QTest::newRow("quick registration") << "FRM403"
                                            << "TFRM403";
        QTest::newRow("file loans") << "FRM503"
                                    << "TFRM503";
    }
    void dialogs()
    {
        QFETCH(QString, global);
        QFETCH(QString, clase);
        const QByteArray c = clase.toLatin1();
        const QStringList fallas
            = m_f->enDialogo(c.constData(), [global] { ventanas::mostrarDialogo(global, QStringLiteral("Prueba")); });
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // After all of it, every row of every database as it was.
    void nothingWasWritten() { QVERIFY(m_f->nadaEscrito()); }

    // "Registrar" with such texts in two of the questionnaire's boxes stores them as the boxes
    // hold them, as far as the columns hold them; or it is refused with a message.
    void theQuestionnaireStoresWhatWasTyped_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("folio");
        int folio = 9100;
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos())
            QTest::newRow(t.nombre) << t.texto << folio++;
    }
    void theQuestionnaireStoresWhatWasTyped()
    {
        QFETCH(QString, texto);
        QFETCH(int, folio);
        t301::loginRecepcion();
        t301::admision(t301::Admision(folio));
        t301::planDe(folio);
        m_f->tomarInicio();
        auto* w = qobject_cast<TFRM301*>(m_f->abrir(QStringLiteral("TFRM301"), QStringLiteral("Admisiones")));
        QVERIFY(w);
        QString domicilio, colonia;
        Messages::Script mensajes{true, true, true};
        {
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            t301::cargar(*w, folio);
            t301::llenarCuestionario(*w);
            auto* d = t301::de<kadmo::DBEdit>(*w, QStringLiteral("DOMICILIO"));
            auto* c = t301::de<kadmo::DBEdit>(*w, QStringLiteral("COLONIA"));
            QVERIFY(d && c);
            kadmo::test::escribirEn(d, texto, true);
            kadmo::test::escribirEn(c, texto, true);
            domicilio = d->text();
            colonia = c->text();
            if (w->BitBtn1->isEnabled())
                w->BitBtn1Click();
        }
        cerrarPerdiendo();
        for (const Messages::Shown& s : mensajes.shown())
            QVERIFY2(!kadmo::test::esTecnico(s.text), qPrintable(s.text));
        const QStringList fila = m_f->bases().clinica().filas(
            QStringLiteral("select a.folio, d.domicilio, d.colonia from admision a join datosgenerales d "
                           "on d.folio = a.folio where a.folio = %1")
                .arg(folio));
        QCOMPARE(fila.size(), 1);
        const QStringList partes = fila.first().split(QLatin1Char('|'));
        if (!mensajes.texts().join(QLatin1Char('\n')).contains(QStringLiteral("registrada correctamente"))) {
            // Not registered: said so, and nothing written.
            QVERIFY2(mensajes.count() > 0, "refused without a word");
            QVERIFY2(m_f->nadaEscrito(), qPrintable(mensajes.texts().join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(partes.value(1), domicilio.left(50).trimmed());
        QCOMPARE(partes.value(2), colonia.left(40).trimmed());
    }

    // A patient registered with such names (pasted into the three boxes) keeps them as the
    // boxes hold them, as far as the columns hold them; or the registration is refused with
    // a message and writes nothing.
    void quickRegistrationKeepsTheNamesAsTyped_data()
    {
        QTest::addColumn<QString>("texto");
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos())
            QTest::newRow(t.nombre) << t.texto;
    }
    void quickRegistrationKeepsTheNamesAsTyped()
    {
        QFETCH(QString, texto);
        kadmo::test::Bases& b = m_f->bases();
        const QString ultimo = QStringLiteral("select folio from datosgenerales order by 1");
        const QStringList antes = b.clinica().filas(ultimo);
        const QList<QMap<QString, QStringList>> todo = b.contenido();
        // No to "fill the admission now?" (and to a similar patient, if one is asked of).
        Messages::Script mensajes{false, false};
        Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
        ventanas::mostrarDialogo(QStringLiteral("FRM403"), QStringLiteral("Prueba"));
        QVERIFY(FRM403 && FRM403->isVisible());
        for (QLineEdit* e : {FRM403->Edit1, FRM403->Edit2, FRM403->Edit3})
            kadmo::test::escribirEn(e, texto, true);
        const QStringList escritos{FRM403->Edit1->text(), FRM403->Edit2->text(), FRM403->Edit3->text()};
        FRM403->DateEdit1->setDate(QDate(1990, 1, 2));
        FRM403->DateEdit1Exit();
        FRM403->findChild<QRadioButton*>()->click();
        if (FRM403->BitBtn1->isEnabled())
            FRM403->BitBtn1Click();
        FRM403->hide();
        for (const Messages::Shown& s : mensajes.shown())
            QVERIFY2(!kadmo::test::esTecnico(s.text), qPrintable(s.text));
        QStringList despues = b.clinica().filas(ultimo);
        for (const QString& f : antes)
            despues.removeOne(f);
        if (despues.isEmpty()) {
            // Refused: nothing of it written.
            const auto ahora = b.contenido();
            QStringList dif;
            for (int i = 0; i < ahora.size(); ++i)
                for (auto it = ahora.at(i).cbegin(); it != ahora.at(i).cend(); ++it)
                    if (todo.at(i).value(it.key()) != it.value())
                        for (const QString& f : it.value())
                            if (!todo.at(i).value(it.key()).contains(f))
                                dif << it.key() + QStringLiteral(": ") + f.left(120);
            QVERIFY2(dif.isEmpty(), qPrintable(dif.join('\n') + " | " + mensajes.texts().join(QLatin1Char('\n'))));
            QVERIFY2(mensajes.count() > 0 || escritos.at(1).trimmed().isEmpty(), "refused without a word");
            return;
        }
        const QStringList fila = b.clinica().filas(
            QStringLiteral("select paterno, materno, paciente from datosgenerales where folio = ") + despues.first());
        QCOMPARE(fila.size(), 1);
        const QStringList guardado = fila.first().split(QLatin1Char('|'));
        for (int i = 0; i < 3; ++i) {
            const QString esperado = escritos.at(i).left(i == 2 ? 70 : 40).trimmed();
            QCOMPARE(guardado.value(i), esperado);
        }
        m_f->tomarInicio();
    }
};

KADMO_TEST_MAIN(TestEntradaAdmisiones)
#include "test_entrada_admisiones.moc"
