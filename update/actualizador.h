#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kadmo::ftp {
class Cliente;
}

namespace kadmo::actualizacion {

// The sections of the download list, in the order they run.
QStringList secciones(); // app, help, ini, images, dll, sql, delete

// The name an entry line of a section gives, the whole line (key and "=" included) taken
// through the rule of the list: outside `dll` every "=" goes, ".zip" (app, delete) or ".chm"
// (help) go in any case, and a leading digit goes with every other copy of that digit; in
// `dll` the first character goes and then every "=".
QString nombreDeEntrada(const QString& seccion, const QString& linea);

// The files of the server and of the update folder.
inline const QString kArchivo = QStringLiteral("kadmo.zip");
inline const QString kLista = QStringLiteral("kadmodownload.ini");
inline const QString kVersion = QStringLiteral("kadmoversion.ini");
inline const QString kFirma = QStringLiteral(".sig");
// What the updater starts the client with after an update that did not go through: that
// run does not hand over again by itself.
inline const QString kTrasFalla = QStringLiteral("--tras-actualizacion-fallida");

// What the procedure is given from outside.
struct Entorno {
    // The publisher's Ed25519 public key: nothing downloaded is trusted without it.
    QByteArray clavePublica;
    // The pauses of the procedure (two seconds each); the window keeps repainting.
    std::function<void(int milisegundos)> esperar;
    // Lets the window repaint and answer ("process pending messages").
    std::function<void()> procesar;
    // Tests: a target that cannot be replaced, as a file in use would be.
    std::function<bool(const QString& destino)> bloqueado;
};

// The update procedure: download, check, place, upgrade the database, start the client.
// Every stop shows its message and puts back what the run had changed in the installation;
// the client is then started again when the window closes (terminarTrasParada).
class Actualizador {
public:
    explicit Actualizador(Entorno entorno);
    ~Actualizador();

    // What the window shows.
    std::function<void(const QString&)> alTitulo;  // Label0
    std::function<void(const QString&)> alDetalle; // Label1
    std::function<void(int)> alMaximo;             // the bar's maximum, in KiB
    std::function<void(int)> alPosicion;           // the bar's position, in KiB

    // The whole procedure. True when the client was started; false after a stop (its
    // message was shown).
    bool ejecutar();
    bool detenida() const { return m_detenida; }
    // The client after a stop, told that the update did not go through. False when it could
    // not be started (reported).
    bool terminarTrasParada();

    // One download, as the window does it: size, delete the local file, fetch into it. A
    // failure shows "Error" and the procedure goes on. True when the file arrived.
    bool Bajar(const QString& local, bool avisar = true);

private:
    struct Parada {};
    struct Plan;
    class Colocacion;

    Entorno m_entorno;
    std::unique_ptr<ftp::Cliente> m_ftp;
    std::unique_ptr<Colocacion> m_colocacion;
    QStringList m_creados;     // files of this run in the update folder
    QStringList m_verificados; // archives whose contents are trusted
    bool m_detenida = false;

    void titulo(const QString& t);
    void detalle(const QString& t);
    void esperar();
    void procesar();
    [[noreturn]] void detener(const QString& texto, const QString& detalle = {});

    void Conectar();
    void verificarFirmas();
    Plan planear();
    void ExtraerArchivos(const QStringList& nombres);
    void copiar(const QString& origen, const QString& destino);
    void SQLFiles(const QStringList& nombres);
    void actualizarBase();
    void DeleteFiles(const QStringList& rutas);
    void Asistente();
    void limpiar();
};

// The folder of the updater and its files (update.per, the downloads).
QString carpetaDeActualizacion();

} // namespace kadmo::actualizacion
