/*
 * Keeps the list of external laboratories, where each row hangs from one sub-sub-account of a
 * fixed branch of the chart of accounts. On a new row, alEnter takes the account picked in the
 * grid, refuses it if it is already registered and copies its name and path into the row. The
 * remaining data is typed in the details page below the grid, which is bound to the same dataset.
 * abrir must fill the branch's accounts and the programs' model, since the look-ups read from
 * them. puedeGrabar checks the program and the telephone again before a row is stored, and the
 * report prints one block of captions and values per laboratory.
 */
#include "client/catalogos/tfrm106.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

// The order counts: abrir reads these five values by position, as GENEROID, GRUPOID, CGRUBROID,
// CUENTAID and SUBCTAID. Changing one moves both the look-up and the check on hand-typed accounts
// to another branch.
const QVariantList TFRM106::RamaLaboratorios = {2, 1, 1, 9, 1};
const QString TFRM106::YaRegistrado
    = QStringLiteral("Este laboratorio ya se encuentra registrado, verifique la información");
const QString TFRM106::ProgramaNoNumerico
    = QStringLiteral("El programa \"%1\" no es un número; escriba el número del programa o elíjalo de la lista.");

namespace {

const QString kObligatorio = QStringLiteral("Campo Obligatorio, vuelva a intentar");

// Handed to the first grid column as a function, so the accounts are read from csubsubcta when the
// choices are asked for, not when the columns are built. abrir may therefore reopen the dataset
// without touching the columns.
QList<QPair<QVariant, QString>> laboratorios()
{
    return catalogos::opcionesDe(DMFinanzas ? DMFinanzas->csubsubcta : nullptr, QStringLiteral("SUBSUBCTAID"),
                                 QStringLiteral("DESCRIPCION"));
}

} // namespace

// While the base constructor runs, virtual calls do not reach this class's overrides; in this body
// they do, so construir() and FormCreate() are called from here. Detalles and its editors are made
// between the two, because modoPropio and alEnter use Detalles without a null check.
TFRM106::TFRM106(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM106"), QStringLiteral("Laboratorios Externos"), &FRM106, catalogos::Politica::A(),
                parent)
{
    construir();
    Detalles = new catalogos::PaginaDetalles(lista(), this);
    Detalles->setObjectName(QStringLiteral("Detalles"));
    using L = Columna::Letras;
    Detalles->agregar(QStringLiteral("COLONIA"), QStringLiteral("Colonia"), L::Mayusculas);
    Detalles->agregar(QStringLiteral("CIUDAD"), QStringLiteral("Ciudad"), L::Mayusculas);
    Detalles->agregar(QStringLiteral("NOMENCLATURA"), QStringLiteral("Nomenclatura"));
    Telefono = new kadmo::DBMaskEdit(Detalles);
    Telefono->setObjectName(QStringLiteral("Edit_TELEFONO"));
    Telefono->enlazar(lista(), QStringLiteral("TELEFONO"));
    Detalles->agregar(QStringLiteral("TELEFONO"), QStringLiteral("Teléfono"), Telefono);
    // The program is picked from the programs' list (number and name); what is typed must be a
    // number.
    Programa = Detalles->agregar(QStringLiteral("PROG"), QStringLiteral("Programa"));
    Programas = new QStandardItemModel(0, 2, this);
    Programas->setHorizontalHeaderLabels({QStringLiteral("Programa"), QStringLiteral("Nombre")});
    auto* completer = new QCompleter(Programas, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionColumn(0);
    completer->setModelSorting(QCompleter::UnsortedModel);
    // The popup offers every program whatever has been typed, so the user can also find one by its
    // name in the second column. Completion works on column 0, which is why the signal below
    // delivers the number and not the name.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    auto* tabla = new QTableView;
    tabla->horizontalHeader()->setVisible(true);
    tabla->verticalHeader()->setVisible(false);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setColumnWidth(0, 100);
    tabla->setColumnWidth(1, 400);
    tabla->setMinimumWidth(520);
    // The completer takes ownership of the view, which is why the table is created without a
    // parent.
    completer->setPopup(tabla);
    Programa->setCompleter(completer);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& numero) {
        Dataset* d = lista();
        // A pick is taken only while the row is being edited or inserted; in another state it is
        // dropped. The text and the field are set together so that the editor and the dataset
        // agree.
        if (!d || (d->state() != DatasetState::Edit && d->state() != DatasetState::Insert))
            return;
        Programa->setText(numero);
        d->fieldByName(QStringLiteral("PROG")).setValue(numero.toInt());
    });
    // Only the program can hold the user back here; for the other fields of the page the first
    // condition is already true and programaValido is not called.
    Detalles->alEnter = [this](const QString& campo) { return campo != QLatin1String("PROG") || programaValido(); };
    Detalles->agregar(QStringLiteral("CP"), QStringLiteral("C.P."))->setAlignment(Qt::AlignRight);
    Detalles->agregar(QStringLiteral("RESPONSABLE"), QStringLiteral("Responsable"), L::Mayusculas);
    Detalles->agregar(QStringLiteral("CORREO"), QStringLiteral("Correo Electrónico"), L::Minusculas);
    Detalles->alUltimo = [this](const QString&) {
        if (Ban)
            BitBtn3Click();
    };
    cuerpo()->addWidget(Detalles);
    resize(820, 600);
    FormCreate();
    if (QLineEdit* n = Detalles->edicion(QStringLiteral("NOMENCLATURA")))
        n->setReadOnly(true);
}

Dataset* TFRM106::lista() const { return DMOdonto ? DMOdonto->LabExterno : nullptr; }

// The first two columns show the same field, SUBSUBCTA: one as a look-up displaying the account's
// description, the other as the bare number. The look-up has to stay first, since alEnter sends
// the user back to it with focusColumn(0).
QList<Columna> TFRM106::columnas() const
{
    return {
        Columna::busqueda(QStringLiteral("SUBSUBCTA"), QStringLiteral("Descripción"), 150, laboratorios)
            .mostrandoDescripcion()
            .clave(),
        Columna::texto(QStringLiteral("SUBSUBCTA"), QStringLiteral("Subsubcta"), 70).centrada().clave(),
        Columna::texto(QStringLiteral("DOMICILIO"), QStringLiteral("Domicilio"), 200).mayusculas(),
        Columna::casilla(QStringLiteral("ACTIVO"), QStringLiteral("Activo"), 50),
        Columna::texto(QStringLiteral("RFC"), QStringLiteral("R.F.C."), 120).mayusculas(),
    };
}

void TFRM106::abrir()
{
    Dataset* d = lista();
    if (!d)
        return;
    // The accounts are narrowed to the laboratories' branch before the list is opened, so the
    // look-up column has its descriptions ready. alEnter depends on this too: an account outside
    // these rows counts as not belonging to the laboratories.
    if (DMFinanzas) {
        const QVariantList& r = RamaLaboratorios;
        DMFinanzas->csubsubcta->reopen({{QStringLiteral("GENEROID"), r[0]},
                                        {QStringLiteral("GRUPOID"), r[1]},
                                        {QStringLiteral("CGRUBROID"), r[2]},
                                        {QStringLiteral("CUENTAID"), r[3]},
                                        {QStringLiteral("SUBCTAID"), r[4]}});
    }
    d->reopen({{QStringLiteral("campus"), catalogos::campusDeLaSesion()}});
    // The rows are removed instead of calling clear(), which would also drop the header labels set
    // in the constructor.
    Programas->removeRows(0, Programas->rowCount());
    if (DMFinanzas) {
        QList<QPair<QVariant, QString>> programas
            = catalogos::opcionesDe(DMFinanzas->Programas, QStringLiteral("PROGRAMAID"), QStringLiteral("NOMBRE"));
        // Sorted as numbers: as text, program 10 would come before program 9. The completer is
        // told the model is unsorted, so this order serves the reader only.
        std::sort(programas.begin(), programas.end(),
                  [](const auto& a, const auto& b) { return a.first.toInt() < b.first.toInt(); });
        for (const auto& [numero, nombre] : programas)
            Programas->appendRow({new QStandardItem(numero.toString()), new QStandardItem(nombre.trimmed())});
    }
}

void TFRM106::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("CAMPUS")).setAsString(catalogos::campusDeLaSesion());
    fila.fieldByName(QStringLiteral("ACTIVO")).setAsString(QStringLiteral("S"));
}

void TFRM106::modoPropio(bool editando)
{
    // setEditable treats the page as a whole, so the path has to be made read-only again after
    // each change of mode. It is not for typing: alEnter copies it from the chosen account.
    Detalles->setEditable(editando);
    if (QLineEdit* n = Detalles->edicion(QStringLiteral("NOMENCLATURA")))
        n->setReadOnly(true);
}

// Besides answering, it leaves the row's account number in SB (0 when the field is null), and
// alEnter then uses SB to locate the account. The search has no campus condition, so a laboratory
// of another campus counts as registered. It runs on the shared query Qry000 and can throw
// DbError, which the caller catches.
bool TFRM106::laboratorioRegistrado()
{
    const kadmo::Field& f = lista()->fieldByName(QStringLiteral("SUBSUBCTA"));
    SB = f.isNull() ? 0 : f.asInteger();
    return catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("labexternos"),
                              {{QStringLiteral("subsubcta"), SB, Coincidencia::Prefijo, 0, true}});
}

TFRM106::Paso TFRM106::alEnter(const QString& campo)
{
    Dataset* d = lista();
    // RFC is the last column of the grid, so Enter moves on to the first field of the details
    // page. Quedarse is returned because the focus has already been placed.
    if (campo == QLatin1String("RFC")) {
        Detalles->edicion(QStringLiteral("COLONIA"))->setFocus();
        return Paso::Quedarse;
    }
    if (campo == QLatin1String("DOMICILIO") && d->fieldByName(campo).asString().trimmed().isEmpty()) {
        Messages::warning(kObligatorio);
        return Paso::Quedarse;
    }
    // The laboratory is picked only on a new row: a stored one keeps its account.
    if (campo == QLatin1String("SUBSUBCTA") && d->state() == DatasetState::Insert) {
        if (d->fieldByName(campo).isNull()) {
            Messages::warning(kObligatorio);
            return Paso::Quedarse;
        }
        try {
            if (laboratorioRegistrado()) {
                Messages::information(YaRegistrado);
                // Number and name are both emptied, so no name remains beside an empty account,
                // and the user starts again at the look-up column.
                d->fieldByName(QStringLiteral("SUBSUBCTA")).clear();
                d->fieldByName(QStringLiteral("DESCR")).clear();
                Modelo->currentRowValuesChanged();
                DBGrid1->focusColumn(0);
                return Paso::Quedarse;
            }
            Dataset* cuentas = DMFinanzas->csubsubcta;
            // SB was set by laboratorioRegistrado just above, so that call has to come first.
            // locate also leaves the dataset on the matching account, and the name and path copied
            // below are read from that record.
            if (!cuentas->locate(QStringLiteral("SUBSUBCTAID"), SB)) {
                // A number typed by hand must be one of the branch's accounts.
                rechazar(campo, QStringLiteral("La subsubcuenta no pertenece a los laboratorios externos, vuelva a "
                                               "intentar"));
                return Paso::Quedarse;
            }
            d->fieldByName(QStringLiteral("DESCR"))
                .setAsString(cuentas->fieldByName(QStringLiteral("DESCRIPCION")).asString().trimmed());
            d->fieldByName(QStringLiteral("NOMENCLATURA"))
                .setAsString(cuentas->fieldByName(QStringLiteral("NOMENCLATURA")).asString().trimmed());
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar el laboratorio en la base de datos."), e.message());
            return Paso::Quedarse;
        }
        Modelo->currentRowValuesChanged();
        // The path was written straight to the dataset, so the details page must read the row
        // again to show it. Saving is enabled only now, when the account has passed every check.
        Detalles->leer();
        BitBtn3->setEnabled(true);
    }
    return Paso::Siguiente;
}

bool TFRM106::programaValido()
{
    // Blank text is valid, as a laboratory may have no program. Otherwise the whole text must
    // convert to an int: "12" passes, while "12a" or a number too large for an int brings the
    // warning and returns the focus to the editor.
    const QString t = Programa->text().trimmed();
    bool numero = t.isEmpty();
    if (!numero)
        t.toInt(&numero);
    if (numero)
        return true;
    Messages::warning(ProgramaNoNumerico.arg(t));
    Programa->setFocus();
    return false;
}

bool TFRM106::puedeGrabar()
{
    Dataset* d = lista();
    if (!programaValido())
        return false;
    if (Telefono->incompleto()) {
        Messages::information(kadmo::DBMaskEdit::TelefonoIncompleto);
        Telefono->setFocus();
        return false;
    }
    // Anything other than "S", a null included, is stored as "N", so the column holds one of two
    // values.
    if (d->fieldByName(QStringLiteral("ACTIVO")).asString().trimmed() != QLatin1String("S"))
        d->fieldByName(QStringLiteral("ACTIVO")).setAsString(QStringLiteral("N"));
    return true;
}

QList<QVariantMap> TFRM106::filasReporte() { return catalogos::filasDe(lista(), {}); }

void TFRM106::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(
        r, [] { return QStringLiteral("Laboratorios Externos ") + catalogos::ciudadDeLaSesion(); });
    r.setPrintIfEmpty(false);
    struct Dato {
        const char* etiqueta;
        const char* campo;
    };
    const Dato datos[] = {{"Subsubcta", "SUBSUBCTA"},
                          {"Nombre", "DESCR"},
                          {"Domicilio", "DOMICILIO"},
                          {"Colonia", "COLONIA"},
                          {"RFC", "RFC"},
                          {"Teléfono", "TELEFONO"},
                          {"Responsable", "RESPONSABLE"},
                          {"Correo Electrónico", "CORREO"},
                          {"C.P.", "CP"},
                          {"Programa", "PROG"}};
    // Two columns of captions and values; a long value goes on in further lines inside its
    // column, and the lines below it move down (the line beside it with them).
    kadmo::ReportBand* b = r.addBand(kadmo::ReportBandType::Detail, 5 * 18 + 14);
    constexpr double kEtiqueta = 130; // "Correo Electrónico" in bold
    const double anchos[] = {210, 250};
    // Even positions go to the left column and odd ones to the right, two per line. CORREO is item
    // 7: x = 1 * 355 and y = 3 * 18 + 4 = 58, with its value starting at 355 + 135 = 490 and
    // ending at 740. The last line starts at 76 and ends at 92, inside the band's 104. An eleventh
    // item needs a taller band and a higher loop limit.
    for (int i = 0; i < 10; ++i) {
        const double x = (i % 2) * 355.0;
        const double y = (i / 2) * 18.0 + 4;
        const QString campo = QString::fromLatin1(datos[i].campo);
        b->addLabel(QStringLiteral("Etiqueta_") + campo, QString::fromUtf8(datos[i].etiqueta),
                    QRectF(x, y, kEtiqueta, 16))
            ->setBold(true);
        kadmo::ReportLabel* f = b->addField(campo, campo, QRectF(x + kEtiqueta + 5, y, anchos[i % 2], 16));
        f->setWrapAndGrow();
    }
}
