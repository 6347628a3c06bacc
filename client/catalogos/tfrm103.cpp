/*
 * Maintains the patient classes in an editable list and registers the windows of this group of
 * catalogues. TCatalogo runs the editing and calls back here for the dataset, the columns, the
 * check of each field and the report. alEnter() decides whether the user may leave a field, and
 * stores the class number in Presta, which ubicar() later uses to find the row again. The
 * registration function at the end must run before these windows can be created by name.
 */
#include "client/catalogos/tfrm103.h"
#include "client/catalogos/tfrm104.h"
#include "client/catalogos/tfrm106.h"
#include "client/catalogos/tfrm111.h"
#include "client/data/tdmodonto.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"

#include <QPushButton>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;

// The choices that columnas() offers for BENEFICIARIO. Each text starts with the number of the
// class, followed by its name.
const QStringList TFRM103::Beneficiarios
    = {QStringLiteral("4 - HIJO DE EMPLEADO ADMINISTRATIVO"), QStringLiteral("6 - CONYUGE DE EMPLEADO ACDEMICO"),
       QStringLiteral("7 - HIJO DE EMPLEADO ACADEMICO")};

namespace {

catalogos::Politica politica103()
{
    catalogos::Politica p = catalogos::Politica::B();
    // "No" to the save question drops what was typed and shows the list again.
    p.alNoGrabar = catalogos::Politica::AlNoGrabar::Cancelar;
    return p;
}

} // namespace

TFRM103::TFRM103(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM103"), QStringLiteral("Clasificación de Pacientes"), &FRM103, politica103(), parent)
{
    // construir() and FormCreate() are called here and not left to the base constructor, because
    // virtual calls reach the overrides of this class only once its own constructor is running.
    construir();
    resize(760, 480);
    FormCreate();
}

Dataset* TFRM103::lista() const { return DMOdonto ? DMOdonto->Prestaciones : nullptr; }

QList<Columna> TFRM103::columnas() const
{
    return {
        Columna::texto(QStringLiteral("PRESTACION"), QStringLiteral("Clave"), 100).centrada().clave(),
        Columna::texto(QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción"), 320).mayusculas(),
        Columna::lista(QStringLiteral("BENEFICIARIO"), QStringLiteral("Beneficiario"), 250, Beneficiarios, 1)
            .centrada()
            .gubernamentalSolo(),
    };
}

void TFRM103::abrir()
{
    if (Dataset* d = lista())
        d->reopen();
}

// Puts the cursor back on a class after the list is read. Llave has priority and Presta is the
// fallback: with Llave null and Presta 12 it looks for 12, with Llave 7 it looks for 7. A value of
// zero or less means there is nothing to look for, as when Presta still has its initial 0.
void TFRM103::ubicar()
{
    Dataset* d = lista();
    if (!d || !d->active())
        return;
    const QVariant llave = Llave.isNull() ? QVariant(Presta) : Llave;
    if (!llave.isNull() && llave.toInt() > 0)
        d->locate(campoLlave(), llave, {.caseInsensitive = true});
}

// Checks the field being left; Quedarse holds the cursor there and Siguiente lets it move on.
// PRESTACION must be positive and free, DESCRIPCION must be filled in and free, and the
// beneficiary is accepted as it is.
TFRM103::Paso TFRM103::alEnter(const QString& campo)
{
    Dataset* d = lista();
    kadmo::Field& f = d->fieldByName(campo);
    if (campo == QLatin1String("PRESTACION")) {
        // An empty key counts as 0 and is therefore turned down by the next test.
        Presta = f.isNull() ? 0 : f.asInteger();
        if (Presta <= 0) {
            rechazar(campo, QStringLiteral("La Prestación debe ser mayor que cero."));
            return Paso::Quedarse;
        }
        try {
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("prestaciones"),
                                   {{QStringLiteral("prestacion"), Presta, Coincidencia::Prefijo, 0, true}})) {
                rechazar(campo, QStringLiteral("La Prestación ya existe vuelva a intentar"));
                return Paso::Quedarse;
            }
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar la clave en la base de datos."), e.message());
            // If the lookup fails, nobody knows whether the key is free, so the user stays on the
            // field instead of going on with an unchecked key.
            return Paso::Quedarse;
        }
        BitBtn3->setEnabled(true);
        return Paso::Siguiente;
    }
    if (campo == QLatin1String("DESCRIPCION")) {
        // The trimmed text, cut to 80 characters, is a copy for the comparison: "  HIJO " is
        // looked up as "HIJO", while the field keeps what was typed.
        const QString descr = f.asString().trimmed().left(80);
        if (descr.isEmpty()) {
            Messages::warning(QStringLiteral("Campo Obligatorio, vuelva a intentar"));
            return Paso::Quedarse;
        }
        try {
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("prestaciones"),
                                   {{QStringLiteral("descripcion"), descr, Coincidencia::Prefijo, 80}})) {
                rechazar(campo,
                         QStringLiteral("Esta descripción ya existe en la lista de prestaciones, vuelva a intentar"));
                return Paso::Quedarse;
            }
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar la descripción en la base de datos."), e.message());
            return Paso::Quedarse;
        }
    }
    return Paso::Siguiente;
}

void TFRM103::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Clasificación de Pacientes"); });
    catalogos::ColumnaDeReporte beneficiario
        = catalogos::columnaDeTexto(QStringLiteral("Beneficiario"), QStringLiteral("Descrip"), 460, 280);
    // Marked like its grid column, which columnas() declares with gubernamentalSolo().
    beneficiario.gubernamental = true;
    // The columns start at 0, 110 and 460 with gaps of 10 between them, and the last one ends at
    // 740.
    catalogos::columnasDeReporte(
        r, {{QStringLiteral("Tipo de Paciente"), QStringLiteral("PRESTACION"), 0, 100},
            catalogos::columnaDeTexto(QStringLiteral("Descripción"), QStringLiteral("DESCRIPCION"), 110, 340),
            beneficiario});
}

namespace catalogos {

// The patient classes, the rules and discounts of the sales areas built on them, the
// external laboratories and the exchange rate.
void registrarClasesDescuentosLaboratoriosYCambio()
{
    // The factories create nothing yet; each one makes a new window without a parent when it is
    // called.
    ventanas::registrarFabrica(QStringLiteral("TFRM103"), [] { return new TFRM103(nullptr); });
    ventanas::registrarFabrica(QStringLiteral("TFRM104"), [] { return new TFRM104(nullptr); });
    // The discount dialog registers itself in its own way, since it takes the main window as
    // parent and keeps a global pointer to the instance.
    registrarDescuentos();
    ventanas::registrarFabrica(QStringLiteral("TFRM106"), [] { return new TFRM106(nullptr); });
    ventanas::registrarFabrica(QStringLiteral("TFRM111"), [] { return new TFRM111(nullptr); });
}

} // namespace catalogos
