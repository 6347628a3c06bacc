/*
 * Builds the datasets with a null connection, so setDefinedConnection has to run before they are
 * opened; it hands the local connection to them through bindAll. The constructor only prepares
 * statements, keys and parameters and reads no data. The price look-up of the sale lines also
 * depends on DMIngresosCaja, so it is deferred.
 */
#include "client/data/tdmlocal.h"

#include "client/data/dmsupport.h"
#include "client/data/tdmingresoscaja.h"

TDMLocal* DMLocal = nullptr;

TDMLocal::TDMLocal(QObject* parent) : DataModule(QStringLiteral("DMLocal"), parent)
{
    auto* lineas
        = add<dm::LookupDataset>(QStringLiteral("FBDetalleVtas"), nullptr, QStringLiteral("select * from detallevtas"));
    FBDetalleVtas = lineas;
    // A row is identified by both columns, so the same CVE_PROD under two TIPO_PROD values counts
    // as two rows.
    FBDetalleVtas->setKeyFields({QStringLiteral("TIPO_PROD"), QStringLiteral("CVE_PROD")});
    // The price key shown through the price list of the sales area the window loaded.
    lineas->deferLookups([](kadmo::Dataset& ds) {
        // Answers false while the cashier module is missing, before ListaPrecios is touched, and
        // true once the field has been added.
        if (!DMIngresosCaja)
            return false;
        ds.addLookupField(QStringLiteral("LKClave"), kadmo::FieldType::SmallInt, 0, {QStringLiteral("CVE_PROD")},
                          DMIngresosCaja->ListaPrecios, {QStringLiteral("CVE_PROD")}, QStringLiteral("CVE_PROD"));
        return true;
    });

    Recibos = add(QStringLiteral("Recibos"), nullptr, QStringLiteral("select * from recibos order by recibo"));
    Recibos->setKeyFields({QStringLiteral("RECIBO")});
    Firebird = add(QStringLiteral("Firebird"), nullptr, QStringLiteral("select * from firebird order by noidx"));
    Informix = add(QStringLiteral("Informix"), nullptr, QStringLiteral("select * from informix order by noidx"));
    Firebird1 = add(QStringLiteral("Firebird1"), nullptr, QStringLiteral("Select * from Firebird"));
    Firebird1->setReadOnly(true);

    // Has no condition, so one execution empties the whole table.
    BorraTratamiento = add(QStringLiteral("BorraTratamiento"), nullptr, QStringLiteral("delete from plantratamiento"));

    Unidades = add(QStringLiteral("Unidades"), nullptr, QStringLiteral("select * from unidades where unidad=:unidad"));
    dm::declareParams(Unidades, {{"UNIDAD", kadmo::FieldType::Integer}});

    Qry000 = add(QStringLiteral("Qry000"), nullptr);
}

void TDMLocal::setDefinedConnection(kadmo::Connection* fbLocal) { bindAll(fbLocal); }
