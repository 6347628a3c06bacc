#include "client/data/tdmlocal.h"

TDMLocal* DMLocal = nullptr;

TDMLocal::TDMLocal(QObject* parent) : DataModule(QStringLiteral("DMLocal"), parent)
{
    Firebird1 = add(QStringLiteral("Firebird1"), nullptr, QStringLiteral("Select * from Firebird"));
    Firebird1->setReadOnly(true);
    Firebird = add(QStringLiteral("Firebird"), nullptr, QStringLiteral("select * from firebird order by noidx"));
    Informix = add(QStringLiteral("Informix"), nullptr, QStringLiteral("select * from informix order by noidx"));
    Recibos = add(QStringLiteral("Recibos"), nullptr, QStringLiteral("select * from recibos order by recibo"));
    Qry000 = add(QStringLiteral("Qry000"), nullptr);
}

void TDMLocal::setDefinedConnection(kadmo::Connection* fbLocal)
{
    bindAll(fbLocal);
}
