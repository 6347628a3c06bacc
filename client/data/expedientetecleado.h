#pragma once
#include <QString>
#include <QStringList>

#include <optional>

namespace kadmo {
class Connection;
}

// How every window reads a file number typed at the desk ("3", "3/26", "00003/26"): one
// padding, one look-up in the campus and one answer when the number without its year is the
// file of several years. The payment, the payment on account, the statement, the patient
// look-up, the loans and the labels' range all read through here.
namespace expedientetecleado {

// The number as the files are kept: fewer than eight characters are walked; a "/" takes the
// next two characters as the year, every other character joins the number (ten at most),
// which is padded with zeros to five ("12/24" is 00012/24, "12" is 00012/). Eight characters
// or more stay as typed. Blanks around it are dropped. Nothing when it is empty or holds
// anything but digits and one "/".
std::optional<QString> normalizar(const QString& tecleado);

// What a typed number names in a campus.
struct Lectura {
    enum class Estado {
        Vacio,    // nothing typed
        Invalido, // not a file number
        Ninguno,  // no file of the campus has it
        Uno,      // one file: `expediente`
        Varios    // a number without its year that several years have: `expedientes`
    };
    Estado estado = Estado::Vacio;
    QString numero;          // the number padded (what was looked up)
    QString expediente;      // the file found
    QStringList expedientes; // every file found, the newest year first

    bool hallado() const { return estado == Estado::Uno; }
    // What the desk is told when the number names no one file it can go on with (Invalido,
    // Varios); empty otherwise.
    QString aviso() const;
};

// Pads `tecleado` and looks it up among the files of `campus` on `c`: on Firebird a number
// without its year is the start of the files of every year; on Informix the number is
// compared whole. Throws the database's error.
Lectura leer(kadmo::Connection* c, const QString& tecleado, const QString& campus, bool firebird);

// The texts of aviso().
extern const QString kInvalido;
QString textoVarios(const QString& numero, const QStringList& expedientes);

} // namespace expedientetecleado
