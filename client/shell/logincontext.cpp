/*
 * Turns the values of a user's row into the fields of the running login. llenar() is the entry
 * point: it parses the cash box first, then assigns the fields, calling the other conversions on
 * the way. The printer lookup stands apart from it.
 */
#include "client/shell/logincontext.h"

#include <QPrinterInfo>

void LoginContext::CargarTurno()
{
    if (Turno == "CO")
        TR = "Completo";
    else if (Turno == "MA")
        TR = "Matutino";
    else if (Turno == "VE")
        TR = "Vespertino";
}

std::optional<qint16> LoginContext::cajaDe(const QString& numCaja)
{
    bool ok = false;
    // toShort() also fails on empty text and outside -32768 to 32767, so "40000" gives nothing.
    const short caja = numCaja.trimmed().toShort(&ok, 10);
    return ok ? std::optional<qint16>(qint16(caja)) : std::nullopt;
}

QString LoginContext::rellenarProg(const QString& prog)
{
    QString p = prog;
    while (p.size() < 5)
        p.prepend(QLatin1Char('0'));
    return p;
}

QString LoginContext::textoMpio(const QVariant& mpo)
{
    if (!mpo.isValid() || mpo.isNull())
        return QString();
    bool ok = false;
    const qlonglong n = mpo.toLongLong(&ok);
    // A 3 gives "3"; a value that does not convert is passed on as trimmed text.
    return ok ? QString::number(n) : mpo.toString().trimmed();
}

bool LoginContext::llenar(const DatosDeLogin& datos, QString* error)
{
    // Checked before anything is written, so a refused login leaves the previous one whole.
    const std::optional<qint16> caja = cajaDe(datos.numCaja);
    if (!caja) {
        if (error)
            *error = QStringLiteral("El número de caja del usuario \"%1\" no es válido: \"%2\".")
                         .arg(datos.usuario.trimmed(), datos.numCaja.trimmed());
        return false;
    }
    Caja = *caja;
    Cajero = datos.nombre;
    Acceso = datos.acceso;
    OrigenIng = datos.origen;
    if (Acceso == "CA" || Acceso == "AM") {
        Turno = datos.turno;
        // Turno must be assigned first, because CargarTurno() reads it.
        CargarTurno();
        Mpio = textoMpio(datos.mpo);
    }
    Cd = datos.origen;
    Cent = datos.centro;
    Usuario = datos.usuario;
    NombreCorto = datos.nombreCorto;
    TC = datos.tipoCambio;
    Prog = rellenarProg(datos.prog);
    Centro = datos.descrCentro;
    return true;
}

qint32 LoginContext::indiceDeImpresora(const QString& nombre)
{
    if (nombre.isEmpty())
        return -1;
    return qint32(QPrinterInfo::availablePrinterNames().indexOf(nombre));
}
