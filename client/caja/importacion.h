#pragma once
#include "platform/currency.h"

#include <QDate>
#include <QString>

#include <optional>

// Bringing a patient file of the previous clinic system over into the clinic database: a
// new admission with its patient data and history, a new file that records the old
// number and, when the old file has open balances, the advance that carries them. The
// clinic's writes go in one transaction; the old file is marked "IM" only after it
// committed.
namespace caja {

// A file of the previous system with its patient, as read at the moment of import.
struct ArchivoAnterior {
    int folio = 0;
    QString expediente;
    QString status;
    QString centro;
    QString paterno;
    QString materno;
    QString paciente;
    int edad = 0;
    QString sexo;
    QString tipoPaciente;
    QString domicilio;
    QString colonia;
    QString ciudad;
    int codPostal = 0;
    QDate fechaNac;
};

// What the patient-type picker handed over.
struct EleccionPaciente {
    int prestacion = 0;
    int numEmpleado = 0;
    QString empleado;
    QString dependencia; // the employee's unit description
};

// The file of the previous system and its open balance, read again from that database
// (nothing when the file is not there any more). Throws kadmo::DbError.
std::optional<ArchivoAnterior> leerArchivoAnterior(const QString& expediente);
// The sum of the old file's open balances. Throws kadmo::DbError.
kadmo::Currency saldoAnterior(const QString& expediente);
// The clinic file an earlier import made of this old file; empty when none. Throws.
QString importadoComo(const QString& expedienteAnterior);

// Whether every value fits the clinic's parameter it goes into; the Spanish message naming
// the first field that does not (empty when all fit). Throws kadmo::DbError.
QString revisarAnchos(const ArchivoAnterior& a, const EleccionPaciente& e);

struct ResultadoImportacion {
    bool generado = false; // the clinic's transaction committed
    QString expediente;    // the new file
    int folio = 0;         // the new admission
    bool marcado = false;  // the old file is "IM"
    QString mensaje;       // what failed, in Spanish
    QString detalles;      // the driver's words
};

// Steps of the import: the width check, the clinic's transaction (admission, patient data,
// history, file and the carried balance of `saldo` when above zero) and, after the commit,
// the old file marked "IM". Shows no box: the caller tells the user.
ResultadoImportacion importar(const ArchivoAnterior& a, const EleccionPaciente& e, kadmo::Currency saldo);

// The old file's status in the previous system; true when exactly that file changed.
// Throws kadmo::DbError.
bool marcarAnterior(const QString& expediente, const QString& status);

} // namespace caja
