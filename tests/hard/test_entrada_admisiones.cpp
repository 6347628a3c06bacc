// Bad input in every box of the admissions windows: very long text, accents, quotes, %, ;,
// SQL fragments, control characters, typed and pasted into each box the front desk can type
// in, then Enter, a Tab out of it and the window's own buttons that read the boxes. Every
// window is opened as the menu opens it, with the whole client made as start-up makes it and
// the administrator logged in: a clear message in Spanish or a plain refusal, no crash, no
// database words shown, and no row written anywhere.
#include "testmain.h"

#include "entradamala.h"
#include "forcedwrites.h"
#include "testinstallation.h"

#include "client/admisiones/tfrm301.h"
#include "client/admisiones/tfrm302.h"
#include "client/admisiones/tfrm407.h"
#include "client/admisiones/tfrm504.h"
#include "client/app/arranque.h"
#include "client/install/installation.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using kadmo::Messages;
using kadmo::Modal;
using kadmo::test::Bases;
using kadmo::test::probarCajas;
using kadmo::test::TestInstallation;

namespace {

QString lista(const QStringList& fallas)
{
    return fallas.mid(0, 60).join(QLatin1Char('\n')) + QStringLiteral("\n(%1 in all)").arg(fallas.size());
}

} // namespace

class TestEntradaAdmisiones : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<Bases> m_bases;
    std::unique_ptr<kadmo::RecordingSink> m_salida;
    QList<QMap<QString, QStringList>> m_inicio;
    int m_casos = 0;

    // A work window opened from the menu; the client's own factory makes it.
    QWidget* abrir(const QString& clase, const QString& titulo)
    {
        Messages::Script mensajes;
        QWidget* w = ventanas::abrir(*FRM000, clase, titulo);
        if (w)
            w->show();
        return w;
    }

    void cerrar()
    {
        Messages::Script mensajes;
        ventanas::cerrarTodas(FRM000->MDIArea);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs `mostrar` (a menu command or a button that shows a dialog modally) and, when the
    // dialog of class `clase` comes, tries every box of it; every other dialog is refused.
    QStringList enDialogo(const char* clase, const std::function<void()>& mostrar,
                          const std::function<void(QWidget*)>& acciones = {})
    {
        QStringList fallas;
        bool visto = false;
        Modal::Script dialogos([&](QDialog* d) {
            if (visto || !d->inherits(clase))
                return int(QDialog::Rejected);
            visto = true;
            fallas << probarCajas(d, QString::fromLatin1(clase), *m_bases, acciones, {}, &m_casos);
            return int(QDialog::Rejected);
        });
        Messages::Script mensajes;
        mostrar();
        // A dialog the command shows without a modal loop: the one of the class on screen.
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (visto || !t->isVisible() || !t->inherits(clase))
                continue;
            visto = true;
            fallas << probarCajas(t, QString::fromLatin1(clase), *m_bases, acciones, {}, &m_casos);
            t->hide();
        }
        if (!visto)
            fallas << QStringLiteral("%1 was not shown").arg(QLatin1String(clase));
        return fallas;
    }

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true, true);
        // Durability is not what this test is about: commits need not wait for the disk.
        for (const QString& f :
             {Installation::clinicDatabase(), Installation::financeDatabase(), Installation::localDatabase()})
            kadmo::test::setForcedWrites(f, false);
        QString pass;
        for (const auto& u : m_inst->users())
            if (u.usuario == QLatin1String("admin"))
                pass = u.password;
        {
            Messages::Script mensajes;
            Arranque::crear();
            TFRMAcceso d(FRM000);
            QVERIFY(d.Ingresar(QStringLiteral("admin"), pass));
        }
        FRM000->show();
        m_salida = std::make_unique<kadmo::RecordingSink>(kadmo::RecordingSink::CaptureOutputs);
        m_bases = std::make_unique<Bases>();
        m_inicio = m_bases->contenido();
    }

    void cleanupTestCase()
    {
        cerrar();
        m_salida.reset();
        m_bases.reset();
        {
            Messages::Script mensajes;
            Arranque::destruir();
        }
        m_inst.reset();
        kadmo::AppControl::reset();
        qInfo("%d cases", m_casos);
    }

    // The questionnaire empty, then with an admission loaded; its guide and urgency dialogs.
    void questionnaire()
    {
        auto* w = qobject_cast<TFRM301*>(abrir(QStringLiteral("TFRM301"), QStringLiteral("Admisiones")));
        QVERIFY(w);
        QStringList fallas = probarCajas(w, QStringLiteral("TFRM301 empty"), *m_bases, {}, {}, &m_casos);
        {
            Messages::Script mensajes;
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            w->CargarFolioDirecto(1);
        }
        // Every box of the loaded admission; its values are kept only by "Registrar".
        fallas << probarCajas(w, QStringLiteral("TFRM301 folio 1"), *m_bases, {}, {QStringLiteral("Edit1")}, &m_casos);
        fallas << enDialogo("TFRM301_1", [w] { w->BitBtnGuiaClick(); });
        cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(lista(fallas)));
    }

    void statistics()
    {
        auto* w = qobject_cast<TFRM302*>(abrir(QStringLiteral("TFRM302"), QStringLiteral("Estadisticas")));
        QVERIFY(w);
        const QStringList fallas = probarCajas(
            w, QStringLiteral("TFRM302"), *m_bases, [](QWidget* v) { static_cast<TFRM302*>(v)->BitBtn1Click(); }, {},
            &m_casos);
        cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(lista(fallas)));
    }

    void labels()
    {
        auto* w = qobject_cast<TFRM407*>(abrir(QStringLiteral("TFRM407"), QStringLiteral("Etiquetas")));
        QVERIFY(w);
        QStringList fallas;
        for (QRadioButton* r : {w->RadioFecha, w->RadioRango}) {
            r->click();
            fallas << probarCajas(
                w, QStringLiteral("TFRM407"), *m_bases,
                [](QWidget* v) {
                    auto* e = static_cast<TFRM407*>(v);
                    if (e->BitBtn1->isEnabled())
                        e->BitBtn1Click();
                    if (e->BitBtn2->isEnabled())
                        e->BitBtn2Click();
                },
                {}, &m_casos);
        }
        cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(lista(fallas)));
    }

    void clinicalHistory()
    {
        auto* w = qobject_cast<TFRM504*>(abrir(QStringLiteral("TFRM504"), QStringLiteral("Historia Clinica")));
        QVERIFY(w);
        QStringList fallas = probarCajas(w, QStringLiteral("TFRM504"), *m_bases, {}, {}, &m_casos);
        cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(lista(fallas)));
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
            = enDialogo(c.constData(), [global] { ventanas::mostrarDialogo(global, QStringLiteral("Prueba")); });
        QVERIFY2(fallas.isEmpty(), qPrintable(lista(fallas)));
    }

    // After all of it, every row of every database as it was.
    void nothingWasWritten() { QCOMPARE(m_bases->contenido(), m_inicio); }
};

KADMO_TEST_MAIN(TestEntradaAdmisiones)
#include "test_entrada_admisiones.moc"
