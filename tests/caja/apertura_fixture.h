/*
 * Dialogs under test write to the two fakes, which turn calls into text a test can compare as a
 * string list, order included. Rows go in by plain SQL along two routes: admisión and loan rows
 * into the clinic database, enrolments into the registry database. Nothing here removes a row, so
 * the rows one test adds stay until something else clears them.
 */
#pragma once
// What the tests of the file opening and the student picker share: a window that records
// what the dialogs write into it, and fixture rows of the clinic and the student registry.
#include "client/caja/contexto.h"
#include "client/caja/destinos.h"
#include "client/install/installation.h"
#include "testinstallation.h"
#include "ventanaprincipal.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

namespace apertura {

// The payment window as the file-opening dialog sees it: every call is written to `log`.
struct DestinoFalso : DestinoApertura {
    // Written by setFolAdm without a log line, so a test checks this field to see a change of
    // folio.
    int folio = 0;
    QDate fecha = QDate::currentDate();
    QStringList log;

    int folAdm() const override { return folio; }
    void setFolAdm(int f) override { folio = f; }
    QDate fechaNota() const override { return fecha; }
    void asignarNombres(const QString& p, const QString& m, const QString& n) override
    {
        // An empty part keeps its separator: PEREZ, nothing and ANA give "nombres:PEREZ||ANA".
        log << QStringLiteral("nombres:") + p + QLatin1Char('|') + m + QLatin1Char('|') + n;
    }
    void mostrarEmpleado(const QString& e, const QString& d) override
    {
        log << QStringLiteral("empleado:") + e + QLatin1Char('|') + d;
    }
    void ocultarEmpleado() override { log << QStringLiteral("sinEmpleado"); }
    void asignarPrestacion(int p, int e) override { log << QStringLiteral("prestacion:%1|%2").arg(p).arg(e); }
    void setEtiquetaPrestacion(const QString& t) override { log << QStringLiteral("etiqueta:") + t; }
    void habilitarAlumno(bool prellenar, const QString& m, const QString& n) override
    {
        // The inner parentheses are needed because + binds tighter than ?:; true, 123 and ANA give
        // "alumno:S|123|ANA".
        log << QStringLiteral("alumno:") + (prellenar ? QStringLiteral("S") : QStringLiteral("N")) + QLatin1Char('|')
                   + m + QLatin1Char('|') + n;
    }
    void habilitarAgregar() override { log << QStringLiteral("agregar"); }
    void mostrarOrigen(const QString& t, const QString& c) override
    {
        log << QStringLiteral("origen:") + t + QLatin1Char('|') + c;
    }
    // Only logged: earlier lines, folio and fecha keep their values.
    void reiniciar() override { log << QStringLiteral("reiniciar"); }
};

struct AlumnoFalso : DestinoAlumno {
    // One entry per call, so a repeated assignment shows up as a second entry.
    QStringList nombres;
    void asignarAlumno(const QString& nombre) override { nombres << nombre; }
};

inline void clinica(const QString& sql, const QVariantList& values = {})
{
    // Values match the ? marks by position, so their order must follow the column list.
    kadmo::test::TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

inline void registro(const QString& sql, const QVariantList& values = {})
{
    kadmo::test::TestInstallation::exec(Installation::registryDatabase(), sql, values);
}

// An authorised admission of today with its general data.
inline void admision(int folio, const QString& centro, const QString& paterno, const QString& materno,
                     const QString& paciente, const QDate& nacimiento, int edad, const QVariant& canalizadoA = {},
                     const QString& alumno = {})
{
    // The folio doubles as nota_vta: folio 12 gets note 12. An omitted canalizadoA is an invalid
    // QVariant, which Qt SQL binds as null.
    clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, centro, status, "
                           "canalizadoa, nombre) values (?, current_date, 1, ?, 'A', ?, 'AU', ?, ?)"),
            {folio, folio, centro, canalizadoA, alumno});
    // Shares the folio with the row above, which ties the two together. Here edad goes before
    // nacimiento, the reverse of the parameters.
    clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, fecha_nac, nombre) "
                           "values (?, ?, ?, ?, ?, ?, ?)"),
            {folio, paterno, materno, paciente, edad, nacimiento,
             paterno + QLatin1Char(' ') + materno + QLatin1Char(' ') + paciente});
}

// One enrolment in the student registry.
inline void inscripcion(int matricula, int plan, const QString& nombre, const QString& paterno, const QString& materno,
                        int unidad, const QString& unidadDesc, int vigencia)
{
    // The given name comes first, unlike in admision. A vigencia of 1 is described as ACTIVO, any
    // other value as BAJA.
    registro(QStringLiteral("insert into padron (matricula, nombre_nom, nombre_paterno, nombre_materno, plan_estudio, "
                            "programa_estudio, unidad_clave, unidad_desc, vigencia_clave, vigencia_desc) "
                            "values (?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
             {matricula, nombre, paterno, materno, plan, unidad, unidadDesc, vigencia,
              vigencia == 1 ? QStringLiteral("ACTIVO") : QStringLiteral("BAJA")});
}

inline void prestamo(int matricula, const QString& expediente, const QString& centro, const QString& alumno)
{
    // The campus is the Cd that loginDemo sets; centro must be passed in.
    clinica(QStringLiteral("insert into prestamo_exp (matricula, campus, expediente, nombre, status, fecha_prestamo, "
                           "centro, alumno) values (?, 'LRV', ?, 'PACIENTE PRESTADO', 'PR', current_date, ?, ?)"),
            {matricula, expediente, centro, alumno});
}

// The cashier of the demo installation.
inline void loginDemo()
{
    kadmo::test::ventanaPrincipal();
    // A reference, so these assignments change the context that login() hands out and outlast this
    // function.
    LoginContext& l = caja::login();
    l.Cd = QStringLiteral("LRV");
    l.Cent = QStringLiteral("CA");
    // Matches the num_caja of the rows admision inserts.
    l.Caja = 1;
    l.Turno = QStringLiteral("MA");
    // Emptied so that a value from an earlier test does not carry over.
    l.GuardarExp = QString();
}

} // namespace apertura
