#pragma once
#include <QByteArray>
#include <QString>

namespace kadmo::firma {

// Ed25519 detached signatures: what the publisher signs and the updater checks before it
// trusts a downloaded file. Keys and signatures travel as hexadecimal text in files.
constexpr int kBytesPublica = 32;
constexpr int kBytesSecreta = 64;
constexpr int kBytesFirma = 64;

struct ParDeClaves {
    QByteArray publica;
    QByteArray secreta;
};
ParDeClaves generar();

// A key or a signature written as hexadecimal (blanks and line ends around it ignored);
// empty when the text is not exactly `bytes` bytes of hexadecimal.
QByteArray deTexto(const QByteArray& texto, int bytes);
QByteArray aTexto(const QByteArray& bytes);

QByteArray firmar(const QByteArray& datos, const QByteArray& secreta);
// False for a bad signature and also for a key or signature of the wrong size.
bool verificar(const QByteArray& datos, const QByteArray& firma, const QByteArray& publica);

// The file against its signature file (hexadecimal text, as written by firmarArchivo).
// False when either file cannot be read.
bool verificarArchivo(const QString& archivo, const QString& archivoFirma, const QByteArray& publica);
// Writes `archivo` + ".sig"; throws std::runtime_error when a file cannot be read or written.
void firmarArchivo(const QString& archivo, const QByteArray& secreta);

} // namespace kadmo::firma
