#include "client/install/installation.h"
#include "platform/paths.h"

#include <QGuiApplication>
#include <QTextStream>

// Creates the default installation when the root has none, and says the demo users'
// passwords once: they are kept only as hashes.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QString root = kadmo::Paths::root();
    try {
        if (Installation::interrupted()) {
            out << "La instalación en " << root
                << " quedó incompleta (se interrumpió su creación o faltó espacio en disco): se crea de nuevo.\n";
            out.flush();
            Installation::discardInterrupted();
        } else if (Installation::exists()) {
            out << "Instalación existente en " << root << ": se usa tal como está.\n";
            return 0;
        }
        const QList<Installation::Usuario> users = Installation::create();
        out << "Instalación de demostración creada en " << root << ".\n"
            << "Anote estas contraseñas; no se volverán a mostrar:\n";
        for (const Installation::Usuario& u : users)
            out << "  " << u.usuario.leftJustified(8) << "  " << u.password << "   (" << u.nombre << ")\n";
    } catch (const std::exception& e) {
        QTextStream(stderr) << "No se pudo crear la instalación: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}
