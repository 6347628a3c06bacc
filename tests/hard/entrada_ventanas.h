#pragma once
// What the bad-input tests of whole windows share: the client made as start-up makes it, a
// user logged in through the login dialog, work windows opened as the menu opens them, and
// every box of a window, or of a dialog a command shows, tried with every bad text.
#include "entradamala.h"
#include "forcedwrites.h"
#include "testinstallation.h"

#include "client/app/arranque.h"
#include "client/install/installation.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>

namespace kadmo::test {

class EntradaVentanas {
public:
    // The demo installation (with its patients, student and notes when `recorrido`), the
    // client's whole-run objects, `usuario` logged in, every print and preview recorded.
    explicit EntradaVentanas(const QString& usuario, bool recorrido = true)
        : m_inst(std::make_unique<TestInstallation>(true, recorrido))
    {
        // Durability is not what these tests are about: commits need not wait for the disk.
        for (const QString& f :
             {Installation::clinicDatabase(), Installation::financeDatabase(), Installation::localDatabase()})
            setForcedWrites(f, false);
        QString pass;
        for (const auto& u : m_inst->users())
            if (u.usuario == usuario)
                pass = u.password;
        {
            Messages::Script mensajes;
            Arranque::crear();
            TFRMAcceso d(FRM000);
            m_dentro = d.Ingresar(usuario, pass);
        }
        FRM000->show();
        m_salida = std::make_unique<RecordingSink>(RecordingSink::CaptureOutputs);
        m_bases = std::make_unique<Bases>();
        m_inicio = m_bases->contenido();
    }
    ~EntradaVentanas()
    {
        cerrar();
        m_salida.reset();
        m_bases.reset();
        {
            Messages::Script mensajes;
            Arranque::destruir();
        }
        m_inst.reset();
        AppControl::reset();
    }
    EntradaVentanas(const EntradaVentanas&) = delete;
    EntradaVentanas& operator=(const EntradaVentanas&) = delete;

    bool dentro() const { return m_dentro; }
    TestInstallation& instalacion() { return *m_inst; }
    Bases& bases() { return *m_bases; }
    RecordingSink& salida() { return *m_salida; }
    int casos() const { return m_casos; }
    // Every row of every database as it was when the fixture was made.
    bool nadaEscrito() { return m_bases->contenido() == m_inicio; }
    // What the cases that save may write is taken as the new start.
    void tomarInicio() { m_inicio = m_bases->contenido(); }

    // A work window opened from the menu: the client's own factory makes it.
    QWidget* abrir(const QString& clase, const QString& titulo)
    {
        Messages::Script mensajes;
        Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
        QWidget* w = ventanas::abrir(*FRM000, clase, titulo);
        if (w)
            w->show();
        return w;
    }

    void cerrar()
    {
        Messages::Script mensajes;
        Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
        ventanas::cerrarTodas(FRM000->MDIArea);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList probar(QWidget* ventana, const QString& nombre, const std::function<void(QWidget*)>& acciones = {},
                       const QStringList& salvo = {})
    {
        return probarCajas(ventana, nombre, *m_bases, acciones, salvo, &m_casos);
    }

    // Runs `mostrar` (a menu command or a button that shows a dialog) and, when the dialog
    // of class `clase` comes (modal, or shown without a loop), tries every box of it; every
    // other dialog is refused.
    QStringList enDialogo(const char* clase, const std::function<void()>& mostrar,
                          const std::function<void(QWidget*)>& acciones = {})
    {
        QStringList fallas;
        bool visto = false;
        Modal::Script dialogos([&](QDialog* d) {
            if (visto || !d->inherits(clase))
                return int(QDialog::Rejected);
            visto = true;
            fallas << probar(d, QString::fromLatin1(clase), acciones);
            return int(QDialog::Rejected);
        });
        Messages::Script mensajes;
        mostrar();
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (visto || !t->isVisible() || !t->inherits(clase))
                continue;
            visto = true;
            fallas << probar(t, QString::fromLatin1(clase), acciones);
            t->hide();
        }
        if (!visto)
            fallas << QStringLiteral("%1 was not shown").arg(QLatin1String(clase));
        return fallas;
    }

    static QString lista(const QStringList& fallas)
    {
        return fallas.mid(0, 60).join(QLatin1Char('\n')) + QStringLiteral("\n(%1 in all)").arg(fallas.size());
    }

private:
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<RecordingSink> m_salida;
    std::unique_ptr<Bases> m_bases;
    QList<QMap<QString, QStringList>> m_inicio;
    bool m_dentro = false;
    int m_casos = 0;
};

} // namespace kadmo::test
