#pragma once
#include "platform/currency.h"
#include "platform/fixedtext.h"

#include <QString>
#include <QVariant>

#include <optional>

// What one row of controlusuarios (and its care centre) gives the login context. Values
// as the database returns them; the login context cuts and converts them.
struct DatosDeLogin {
    QString usuario;     // as typed in the login dialog
    QString nombre;      // controlusuarios.NOMBRE
    QString nombreCorto; // controlusuarios.NOMBRECORTO
    QString acceso;      // "AL", "AM", "CA", "MA"
    QString centro;      // controlusuarios.CENTRO
    QString turno;       // "CO", "MA", "VE"
    QString numCaja;     // controlusuarios.NUM_CAJA, digits
    QString origen;      // controlusuarios.ORIGEN, the campus
    QVariant mpo;        // controlusuarios.MPO, a small integer
    kadmo::Currency tipoCambio;
    QString prog;        // ctroatencion.PROG of the user's centre
    QString descrCentro; // ctroatencion.DESCR of the user's centre
};

// The running login, on the main window: who is logged in, where, with which level, and
// the few values windows hand to one another. Text fields keep at most their capacity:
// a longer value is cut on assignment (OrigenIng keeps "LR" of "LRV").
//
// The values start-up fills (the settings object, Ciudad, SQL, skintheme, Year,
// FiltroAdm, ConExp, Bloquear) are the main window's own fields.
struct LoginContext {
    kadmo::FixedText<8> Usuario;
    kadmo::FixedText<60> NombreCorto;
    kadmo::FixedText<60> Cajero;
    kadmo::FixedText<2> Acceso;
    kadmo::FixedText<3> Cd; // campus of the user, not of the workstation
    kadmo::FixedText<2> Cent;
    kadmo::FixedText<60> Centro;
    kadmo::FixedText<5> Prog;
    qint16 Caja = 0;
    kadmo::FixedText<2> Turno;
    kadmo::FixedText<20> TR;
    kadmo::FixedText<1> Mpio;
    kadmo::FixedText<2> OrigenIng;
    kadmo::Currency TC;
    kadmo::FixedText<20> Institucion; // "otra Clinica", "otra Facultad", "otro Hospital"
    kadmo::FixedText<60> ServxCtro;
    kadmo::FixedText<8> GuardarExp;
    qint32 Printer = 0;
    qint16 Porcentaje = 0;
    double ProBar = 0;
    qint32 w1 = 0;
    qint32 hi1 = 0;
    qint32 l = 0;
    qint32 t = 0;

    // TR from Turno: "Completo", "Matutino", "Vespertino"; any other code leaves TR as it is.
    void CargarTurno();

    // Fills the fields a login sets, in the login's order. Shift, shift name and
    // municipality change only for cashiers and administrators; other levels keep those of
    // the previous login. Nothing changes and false is returned (with the reason in
    // Spanish) when the cash box is not a number.
    bool llenar(const DatosDeLogin& datos, QString* error = nullptr);

    // The cash box as NUM_CAJA holds it ("7" is 7); nothing for text that is no number
    // of the cash-box range.
    static std::optional<qint16> cajaDe(const QString& numCaja);
    // "12" becomes "00012", "" becomes "00000"; five or more characters stay as they are.
    static QString rellenarProg(const QString& prog);
    // The decimal text of MPO, empty for no value.
    static QString textoMpio(const QVariant& mpo);
    // What Printer holds for a printer: its place among the system's printers; -1 for the
    // system's default printer (no name) and for a printer that is not installed.
    static qint32 indiceDeImpresora(const QString& nombre);
};
