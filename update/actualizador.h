#pragma once
#include "platform/app/versioninstalada.h"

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
// The workstation's own files beside the updater: the journal of a run, the version last
// installed, and the publisher's public key when the build carries none.
inline const QString kDiario = QStringLiteral("actualizacion.diario");
inline const QString kClave = QStringLiteral("kadmo-publicacion.pub");
// The section of the signed list that binds a publication together: its version and the
// hash (SHA-256, hexadecimal) of the archive published with it.
inline const QString kPublicacion = QStringLiteral("publicacion");

// What the procedure is given from outside.
struct Entorno {
    // The publisher's Ed25519 public key: nothing downloaded is trusted without it; and why
    // the installation has none, when it has none.
    QByteArray clavePublica;
    QString sinClave;
    // The version this updater was built with: the installed one until an update records
    // another.
    QString versionPropia;
    // The user asked to download the installed version again.
    bool deNuevo = false;
    // The pauses of the procedure (two seconds each); the window keeps repainting.
    std::function<void(int milisegundos)> esperar;
    // Lets the window repaint and answer ("process pending messages").
    std::function<void()> procesar;
    // Tests: a target that cannot be replaced, as a file in use would be.
    std::function<bool(const QString& destino)> bloqueado;
    // Tests: each step of a run as it is reached (a kill at each of them).
    std::function<void(const QString& paso)> alPaso;
};

// The publisher's key of this installation: the one the build carries, else the file kClave
// beside the updater, trusted only when no one but its owner (the account that runs the
// updater, or root) can write it. Empty with `porQue` filled when there is none to trust.
QByteArray claveDeLaInstalacion(const QByteArray& compilada, QString* porQue);

// The update procedure: download, check, place, upgrade the database, start the client.
// The signed list is fetched and checked first: an old or repeated version is refused
// before its archive is downloaded. A stop before the database changed shows its message
// and puts back what the run had changed in the installation; the client is then started
// again when the window closes (terminarTrasParada). After the database changed nothing can
// be put back: a stop says so, leaves the files placed and keeps the journal. The next run
// restores the previous files or completes the interrupted update first, and says which: it
// completes it with the publication the server has then (a corrected one of the same
// version, or a newer one that supersedes it), and from the downloads kept only when the
// server is out of reach or has nothing of that version or newer. Each upgrade statement is
// recorded as committed in the clinic database, in its own transaction, so none runs twice.
// A workstation whose clinic database is on a server never changes that database's schema:
// the server's administrator upgrades it there first.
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
    // The stop came after the database had been upgraded: the client is not started.
    bool baseCambiada() const { return m_baseTocada; }
    // The client after a stop, told that the update did not go through. False when it could
    // not be started (reported).
    bool terminarTrasParada();

    // One download, as the window does it: size, delete the local file, fetch into it. A
    // failure shows "Error" and the procedure goes on. True when the file arrived. The remote
    // file is the one of the local file's name unless `remoto` names another.
    bool Bajar(const QString& local, bool avisar = true, const QString& remoto = {});

private:
    struct Parada {};
    struct Plan;
    class Colocacion;
    class Diario;
    enum class Recuperacion { Nada, Restaurada, Reanudar, Completada };

    Entorno m_entorno;
    std::unique_ptr<Diario> m_diario;
    bool m_baseTocada = false;    // an upgrade statement was committed (this run or one interrupted)
    bool m_reanudando = false;    // completing an interrupted run
    QString m_versionReanudada;   // its version
    QString m_version;            // the version being installed
    QByteArray m_hashArchivo;     // the hash of its archive, as its signed list names it
    bool m_mejoraCorrida = false; // this run ran an upgrade statement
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
    // A stop while placing: what failed, and what that leaves.
    [[noreturn]] void detenerColocando(const QString& causa, const QString& detalle = {});
    void paso(const QString& nombre);

    Recuperacion recuperar();
    void restaurar(const QStringList& lineas);
    void quitarDescargas();
    void verificarVersion();

    void Conectar();
    bool conectarSiSePuede();
    void descargar();
    bool publicacionDelServidor();
    QString revisarLista(const QString& lista, QString* version, QByteArray* hash) const;
    QString revisarArchivo(const QString& archivo, const QByteArray& hash, const QString& version) const;
    void verificarLista();
    void verificarArchivo();
    Plan planear();
    void ExtraerArchivos(const QStringList& nombres);
    // One entry of a copy section (help, ini, images, dll, sql) to its folder.
    void copiar(const QString& seccion, const QString& nombre);
    void esperarAlCliente();
    void actualizarBase();
    void DeleteFiles(const QStringList& rutas);
    void Asistente();
    void limpiar();
};

// The end of the session (SIGTERM, SIGINT, SIGHUP) ends the program's loops, starting
// nothing (kadmo::terminacion). Called at the start and again after each database step:
// the engine's own handlers, under which the signal is lost, are replaced again.
void atenderTerminacion();

// The folder of the updater and its files (update.per, the downloads).
QString carpetaDeActualizacion();

} // namespace kadmo::actualizacion
