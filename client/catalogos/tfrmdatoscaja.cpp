/*
 * Maintains the cash registers in a grid, with a details page below for the fields that have no
 * column. Opening the list reloads the two bank lists and then the registers of the signed-in
 * user's campus. Enter moves through the grid with a check on campus, name and number, passes from
 * the last column to the details page, and at that page's end goes to the BitBtn3 handler. Whether
 * the note counter NOTA_VTA can be typed depends on the row: open for a new register, locked for
 * one that already has notes. A printed list of the registers is built here too.
 */
#include "client/catalogos/tfrmdatoscaja.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using catalogos::Coincidencia;
using catalogos::Columna;
using catalogos::Condicion;
using kadmo::Dataset;

namespace {

const QString kObligatorio = QStringLiteral("Campo Obligatorio, vuelva a intentar");

} // namespace

TFRMDatosCaja::TFRMDatosCaja(QWidget* parent)
    : TCatalogo(QStringLiteral("FRMDatosCaja"), QStringLiteral("Datos Caja"), &FRMDatosCaja, catalogos::Politica::A(),
                parent)
{
    // Called from this constructor rather than the base's, because virtual calls reach this
    // class's overrides only once the base part is complete.
    construir();
    SubHeader->setText(QStringLiteral("Registro de CAJAS KADMO."));
    SubHeader->show();
    auto* paginas = new QTabWidget(this);
    Detalles = new catalogos::PaginaDetalles(lista(), paginas);
    paginas->addTab(Detalles, QStringLiteral("Detalles"));
    Detalles->agregar(QStringLiteral("AUTORIZA"), QStringLiteral("Autoriza"), Columna::Letras::Mayusculas);
    Detalles->agregar(QStringLiteral("TIPOPAQUETE"), QStringLiteral("Tipo Paquete"));
    Detalles->agregar(QStringLiteral("SISTEMAID"), QStringLiteral("Sistema ID"));
    Detalles->agregar(QStringLiteral("PAQUETEID"), QStringLiteral("Paquete ID"), Columna::Letras::Mayusculas);
    Detalles->agregar(QStringLiteral("FECHAPAQUETE"), QStringLiteral("Fecha Paquete"));
    Detalles->agregar(QStringLiteral("PK_TIPO_CAJA"), QStringLiteral("Tipo Caja PK"));
    Detalles->agregar(QStringLiteral("TIPOLIZA"), QStringLiteral("Tipo Póliza"));
    // The end of the details page leads to the same handler as the button, but only during an
    // edit; outside one it does nothing.
    Detalles->alUltimo = [this](const QString&) {
        if (Ban)
            BitBtn3Click();
    };
    cuerpo()->addWidget(paginas);
    resize(1140, 580);
    // Comes after the details page exists: modoPropio uses Detalles without a null check, so no
    // mode change may happen before it is created.
    FormCreate();
}

Dataset* TFRMDatosCaja::lista() const { return DMIngresosCaja ? DMIngresosCaja->DatosCaja : nullptr; }

// The campus that filters the register list, trimmed. It is an empty string when the data module
// is missing, nobody is logged in or the user has no row.
QString TFRMDatosCaja::campusDelUsuario()
{
    if (!DMOdonto)
        return QString();
    Dataset* u = DMOdonto->ControlUsuarios1;
    // A user row already open is reused; the query runs again, by login name, only when the
    // dataset is closed or empty.
    if ((!u->active() || u->isEmpty()) && FRM000 && !FRM000->Login.Usuario.text().isEmpty())
        u->reopen({{QStringLiteral("usr"), FRM000->Login.Usuario.text()}});
    return u->active() && !u->isEmpty() ? u->fieldByName(QStringLiteral("CAMPUS")).asString().trimmed() : QString();
}

// First note number of a register: the year followed by six digits, so 2025 gives 2025 * 1000000 +
// 1 = 2025000001. A 32-bit int holds this form up to the year 2147.
int TFRMDatosCaja::primeraNota()
{
    // The main window's year wins when it is set; otherwise the computer's date supplies it.
    const int year = FRM000 && FRM000->Year > 0 ? FRM000->Year : QDate::currentDate().year();
    return year * 1000000 + 1;
}

QList<Columna> TFRMDatosCaja::columnas() const
{
    // Returns a function, not a list, so the banks are read when the column asks for them and not
    // when the columns are described. The currency flag is captured by value because the outer
    // call has ended by then.
    auto bancos = [](bool dolares) {
        return [dolares] {
            return catalogos::opcionesDe(DMFinanzas ? (dolares ? DMFinanzas->BancosDL : DMFinanzas->BancosMN) : nullptr,
                                         QStringLiteral("BANCOID"), QStringLiteral("DESCRIPCION"));
        };
    };
    return {
        Columna::texto(QStringLiteral("NUM_CAJA"), QStringLiteral("No. Caja"), 70).centrada(),
        Columna::texto(QStringLiteral("NOTA_VTA"), QStringLiteral("Nota Vta."), 100).centrada(),
        Columna::texto(QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 160).mayusculas(),
        Columna::texto(QStringLiteral("ORIGEN"), QStringLiteral("Origen"), 160).mayusculas(),
        Columna::lista(QStringLiteral("CAMPUS"), QStringLiteral("Campus"), 110,
                       {QStringLiteral("1 - Quintaral"), QStringLiteral("2 - Larvento"), QStringLiteral("3 - Pelsora")},
                       1)
            .centrada(),
        Columna::texto(QStringLiteral("PROG_POL"), QStringLiteral("Prog. Pol."), 70).centrada(),
        Columna::busqueda(QStringLiteral("BANCOMN"), QStringLiteral("Banco M.N."), 80, bancos(false)).centrada(),
        Columna::busqueda(QStringLiteral("BANCODLL"), QStringLiteral("Banco M.E."), 80, bancos(true)).centrada(),
        Columna::texto(QStringLiteral("SERIE"), QStringLiteral("Serie"), 60).mayusculas(),
        Columna::texto(QStringLiteral("SERIEN"), QStringLiteral("Serie N"), 60).mayusculas(),
        Columna::texto(QStringLiteral("CORREOTO"), QStringLiteral("Correo"), 200).minusculas(),
    };
}

void TFRMDatosCaja::abrir()
{
    // The bank columns take their options from these two datasets, so they are refreshed before
    // the registers are loaded.
    if (DMFinanzas) {
        DMFinanzas->BancosMN->reopen();
        DMFinanzas->BancosDL->reopen();
    }
    if (Dataset* d = lista())
        d->reopen({{QStringLiteral("CAMPUS"), campusDelUsuario()}});
    // Undoes the lock that alEditar may have left on the counter from an earlier row.
    Modelo->setColumnReadOnly(QStringLiteral("NOTA_VTA"), false);
}

// A new register starts with both banks null and its counter at the year's first note, which can
// still be changed because no earlier lock is kept.
void TFRMDatosCaja::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("BANCOMN")).clear();
    fila.fieldByName(QStringLiteral("BANCODLL")).clear();
    fila.fieldByName(QStringLiteral("NOTA_VTA")).setValue(primeraNota());
    Modelo->setColumnReadOnly(QStringLiteral("NOTA_VTA"), false);
}

void TFRMDatosCaja::alEditar(Dataset& fila)
{
    // A counter typed back by hand would hand out a number a note already has.
    bool conNotas = true;
    // The flag starts as true, so when the query fails the counter stays locked: not knowing is
    // treated as having notes.
    try {
        conNotas
            = catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("registrovtas"),
                                 {{QStringLiteral("num_caja"), fila.fieldByName(QStringLiteral("NUM_CAJA")).value()}});
    } catch (const kadmo::DbError& e) {
        kadmo::Messages::failure(QStringLiteral("No se pudo saber si la caja ya tiene notas; su consecutivo queda "
                                                "sin cambios."),
                                 e.message());
    }
    Modelo->setColumnReadOnly(QStringLiteral("NOTA_VTA"), conNotas);
}

void TFRMDatosCaja::modoPropio(bool editando) { Detalles->setEditable(editando); }

// Decides where Enter leads from each grid column. It never answers Grabar: saving is reached
// through the details page or the button.
TFRMDatosCaja::Paso TFRMDatosCaja::alEnter(const QString& campo)
{
    Dataset* d = lista();
    // Trimmed, so a value made only of spaces counts as empty in the checks below.
    const QString valor = d->fieldByName(campo).asString().trimmed();
    try {
        // Focus is handed to the first details field, and Quedarse keeps the grid from moving to
        // another cell on its own.
        if (campo == QLatin1String("CORREOTO")) {
            Detalles->edicion(QStringLiteral("AUTORIZA"))->setFocus();
            return Paso::Quedarse;
        }
        if (campo == QLatin1String("CAMPUS") && valor.isEmpty()) {
            rechazar(campo, kObligatorio, true);
            return Paso::Quedarse;
        }
        if (campo == QLatin1String("NOMBRE")) {
            if (valor.isEmpty()) {
                rechazar(campo, kObligatorio, true);
                return Paso::Quedarse;
            }
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("datoscaja"),
                                   {{QStringLiteral("nombre"), valor, Coincidencia::Prefijo, 80}})) {
                rechazar(campo, QStringLiteral("El nombre de la caja ya existe vuelva a intentar"));
                return Paso::Quedarse;
            }
            // Reached only when the name is filled in and the lookup found no match; the number
            // check below enables the button in the same way.
            BitBtn3->setEnabled(true);
        }
        if (campo == QLatin1String("NUM_CAJA")) {
            if (valor.isEmpty()) {
                rechazar(campo, kObligatorio, true);
                return Paso::Quedarse;
            }
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("datoscaja"),
                                   {{QStringLiteral("num_caja"), valor, Coincidencia::Prefijo, 0, true}})) {
                rechazar(campo, QStringLiteral("El número de caja ya existe vuelva a intentar"));
                return Paso::Quedarse;
            }
            BitBtn3->setEnabled(true);
        }
    } catch (const kadmo::DbError& e) {
        // Without an answer from the database a duplicate can't be ruled out, so the cell is not
        // left.
        kadmo::Messages::failure(QStringLiteral("No se pudo comprobar el dato en la base de datos."), e.message());
        return Paso::Quedarse;
    }
    return Paso::Siguiente;
}

// Column figures are left edge and width: Nombre starts at 55 and is 160 wide, ending at 215, and
// the next column starts at 220. A wider column means shifting the ones after it.
void TFRMDatosCaja::construirReporte(kadmo::Report& r)
{
    const kadmo::StandardHeader h = catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Datos Caja"); });
    // The header grows first and the label is then placed from the new height: a header of 100
    // becomes 118, and the campus line sits at 100, in the added strip and clear of the standard
    // titles.
    h.header->setHeight(h.header->height() + 18);
    kadmo::ReportLabel* campus = h.header->addLabel(QStringLiteral("Campus"), QString(),
                                                    QRectF(0, h.header->height() - 18, r.contentRect().width(), 16));
    campus->setAlignment(Qt::AlignHCenter);
    campus->setValue([] { return QVariant(QStringLiteral("Campus ") + catalogos::ciudadDeLaSesion()); });
    // A gap between columns: two figures side by side must not read as one.
    catalogos::columnasDeReporte(
        r, {{QStringLiteral("Caja"), QStringLiteral("NUM_CAJA"), 0, 50},
            catalogos::columnaDeTexto(QStringLiteral("Nombre"), QStringLiteral("NOMBRE"), 55, 160),
            {QStringLiteral("Banco M.N."), QStringLiteral("BANCOMN"), 220, 60},
            {QStringLiteral("Banco Dll."), QStringLiteral("BANCODLL"), 285, 60},
            {QStringLiteral("Serie"), QStringLiteral("SERIE"), 350, 65},
            {QStringLiteral("Serie N"), QStringLiteral("SERIEN"), 420, 65},
            {QStringLiteral("Tipo Poliza"), QStringLiteral("TIPOLIZA"), 490, 50},
            {QStringLiteral("Prog."), QStringLiteral("PROG_POL"), 545, 76},
            {QStringLiteral("Sistema Id"), QStringLiteral("SISTEMAID"), 626, 55},
            {QStringLiteral("Campus"), QStringLiteral("CAMPUS"), 686, 54}});
}
