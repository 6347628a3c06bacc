#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

namespace kadmo {
class Report;
}

// The rules of the file loans that do not need the dialog: how a typed file number is
// read, which SQL finds the loans, and how the loan reports spell their headers.
namespace prestamos {

// A file number as the desk types it, padded as every window pads it
// (expedientetecleado::normalizar): "12/24" is "00012/24", "12" is "00012/". Nothing when it
// holds anything but digits and one "/", or is empty.
std::optional<QString> normalizarExpediente(const QString& tecleado);

enum class Motor { Firebird, Informix };
enum class Busqueda { Matricula, Expediente };
enum class Alcance {
    Campus,     // the loans of the login campus ([Expedientes] verexp on)
    Centro,     // the loans of the login care centre (verexp off)
    Institucion // every campus and centre
};

// The open loans of a file number (:exp, text) or of a matrícula (:mat, integer), with
// :cd or :cent and :status as parameters. The matrícula is always compared with equality
// (a prefix comparison on a number lets 123 pick 1234's loans); the fixed-width texts with
// STARTING WITH on Firebird and equality on Informix.
QString sqlPrestamos(Motor motor, Busqueda busqueda, Alcance alcance);

// The file look-up by number (:expediente) and campus (:cd): on Firebird a number typed without
// its year ("00012/") finds the campus's files of that counter, the newest year first; on
// Informix the number is compared whole.
QString sqlExpediente(Motor motor);

// "PATERNO MATERNO NOMBRE", each part trimmed.
QString nombreCompleto(const QString& paterno, const QString& materno, const QString& nombres);

// Capitals as the loan reports print the client and the faculty: only a-z become
// capitals, then every "ó" (client) or "í" (faculty) is replaced by its capital; other
// accented letters stay as they are.
QString mayusculasCliente(const QString& texto);
QString mayusculasFacultad(const QString& texto);
// One blank after every character ("AB C" is "A B   C ").
QString espaciado(const QString& texto);

// ---- the three reports

// The clinical-history form of one loan: the loan, the file's patient data and the login
// centre's address.
struct FormaHistoria {
    QString expediente;
    QString paciente;
    QDate fechaPrestamo;
    QString alumno;
    QVariant matricula;
    QString domicilio, colonia, ciudad;
    QVariant codigoPostal, edad;
    QString direccionCentro; // DOMICILIO, COLONIA CP CP, Tel.TELEFONO1
    QString logo1, logo2;
};

// "DOMICILIO, COLONIA CP 12345, Tel.TELEFONO1" of a care centre.
QString direccionCentro(const QString& domicilio, const QString& colonia, const QVariant& cp, const QString& telefono);

// "&Expedientes Prestados": the open loans of the centre. `clinica` follows the faculty in
// the header's second line.
void informeCentro(kadmo::Report& report, const QString& clinica);
// "H.C. Alumno": every loan of one student, newest first, under a heading with the student.
void informeAlumno(kadmo::Report& report, const QVariant& matricula, const QString& alumno);
// "Imprimir H.C.": the blank clinical-history form with the loan's data filled in.
void formaHistoriaClinica(kadmo::Report& report, const FormaHistoria& datos);

// Texts of the reports.
inline const QString kTituloCentro = QStringLiteral("Historial de expedientes prestados");
inline const QString kTituloAlumno = QStringLiteral("Historial de Expedientes Prestados");
inline const QString kTituloForma = QStringLiteral("H I S T O R I A    C L Í N I C A");
inline const QString kCodigoForma = QStringLiteral("FOMCA-04 Rev. 0 (Hoja 1 de 4)");
inline const QString kPieFijo = QStringLiteral("KADMO 2015");

} // namespace prestamos
