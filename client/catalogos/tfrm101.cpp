/*
 * Edits the service areas of one care centre and one service type, both picked in combos above the
 * grid. Choosing a centre refills the types, and choosing a type sets TipoProd and refreshes the
 * list. That same pair, centro() and TipoProd, then filters abrir(), fills new rows and limits the
 * duplicate check, so the three must stay in agreement. The report does not depend on the pickers:
 * it reads its own dataset for the session's campus, grouped by centre and service type.
 */
#include "client/catalogos/tfrm101.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;

namespace {

const QString kObligatorio = QStringLiteral("Campo Obligatorio, vuelva a intentar");

} // namespace

TFRM101::TFRM101(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM101"), QStringLiteral("Clinicas por Areas de Ventas"), &FRM101,
                catalogos::Politica::B(), parent)
{
    construir();
    auto* pickers = new QFormLayout;
    Centro = new QComboBox(this);
    Centro->setObjectName(QStringLiteral("Centro"));
    Centro->setMinimumWidth(250);
    TipoServicio = new QComboBox(this);
    TipoServicio->setObjectName(QStringLiteral("TipoServicio"));
    TipoServicio->setMinimumWidth(250);
    pickers->addRow(QStringLiteral("Centro de Atención"), Centro);
    pickers->addRow(QStringLiteral("Tipo Servicio"), TipoServicio);
    // Position 0 puts the pickers above what construir() has already placed in the body, so
    // construir() must come first.
    cuerpo()->insertLayout(0, pickers);
    connect(Centro, qOverload<int>(&QComboBox::activated), this, [this] { CentroElegido(); });
    connect(TipoServicio, qOverload<int>(&QComboBox::activated), this, [this] { AreaElegida(); });
    resize(900, 520);

    // The dataset belongs to the shared data module and may still be open from an earlier use, so
    // it is closed until a centre and a type are chosen. A failure here is reported and the window
    // is built all the same.
    try {
        if (DMOdonto)
            DMOdonto->AreaAtencion->close();
        if (DMFinanzas)
            DMFinanzas->Programas->reopen();
    } catch (const DbError& e) {
        Messages::failure(textoFallaLectura(), e.message());
    }
    catalogos::llenarCentros(Centro);
    // Setting the index from code does not emit activated, so CentroElegido() does not run and the
    // type combo stays empty until the user picks a centre.
    Centro->setCurrentIndex(0);
    FormCreate();
}

Dataset* TFRM101::lista() const { return DMOdonto ? DMOdonto->AreaAtencion : nullptr; }

QList<Columna> TFRM101::columnas() const
{
    return {
        Columna::texto(QStringLiteral("AREA"), QStringLiteral("Area"), 60).centrada().clave(),
        Columna::texto(QStringLiteral("DESCR"), QStringLiteral("Descripción"), 150).mayusculas(),
        Columna::busqueda(QStringLiteral("PROG"), QStringLiteral("Prog."), 80,
                          [] {
                              // The options are fetched when the lambda is called, so the column
                              // can be declared before the constructor reopens Programas.
                              return catalogos::opcionesDe(DMFinanzas ? DMFinanzas->Programas : nullptr,
                                                           QStringLiteral("PROGRAMAID"), QStringLiteral("NOMBRE"));
                          })
            .centrada()
            .conCeros(5),
        Columna::lista(QStringLiteral("TIPO_SERV"), QStringLiteral("Tipo Servicio"), 100,
                       {QStringLiteral("AP - SERVICIOS DE CLINICA"), QStringLiteral("AD - ADMISION")}, 2),
        Columna::texto(QStringLiteral("RESPONSABLE"), QStringLiteral("Responsable"), 200).mayusculas(),
    };
}

// Empty when no centre is selected, which the other methods use as their test for "nothing
// chosen".
QString TFRM101::centro() const { return Centro->currentData().toString().trimmed(); }

void TFRM101::CentroElegido()
{
    TipoServicio->clear();
    if (!centro().isEmpty())
        catalogos::llenarAreas(TipoServicio, centro());
    // A combo that was empty selects its first item when items are added. Going back to -1 forces
    // a deliberate choice of type for the new centre.
    TipoServicio->setCurrentIndex(-1);
    // With no type selected this sets TipoProd to 0 and refreshes, so the previous centre's areas
    // do not stay on screen. The grid does not take the focus either, leaving it for the type
    // combo below.
    AreaElegida();
    TipoServicio->setFocus();
}

void TFRM101::AreaElegida()
{
    // Set before Refrescar(), since abrir() passes it to the query. Without a selection the null
    // value converts to 0, which the focus test below treats as no type.
    TipoProd = TipoServicio->currentData().toInt();
    Refrescar();
    if (!centro().isEmpty() && TipoProd > 0)
        DBGrid1->setFocus();
}

void TFRM101::abrir()
{
    Dataset* d = lista();
    if (!d)
        return;
    // Until both pickers have a value the dataset is closed, not queried with half a filter, and
    // the grid stays without rows.
    if (centro().isEmpty() || TipoServicio->currentData().isNull()) {
        d->close();
        return;
    }
    d->reopen({{QStringLiteral("centro"), centro()}, {QStringLiteral("tipo"), TipoProd}});
}

QVariant TFRM101::llaveDeLaFila() const
{
    const QVariant v = TCatalogo::llaveDeLaFila();
    // Two characters are the length of a stored area code such as "01"; trimming first removes the
    // field's padding. A null key is returned unchanged.
    return v.isNull() ? v : QVariant(v.toString().trimmed().left(2));
}

// The centre and the type are not grid columns, so the pickers supply them; without them the new
// area would not belong to the list on screen.
void TFRM101::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("CENTRO")).setAsString(centro());
    fila.fieldByName(QStringLiteral("TIPO_PROD")).setValue(TipoProd);
    fila.fieldByName(QStringLiteral("PROG")).clear();
}

// Gives the code its stored form: "1" becomes "01", "12" stays as it is and an empty text stays
// empty, for the caller to reject.
QString TFRM101::codigoGuardado(const QString& tecleado)
{
    const QString t = tecleado.trimmed();
    return t.size() == 1 ? QStringLiteral("0") + t : t;
}

TFRM101::Paso TFRM101::alEnter(const QString& campo)
{
    Dataset* d = lista();
    const QString valor = d->fieldByName(campo).asString().trimmed();
    if (campo == QLatin1String("DESCR") && valor.isEmpty()) {
        Messages::warning(kObligatorio);
        return Paso::Quedarse;
    }
    // The last column ends the entry: with an area code present and a name typed, Enter saves.
    // While the code is still blank this block is skipped and the cursor just moves on.
    if (campo == QLatin1String("RESPONSABLE")
        && !d->fieldByName(QStringLiteral("AREA")).asString().trimmed().isEmpty()) {
        if (valor.isEmpty()) {
            Messages::warning(kObligatorio);
            return Paso::Quedarse;
        }
        return Paso::Grabar;
    }
    if (campo == QLatin1String("TIPO_SERV") && valor.isEmpty()) {
        Messages::warning(kObligatorio);
        return Paso::Quedarse;
    }
    if (campo == QLatin1String("AREA")) {
        // The check runs on the code as typed ("0" finds a stored "01"), and the code as it
        // will be stored must not be taken either ("1" when "01" exists).
        const QString guardado = codigoGuardado(valor);
        bool taken = true;
        try {
            // Evaluated left to right, so an empty code counts as taken without any query, and the
            // exact search runs only when the prefix search finds nothing. For a typed "1" the
            // first looks for areas beginning with "1" and the second for "01" itself, both within
            // the chosen centre and type.
            taken = valor.isEmpty()
                    || catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("areatencion"),
                                          {{QStringLiteral("centro"), centro(), Coincidencia::Prefijo, 2},
                                           {QStringLiteral("tipo_prod"), TipoProd, Coincidencia::Prefijo, 0, true},
                                           {QStringLiteral("area"), valor, Coincidencia::Prefijo, 2}})
                    || catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("areatencion"),
                                          {{QStringLiteral("centro"), centro()},
                                           {QStringLiteral("tipo_prod"), TipoProd},
                                           {QStringLiteral("area"), guardado}});
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar el código en la base de datos."), e.message());
            return Paso::Quedarse;
        }
        if (taken) {
            rechazar(campo, QStringLiteral("Area existente para este Tipo de Servicio, vuelva a intentar"));
            return Paso::Quedarse;
        }
        // The stored form replaces the typed one in the field, and the model is told so that the
        // grid shows "01" and not "1". Saving is enabled only after the code has passed the check.
        d->fieldByName(campo).setAsString(guardado);
        Modelo->currentRowValuesChanged();
        BitBtn3->setEnabled(true);
    }
    return Paso::Siguiente;
}

QList<QVariantMap> TFRM101::filasReporte()
{
    Dataset* r = DMOdonto ? DMOdonto->AreaAtencionR : nullptr;
    // An already open dataset is used as it is; otherwise it is opened for the whole campus,
    // whichever centre the pickers show.
    if (r && !r->active())
        r->reopen({{QStringLiteral("cd"), catalogos::campusDeLaSesion()}});
    return catalogos::filasDe(r, {});
}

void TFRM101::construirReporte(kadmo::Report& r)
{
    const kadmo::StandardHeader h
        = catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Clinicas por Areas de Ventas"); });
    // The header grows first, because the campus line is placed from its new height: a header of
    // 60 becomes 78 and the line sits at 60.
    h.header->setHeight(h.header->height() + 18);
    kadmo::ReportLabel* campus = h.header->addLabel(QStringLiteral("Campus"), QString(),
                                                    QRectF(0, h.header->height() - 18, r.contentRect().width(), 16));
    campus->setAlignment(Qt::AlignHCenter);
    campus->setValue([] { return QVariant(catalogos::ciudadDeLaSesion()); });

    kadmo::ReportGroup* porCentro = r.addGroup(QStringLiteral("GrupoCentro"), 20);
    porCentro->setKeyField(QStringLiteral("CENTRO"));
    catalogos::lineaDeEncabezado(porCentro->header(), QStringLiteral("Centro"), QStringLiteral("Centro de Atención"),
                                 QRectF(0, 2, 130, 16), QStringLiteral("DESCR_1"), QRectF(135, 2, 605, 16));
    // The height of 38 holds two lines: the area's own at 2 and the column titles, added further
    // down, at 20 with a height of 16.
    kadmo::ReportGroup* porArea = r.addGroup(QStringLiteral("GrupoArea"), 38);
    porArea->setKeyField(QStringLiteral("TIPO_PROD"));
    catalogos::lineaDeEncabezado(porArea->header(), QStringLiteral("Area"), QStringLiteral("Área Servicio"),
                                 QRectF(20, 2, 110, 16), QStringLiteral("CLDescr"), QRectF(135, 2, 605, 16));
    // The names wrap inside their columns (the captions too), the row growing.
    struct Col {
        const char* titulo;
        const char* campo;
        double x, w;
        bool ajustar;
    };
    // Columns are 5 units apart, so a changed width shifts those after it: 20 + 40 + 5 gives 65,
    // 65 + 190 + 5 gives 260, and the last ends at 430 + 310 = 740, level with the group lines.
    const Col cols[] = {{"Área", "AREA", 20, 40, false},
                        {"Descripción", "DESCR", 65, 190, true},
                        {"Programa", "PROG", 260, 64, false},
                        {"Código de Servicio", "TIPO_SERV", 329, 96, false},
                        {"Responsable", "RESPONSABLE", 430, 310, true}};
    kadmo::ReportBand* d = r.addBand(kadmo::ReportBandType::Detail, 16);
    for (const Col& c : cols) {
        const QString campo = QString::fromLatin1(c.campo);
        // The title goes in the area header and the field in the detail band; sharing x and width
        // is what keeps them aligned.
        kadmo::ReportLabel* t = porArea->header()->addLabel(QStringLiteral("Titulo_") + campo,
                                                            QString::fromUtf8(c.titulo), QRectF(c.x, 20, c.w, 16));
        t->setBold(true);
        t->setWrapAndGrow();
        kadmo::ReportLabel* f = d->addField(campo, campo, QRectF(c.x, 0, c.w, 16));
        f->setWordWrap(c.ajustar);
        f->setStretch(c.ajustar);
    }
    kadmo::ReportBand* leyenda = r.addBand(kadmo::ReportBandType::Summary, 84);
    leyenda
        ->addLabel(QStringLiteral("Simbologia"), QStringLiteral("Simbología de Código de Servicio"),
                   QRectF(0, 4, 300, 16))
        ->setBold(true);
    const char* const claves[] = {"AP = Atención Pacientes",      "AL = Alumnos",     "AD = Admisión de Pacientes",
                                  "AE = Apertura de Expedientes", "DV = Diversos",    "LI = Laboratorio Interno",
                                  "LE = Laboratorio Externo",     "UM = Unidad Móvil"};
    // Fills rows of four, and the limit of 8 must match the length of claves. "LI" has index 5, so
    // it falls in column 1 of row 1, at x 200 and y 42.
    for (int i = 0; i < 8; ++i)
        leyenda->addLabel(QStringLiteral("Clave%1").arg(i), QString::fromUtf8(claves[i]),
                          QRectF(200.0 * (i % 4), 24.0 + 18 * (i / 4), 195, 16));
}
