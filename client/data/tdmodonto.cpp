/*
 * Holds the core of the clinic module: construction in groups, the helpers those groups share, and
 * the counter readers. The constructor fills the dataset members through the crear methods, which
 * use editable, soloLectura and busquedaExterna to set them up. FolioExp and FolioAdm return
 * nothing; they leave their results in FolExp, FExp and FolAdm, which hold the last reading until
 * the next call.
 */
#include "client/data/tdmodonto.h"

#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"

TDMOdonto* DMOdonto = nullptr;

TDMOdonto::TDMOdonto(TDMConexion* conexion, const ContextoDatos& contexto, QObject* parent)
    : DataModule(QStringLiteral("DMOdonto"), parent), m_conexion(conexion), m_contexto(contexto)
{
    kadmo::Connection* fb = conexion->FBOdonto;
    crearCatalogos(fb);
    crearAdmisiones(fb);
    crearEstadisticas(fb);
    Qry000 = add(QStringLiteral("Qry000"), fb);
}

void TDMOdonto::DataModuleCreate()
{
    // The list in braces names the datasets left out of the move.
    bindForEngine(m_conexion->engineValue(), m_conexion->FBOdonto, m_conexion->InfxOdonto, {AreaVenta4});
}

// ---------------------------------------------------------------- helpers

void TDMOdonto::editable(kadmo::Dataset* ds, const QStringList& keys)
{
    // Turns auto-apply on, so a dataset that must collect its changes has to switch it off after
    // this call.
    ds->setReadOnly(false);
    if (!keys.isEmpty())
        ds->setKeyFields(keys);
    ds->setAutoApply(true);
}

void TDMOdonto::soloLectura(kadmo::Dataset* ds) { ds->setReadOnly(true); }

void TDMOdonto::alAbrir(kadmo::Dataset* ds, std::function<void(kadmo::Dataset&)> ajuste)
{
    connect(ds, &kadmo::Dataset::afterOpen, this, [ds, ajuste] { ajuste(*ds); });
}

void TDMOdonto::busquedaExterna(DatasetConBusquedas* ds, const QString& campo, int ancho, const QStringList& llaves,
                                const QString& modulo, const QString& fuente, const QStringList& llavesFuente,
                                const QString& resultado, kadmo::FieldType tipo)
{
    DatasetConBusquedas::Busqueda b;
    b.campo = campo;
    b.tipo = tipo;
    b.ancho = ancho;
    b.llaves = llaves;
    b.llavesOrigen = llavesFuente;
    b.resultado = resultado;
    // Only the names are captured; the global is read when the look-up asks for its source, so the
    // other module may be created later. A module that is still null, or an unrecognised name,
    // gives a null source.
    b.origen = [modulo, fuente]() -> kadmo::Dataset* {
        DataModule* m = nullptr;
        if (modulo == QLatin1String("DMIngresosCaja"))
            m = DMIngresosCaja;
        else if (modulo == QLatin1String("DMFinanzas"))
            m = DMFinanzas;
        return m ? m->dataset(fuente) : nullptr;
    };
    ds->agregarBusqueda(std::move(b));
}

// The account path of a sales area or a payment form, level by level. Each level's
// dataset in the finance module holds the children of the level above's current row,
// so a level is found by the whole path down to it.
void TDMOdonto::busquedasDeCuentas(DatasetConBusquedas* ds)
{
    const QStringList nivel{QStringLiteral("GENEROID"), QStringLiteral("GRUPOID"), QStringLiteral("CGRUBROID"),
                            QStringLiteral("CUENTAID"), QStringLiteral("SUBCTAID")};
    const char* const campos[] = {"LKGenero", "LKGrupo", "LKRubro", "LKCuenta", "LKSubcta"};
    const char* const fuentes[] = {"cgenero", "cgrupo", "crubro", "ccuenta", "csubcta"};
    for (int i = 0; i < 5; ++i) {
        // For i = 2 the path is GENEROID, GRUPOID, CGRUBROID, so LKRubro is matched in crubro on
        // all three.
        const QStringList camino = nivel.mid(0, i + 1);
        busquedaExterna(ds, QLatin1String(campos[i]), 250, camino, QStringLiteral("DMFinanzas"),
                        QLatin1String(fuentes[i]), camino, QStringLiteral("DESCRIPCION"));
    }
}

// ---------------------------------------------------------------- counters

QString TDMOdonto::FormatoExpediente(qint32 counter, int year)
{
    // Five digits, a slash and two year digits fill the eight characters of FExp: 12345 in 2031
    // gives 12345/31.
    QString numero = QString::number(counter).left(8);
    while (numero.size() < 5)
        numero.prepend(QLatin1Char('0'));
    const QString anio = QString::number(year).left(4);
    return (numero + QLatin1Char('/') + anio.mid(2, 1) + anio.mid(3, 1)).left(8);
}

void TDMOdonto::FolioExp() { FolioExp(m_contexto.anioDeTrabajo(), m_contexto.campus()); }

void TDMOdonto::FolioExp(int year, const QString& campus)
{
    ControlExpedientes->close();
    const bool universal = m_contexto.bandera(QStringLiteral("Expedientes"), QStringLiteral("controlexp"));
    // With the universal setting on, the campus argument is ignored and row '000' is read. A
    // missing row leaves FolExp at 0 and FExp as, say, 00000/25.
    ControlExpedientes->paramByName(QStringLiteral("CAMPUS")).setAsString(universal ? QStringLiteral("000") : campus);
    ControlExpedientes->open();
    FolExp = ControlExpedientes->isEmpty()
                 ? 0
                 : ControlExpedientes->fieldByName(QStringLiteral("NUM_EXPEDIENTE")).asInteger();
    FExp = FormatoExpediente(FolExp, year);
}

void TDMOdonto::FolioAdm()
{
    // Reopening fetches the row again, as an open dataset could still show an older number.
    Control->close();
    Control->open();
    FolAdm = Control->isEmpty() ? 0 : Control->fieldByName(QStringLiteral("FOLIOAD")).asInteger();
}
