/*
 * Creates Ed25519 key pairs, and signs and verifies data held in memory or whole files, using
 * libsodium. The file functions read everything into memory and pass it to firmar or verificar,
 * with aTexto and deTexto converting signatures to and from hexadecimal. Each function that calls
 * a signing primitive first goes through iniciar. Verification reports unreadable files and
 * malformed signatures as false, while signing throws.
 */
#include "platform/security/firma.h"

#include <QFile>

#include <sodium.h>

#include <cctype>
#include <stdexcept>

namespace kadmo::firma {

namespace {
// sodium_init() returns 0 the first time and 1 when already initialised, so only a negative value
// is a failure. The static keeps the first result for later calls.
void iniciar()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("no se pudo iniciar la biblioteca criptográfica");
}

bool leer(const QString& archivo, QByteArray& datos)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // readAll() returns what it could read, and an empty array can also mean an empty file, so
    // only error() tells a failed read apart.
    datos = f.readAll();
    return f.error() == QFileDevice::NoError;
}
} // namespace

ParDeClaves generar()
{
    iniciar();
    ParDeClaves par;
    // libsodium writes through raw pointers, so both arrays need their full size beforehand.
    par.publica.resize(crypto_sign_PUBLICKEYBYTES);
    par.secreta.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(par.publica.data()),
                        reinterpret_cast<unsigned char*>(par.secreta.data()));
    return par;
}

QByteArray deTexto(const QByteArray& texto, int bytes)
{
    const QByteArray t = texto.trimmed();
    if (t.size() != bytes * 2)
        return {};
    // fromHex() skips characters that are not hexadecimal, so they must be rejected here. For 64
    // bytes exactly 128 digits are required; 127 give an empty result.
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    return QByteArray::fromHex(t);
}

QByteArray aTexto(const QByteArray& bytes) { return bytes.toHex(); }

QByteArray firmar(const QByteArray& datos, const QByteArray& secreta)
{
    iniciar();
    // The library reads a fixed number of bytes from the pointer, so a shorter key would be read
    // past its end.
    if (secreta.size() != crypto_sign_SECRETKEYBYTES)
        throw std::runtime_error("la clave secreta no tiene el tamaño de una clave Ed25519");
    QByteArray firma(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(firma.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(datos.constData()), quint64(datos.size()),
                         reinterpret_cast<const unsigned char*>(secreta.constData()));
    return firma;
}

bool verificar(const QByteArray& datos, const QByteArray& firma, const QByteArray& publica)
{
    iniciar();
    if (firma.size() != crypto_sign_BYTES || publica.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(firma.constData()),
                                       reinterpret_cast<const unsigned char*>(datos.constData()), quint64(datos.size()),
                                       reinterpret_cast<const unsigned char*>(publica.constData()))
           == 0;
}

bool verificarArchivo(const QString& archivo, const QString& archivoFirma, const QByteArray& publica)
{
    QByteArray datos, texto;
    if (!leer(archivo, datos) || !leer(archivoFirma, texto))
        return false;
    // Malformed signature text becomes an empty array, which verificar refuses by its size.
    return verificar(datos, deTexto(texto, kBytesFirma), publica);
}

void firmarArchivo(const QString& archivo, const QByteArray& secreta)
{
    QByteArray datos;
    if (!leer(archivo, datos))
        throw std::runtime_error(("no se pudo leer " + archivo).toStdString());
    QFile f(archivo + QStringLiteral(".sig"));
    // The final newline is harmless because deTexto trims it. flush() brings out write errors that
    // would otherwise surface only when the file closes.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(aTexto(firmar(datos, secreta)) + '\n') < 0
        || !f.flush())
        throw std::runtime_error(("no se pudo escribir " + f.fileName()).toStdString());
}

} // namespace kadmo::firma
