#pragma once
#include <QDate>
#include <QString>

#include <optional>

class TDMOdonto;

namespace admisiones {

// What the admission questionnaire answers when another window hands it a folio to fill
// (the quick registration, after "¿Desea llenar la admisión?"): the folio goes into its folio
// box and is loaded as Enter there would load it, and the focus goes to "Género".
class CargaDeFolio {
public:
    virtual ~CargaDeFolio() = default;
    virtual void CargarFolioDirecto(int folio) = 0;
};

// The rules of the quick patient registration, free of widgets.
namespace registro {

// Whole years from the birth date to today: the days between them divided by 365.25,
// rounded down.
int edad(const QDate& nacimiento, const QDate& hoy);
// "I" (infantil) under 15, "A" from 15 on.
QString tipoPaciente(int edad);
// Ages from 111 on are refused.
constexpr int kEdadMaxima = 111;

// The three names trimmed and joined by single blanks, no blanks at the ends, cut to the
// width of datosgenerales.NOMBRE (100).
QString nombreCompleto(const QString& paterno, const QString& materno, const QString& nombre);
// A typed name as a LIKE pattern that finds it anywhere in its column: trimmed, "%", "_" and
// the escape character itself taken literally, wrapped in "%".
QString patronParecido(const QString& texto);

// A patient registered before under names like the typed ones (the first such row).
struct Parecido {
    QDate nacimiento; // null when the row has none
    int caja = 0;
    int nota = 0;
};
// Looks the names up on DMOdonto.ConsultaAdmision (its statement is replaced for the look-up
// and given back afterwards). Throws DbError.
std::optional<Parecido> buscarParecido(TDMOdonto& dm, const QString& paterno, const QString& materno,
                                       const QString& nombre);
// Whether a patient found that way is worth the question: born after 1 January 1924
// (earlier dates are the placeholder of an unknown one).
bool preguntarPorParecido(const Parecido& p);
QString preguntaParecido(const Parecido& p);

struct Paciente {
    QString paterno, materno, nombre;
    QDate nacimiento;
    int edad = 0;
    QString sexo; // "F" or "M"
    QString tipo; // "I" or "A"
};

// Registers an authorised admission with no payment note, its general data and its empty
// history, all in one transaction on the clinic connection: the folio is read inside it and
// the first procedure moves the counter on from that value. Returns the folio. On a failure
// returns 0 with the driver's words in `detalle`; `deshecho` says whether the rollback
// worked (nothing of the admission is left then).
int registrar(TDMOdonto& dm, const Paciente& p, int caja, const QString& centro, QString* detalle, bool* deshecho);

} // namespace registro
} // namespace admisiones
