// kadmo-publicar: makes an update for the workstations from a build and signs it.
//   kadmo-publicar claves <secreta> <publica>
//   kadmo-publicar publicar <carpeta> <salida> <version> <secreta> [--borrar C:\KADMO\...]...
#include "update/publicacion.h"

#include "platform/security/firma.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {
// Prints the help to stderr and returns 2, the exit code for a malformed command line; 1 is kept
// for a publication or key operation that failed.
int uso()
{
    std::fputs("Uso:\n"
               "  kadmo-publicar claves <clave-secreta> <clave-publica>\n"
               "      crea un par de claves; la pública se da al compilar update\n"
               "      (cmake -DKADMO_CLAVE_PUBLICACION=$(cat clave-publica)) o se instala junto a él\n"
               "      como Update/kadmo-publicacion.pub, que solo su dueño pueda modificar\n"
               "  kadmo-publicar publicar <carpeta> <salida> <version> <clave-secreta> [--borrar RUTA]...\n"
               "      <carpeta> tiene el programa kadmo, KADMO.chm y lo demás que se publica\n"
               "      <version> debe ser posterior a la instalada en las estaciones\n"
               "      (ayudas .chm, configuraciones .ini, sql.ini, imágenes, bibliotecas .dll);\n"
               "      en <salida> quedan kadmo.zip, kadmodownload.ini con sus firmas .sig y kadmoversion.ini;\n"
               "      no se publica ni se borra lo propio de cada estación (Update/update y sus archivos,\n"
               "      kadmo.ini, conexion.ini, las bases de datos)\n",
               stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // Must exist before arguments() is called. mid(1) drops the program's name, so a[0] is the
    // command.
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    try {
        if (a.size() == 3 && a[0] == QLatin1String("claves")) {
            kadmo::publicacion::generarClaves(a[1], a[2]);
            std::printf("Claves creadas: %s (secreta, guárdela fuera de las estaciones) y %s (pública).\n",
                        qPrintable(a[1]), qPrintable(a[2]));
            return 0;
        }
        // The command and its four values take a[0] to a[4]; the options start at 5.
        if (a.size() >= 5 && a[0] == QLatin1String("publicar")) {
            kadmo::publicacion::Pedido p;
            p.origen = a[1];
            p.salida = a[2];
            p.version = a[3];
            // The key is loaded before the options are parsed, so an unreadable key is reported
            // ahead of a wrong option.
            p.secreta = kadmo::publicacion::leerClave(a[4], kadmo::firma::kBytesSecreta);
            // Each option uses two arguments, the second taken by ++i. With --borrar X --borrar Y,
            // i is 5 and takes a[6], then 7 and takes a[8]. A last --borrar without a path, or
            // another word in its place, ends in the usage text before anything is published.
            for (qsizetype i = 5; i < a.size(); ++i) {
                if (a[i] != QLatin1String("--borrar") || i + 1 >= a.size())
                    return uso();
                p.borrar.append(a[++i]);
            }
            kadmo::publicacion::publicar(p);
            std::printf("Publicación %s lista en %s.\n", qPrintable(p.version), qPrintable(p.salida));
            return 0;
        }
    } catch (const kadmo::publicacion::PublicacionError& e) {
        std::fprintf(stderr, "kadmo-publicar: %s\n", qPrintable(e.texto()));
        return 1;
    }
    // Reached by an unknown command or a wrong number of arguments; both commands return inside
    // the try.
    return uso();
}
