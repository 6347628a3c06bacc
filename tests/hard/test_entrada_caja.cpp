// Bad input in every box of the cashier's windows: very long text, accents, quotes, %, ;,
// SQL fragments, control characters, typed and pasted into each box the cashier can type in,
// then Enter, a Tab out of it and the window's own look-up buttons. Every window is opened as
// the menu opens it (the whole-run dialogs as their owners hold them), with the whole client
// made as start-up makes it and the cashier logged in: a clear message in Spanish or a plain
// refusal, no crash, no database words shown, and no row written anywhere.
#include "testmain.h"

#include "hard/entrada_ventanas.h"

#include "client/caja/tfrm401.h"
#include "client/caja/tfrm402.h"
#include "client/caja/tfrm404.h"
#include "client/caja/tfrm404_1.h"
#include "client/caja/tfrm405.h"
#include "client/caja/tfrm801.h"
#include "client/caja/tfrmalumnos.h"
#include "client/caja/tfrmestadocta.h"
#include "client/caja/tfrmpaciente.h"
#include "client/install/installation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using kadmo::Messages;
using kadmo::Modal;
using kadmo::test::EntradaVentanas;
using kadmo::test::TestInstallation;

class TestEntradaCaja : public QObject {
    Q_OBJECT

    std::unique_ptr<EntradaVentanas> m_f;

    // A dialog the client keeps for the whole run, shown as its owner shows it.
    QStringList dialogo(QDialog* d, const QString& nombre, const std::function<void()>& preparar,
                        const std::function<void(QWidget*)>& acciones = {})
    {
        if (!d)
            return {nombre + QStringLiteral(" does not exist")};
        {
            Messages::Script mensajes;
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            d->show();
            if (preparar)
                preparar();
        }
        QStringList fallas = m_f->probar(d, nombre, acciones);
        d->hide();
        return fallas;
    }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<EntradaVentanas>(QStringLiteral("cajero"));
        QVERIFY(m_f->dentro());
        // A consulted note's lines are shown through the workstation's own table.
        m_f->bases().tablaDeTrabajo(QStringLiteral("DETALLEVTAS"));
        m_f->tomarInicio();
    }

    void cleanupTestCase()
    {
        qInfo("%d cases", m_f->casos());
        m_f.reset();
    }

    // The look-up by names, by file, by student and by employee, and each with its button.
    void patientLookUp()
    {
        auto* w = qobject_cast<TFRM402*>(m_f->abrir(QStringLiteral("TFRM402"), QStringLiteral("Consulta")));
        QVERIFY(w);
        QStringList fallas;
        const int modos = int(w->RadioGroup1->findChildren<QRadioButton*>().size());
        QVERIFY(modos >= 2);
        for (int i = 0; i < modos; ++i) {
            {
                Messages::Script mensajes;
                w->RadioGroup1Click(i);
            }
            fallas << m_f->probar(w, QStringLiteral("TFRM402 mode %1").arg(i), [](QWidget* v) {
                auto* e = static_cast<TFRM402*>(v);
                if (e->BitBtn1->isEnabled())
                    e->BitBtn1Click();
            });
        }
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void cancellation()
    {
        auto* w = qobject_cast<TFRM404*>(m_f->abrir(QStringLiteral("TFRM404"), QStringLiteral("Cancelacion")));
        QVERIFY(w);
        QStringList fallas = m_f->probar(w, QStringLiteral("TFRM404"));
        m_f->cerrar();
        // The reason of a cancellation, as the cancellation shows it (backed out: Cancel).
        fallas << dialogo(FRM404_1, QStringLiteral("TFRM404_1"), [] { FRM404_1->FormShow(); });
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void cashCut()
    {
        auto* w = qobject_cast<TFRM405*>(m_f->abrir(QStringLiteral("TFRM405"), QStringLiteral("Corte")));
        QVERIFY(w);
        const QStringList fallas = m_f->probar(w, QStringLiteral("TFRM405"));
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void accountStatement()
    {
        auto* w = qobject_cast<TFRMEstadoCta*>(
            m_f->abrir(QStringLiteral("TFRMEstadoCta"), QStringLiteral("Estado de Cuenta")));
        QVERIFY(w);
        QStringList fallas = m_f->probar(w, QStringLiteral("TFRMEstadoCta"));
        {
            // The list with its filter row.
            Messages::Script mensajes;
            w->SpeedButton1Click();
            w->SpeedButton2Click();
        }
        fallas << m_f->probar(w, QStringLiteral("TFRMEstadoCta list"),
                              [](QWidget* v) { static_cast<TFRMEstadoCta*>(v)->BitBtn1Click(); });
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void incompleteReceipts()
    {
        const QStringList fallas = m_f->enDialogo(
            "TFRM801", [] { ventanas::mostrarDialogo(QStringLiteral("FRM801"), QStringLiteral("Prueba")); });
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // The employee and the student pickers of the payment window.
    void pickers()
    {
        QStringList fallas = dialogo(
            FRMPaciente, QStringLiteral("TFRMPaciente"), [] { FRMPaciente->FormShow(); },
            [](QWidget*) { FRMPaciente->BitBtn1Click(); });
        fallas << dialogo(FRMAlumnos, QStringLiteral("TFRMAlumnos"), [] { FRMAlumnos->FormActivate(); });
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // After all of it, every row of every database as it was.
    void nothingWasWritten() { QVERIFY(m_f->nadaEscrito()); }

    // The correction of a patient's names in the look-up stores them as the boxes hold them,
    // as far as the columns hold them, or is refused with a message and writes nothing.
    void aCorrectedNameIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("texto");
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos())
            QTest::newRow(t.nombre) << t.texto;
    }
    void aCorrectedNameIsStoredAsTyped()
    {
        QFETCH(QString, texto);
        kadmo::test::Bases& b = m_f->bases();
        TestInstallation::exec(Installation::clinicDatabase(),
                               QStringLiteral("update datosgenerales set paterno = 'GARCIA', materno = 'LOPEZ', "
                                              "paciente = 'MARIA', nombre = 'GARCIA LOPEZ MARIA' where folio = 1"));
        const QList<QMap<QString, QStringList>> antes = b.contenido();
        auto* w = qobject_cast<TFRM402*>(m_f->abrir(QStringLiteral("TFRM402"), QStringLiteral("Consulta")));
        QVERIFY(w);
        QStringList escritos;
        {
            Messages::Script mensajes{true};
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            w->Edit1->setText(QStringLiteral("GARCIA"));
            w->Edit2->setText(QStringLiteral("LOPEZ"));
            w->Edit3->setText(QStringLiteral("MARIA"));
            w->BitBtn1Click();
            w->BitBtn4Click();
            QVERIFY2(w->Edit7->isEnabled(), "the correction did not start");
            for (QLineEdit* e : {w->Edit7, w->Edit8, w->Edit9}) {
                kadmo::test::escribirEn(e, texto, true);
                escritos << e->text();
            }
            w->BitBtn4Click();
            for (const Messages::Shown& s : mensajes.shown())
                QVERIFY2(!kadmo::test::esTecnico(s.text), qPrintable(s.text));
            if (!mensajes.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Información actualizada"))) {
                // Refused: with a message, and nothing of it written.
                m_f->cerrar();
                QVERIFY2(mensajes.count() > 1, qPrintable(mensajes.texts().join(QLatin1Char('\n'))));
                const auto ahora = b.contenido();
                QStringList dif;
                for (int i = 0; i < ahora.size(); ++i)
                    for (auto it = ahora.at(i).cbegin(); it != ahora.at(i).cend(); ++it)
                        if (antes.at(i).value(it.key()) != it.value())
                            dif << it.key();
                QVERIFY2(dif.isEmpty(), qPrintable(dif.join(' ') + " | " + mensajes.texts().join(QLatin1Char('\n'))));
                return;
            }
        }
        m_f->cerrar();
        const QStringList fila = b.clinica().filas(
            QStringLiteral("select paterno, materno, paciente from datosgenerales where folio = 1"));
        QCOMPARE(fila.size(), 1);
        const QStringList guardado = fila.first().split(QLatin1Char('|'));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(guardado.value(i), escritos.at(i).left(i == 2 ? 70 : 40).trimmed());
        m_f->tomarInicio();
    }
};

KADMO_TEST_MAIN(TestEntradaCaja)
#include "test_entrada_caja.moc"
