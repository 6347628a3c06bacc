#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kadmo::publicacion {

class PublicacionError : public std::runtime_error {
public:
    explicit PublicacionError(const QString& texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// What a publication is made of.
struct Pedido {
    QString origen;     // a folder with the new client (kadmo), its help (KADMO.chm) and the rest
    QString salida;     // where the files for the server are written
    QString version;    // the published version, as the client's own file version reads
    QByteArray secreta; // the publisher's Ed25519 secret key
    QStringList borrar; // files the workstations remove ("C:\KADMO\...")
};

// Writes into `salida`: kadmo.zip (every file of `origen`) and kadmodownload.ini, each with its
// signature (.sig), and kadmoversion.ini. The list names the version and the archive's hash,
// so that neither passes for a file of another publication. Each file of `origen` goes to the section its kind
// names: help files, settings files (sql.ini as the database upgrade), pictures and
// resource libraries; the client and its help are placed by the final copy. Throws
// PublicacionError.
void publicar(const Pedido& pedido);

// The entry line whose name, by the rule of the list, is `nombre` in `seccion`.
QString lineaDeEntrada(const QString& seccion, const QString& nombre);

// A new key pair: the secret one to `secreta` (owner-only), the public one to `publica`, both
// as hexadecimal text. Throws PublicacionError.
void generarClaves(const QString& secreta, const QString& publica);
QByteArray leerClave(const QString& archivo, int bytes);

} // namespace kadmo::publicacion
