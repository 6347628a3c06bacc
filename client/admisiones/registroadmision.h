#pragma once
#include <QDate>
#include <QString>
#include <QTime>

// The rules of the admission questionnaire that do not need its window: the patient's age,
// the urgent-case row, and the two writes of the bottom buttons. "Registrar" and
// "Autorización" each run in one transaction on the clinic connection over the rows the
// questionnaire edits (DMOdonto.Admision1, DatosGenerales1, Antecedentes1, AdmisionUrgente1):
// every row written is checked to be exactly one, any failure rolls the whole of it back,
// the user reads a Spanish message and the edits stay on screen to try again; success is
// told only after the commit.
namespace admisiones {

extern const QString kPreguntaRegistro;    // "La información esta correcta?"
extern const QString kRegistroCorrecto;    // "La información ha sido registrada correctamente, ..."
extern const QString kRegistroActualizado; // "La información ha sido actualizada correctamente, ..."
extern const QString kRegistroFallido;     // nothing of the registration was saved
extern const QString kAutorizada;          // "Admisión autorizada con éxito, ..."
extern const QString kAutorizacionFallida; // nothing of the authorisation was saved
extern const QString kDatosInsuficientes;  // no emergency phone: no authorisation
extern const QString kYaAutorizada;        // authorised meanwhile (another workstation): not again
extern const QString kSinAlumnoCanalizado; // students are assigned and this admission has none
extern const QString kAlumnoNoEncontrado;  // authorised, but the student is not in the students list
extern const QString kEdadFueraDeRango;    // "La edad del paciente esta fuera de rango, vuelva a intentar."
extern const QString kFechaNacObligatoria; // "Fecha de nacimiento es campo obligatorio."
extern const QString kAdmisionNoExiste;    // "La admisión no existe o no pertenece a este Centro ..."

// Whole years from the birth date to `hoy`: the days between them (either way round) over
// 365.25, rounded down.
int edadEnAnios(const QDate& nacimiento, const QDate& hoy);

// What the birth date gives: the age, and — when it is at most 100 and the date is not after
// today — the patient type ("A" above 13 years, else "I"); otherwise the date is refused.
struct Edad {
    int anios = 0;
    bool aceptada = false;
    QString tipoPaciente; // "A" / "I"; empty when refused
};
Edad reglaEdad(const QDate& nacimiento, const QDate& hoy);

// The time of an urgent case as HORA keeps it: always 24-hour "HH:mm".
QString horaUrgencia(const QTime& hora);

// The urgent-case dialog as the questionnaire and the dialog share it: its "Ban" (the data
// were confirmed with "Continuar >>"; every folio load resets it) and whether "Continuar >>"
// starts enabled (the urgent row existed) when the questionnaire shows it.
struct DialogoUrgente {
    bool Ban = false;
    bool continuarHabilitado = false;
};
DialogoUrgente& dialogoUrgente();

// The admission being saved, as the window holds it.
struct AdmisionEnCurso {
    int folio = 0;
    QString centro;         // the login's care centre
    QDate fecha;            // the admission date shown
    bool urgencias = false; // "Tipo" is "Urgencias"
};

// Opens the urgent-case row of the folio for editing, or appends one with the defaults of a
// new urgent case (vital signs "0", type "0", the admission date, the time now as HH:mm and
// the centre). True when the row existed. Throws kadmo::DbError when it cannot be read.
bool prepararUrgente(const AdmisionEnCurso& admision);

struct Resultado {
    bool hecho = false;
    QString mensaje; // the last box the user read
    QString detalle; // the driver's words of a failure
};

// "Registrar"/"Actualizar" after the user confirmed: TIPOADMISION "U" or "N", the urgent row
// (opened or appended whenever the type is "Urgencias"), the admission, the general data and
// the history, in one transaction; then the closing message ("actualizada" when STATUS is
// "PA").
Resultado registrar(const AdmisionEnCurso& admision);

// "Autorización": refused, with its message and nothing written, when the admission is
// already authorised in the database (another workstation did it since it was loaded), when
// students are assigned (`[Admisiones] canalizado`) and it has none, and without the
// emergency contact's phone; otherwise the general data,
// the admission as "AU", the history, the urgent row of an urgent admission once its dialog
// confirmed it, and the assigned student marked busy with one more patient (counted in the
// database), in one transaction. A student missing from the list does not stop it: the user
// is told after the commit.
Resultado autorizar(const AdmisionEnCurso& admision);

// The assigned student's row: STATUS "S" and one more in TRABAJOS, counted by the database so
// two workstations never lose one. Nothing for no student (0). Runs in the caller's
// transaction; false when the student has no row in the list (nothing changed).
bool canalizarAlumno(int matricula);

} // namespace admisiones
