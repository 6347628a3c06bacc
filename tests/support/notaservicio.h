#pragma once
// The note the hard tests and the registration benchmark register: a clinic service on a
// patient's file ("AP"), three lines of the demo price list, paid exactly in pesos, on
// cash box 1 of the demo installation. Header-only, so the benchmarks can use it too.
#include "client/caja/contexto.h"
#include "client/caja/registropago.h"
#include "client/data/tdmingresoscaja.h"
#include "platform/data/dataset.h"
#include "ventanaprincipal.h"

#include <QStringList>

namespace kadmo::test {

// The cashier of the demo installation as the login leaves it.
inline void iniciarCajero()
{
    kadmo::test::ventanaPrincipal();
    LoginContext& l = caja::login();
    l.Caja = 1;
    l.Cd = "LRV";
    l.Cent = "CA";
    l.Usuario = "cajero";
    l.Turno = "MA";
    l.OrigenIng = "LR";
    l.Prog = "00012";
}

// The next note number of box 1, read as the payment window reads it at its reset.
inline int siguienteNota()
{
    kadmo::Dataset& d = *DMIngresosCaja->DatosCaja1;
    d.close();
    d.paramByName(QStringLiteral("CAJA")).setValue(1);
    d.open();
    const int n = d.isEmpty() ? 0 : d.fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
    d.close();
    return n;
}

// A line of the demo price list: its area is the code's thousands, its key the rest.
inline caja::LineaNota lineaDeServicio(int codigo, const QString& descripcion, double precio, int cant = 1)
{
    caja::LineaNota l;
    l.CODIGO = codigo;
    l.TIPO_PROD = codigo / 1000;
    l.CVE_PROD = codigo % 1000;
    l.DESCRIPCION = descripcion;
    l.CANT = cant;
    l.PRECIO = kadmo::Currency::fromDouble(precio);
    l.TOTAL = l.PRECIO * cant;
    l.PROG = QStringLiteral("00012");
    l.SUBSUBCTA = 1;
    return l;
}

// File 00042/24, the adults' clinic A, lines 4001, 4002 and 4003 (100 + 250 + 350 pesos),
// 700 pesos paid for 700. The login values come from caja::login(), the settings from the
// installation's file, as when the window builds the note.
inline caja::NotaPago notaDeServicio(int numero)
{
    caja::NotaPago n;
    n.Nota = numero;
    n.campusCaja = QStringLiteral("1");
    n.Dirigidoa = QStringLiteral("AP");
    n.TipoServ = QStringLiteral("SERVICIOS DE CLINICA");
    n.expediente = QStringLiteral("00042/24");
    n.area = QStringLiteral("01");
    n.anticipoArea = QStringLiteral("N");
    n.paterno = QStringLiteral("LÓPEZ");
    n.materno = QStringLiteral("DÍAZ");
    n.nombre = QStringLiteral("ANA");
    n.lineas = {lineaDeServicio(4001, QStringLiteral("CONSULTA DE VALORACIÓN"), 100),
                lineaDeServicio(4002, QStringLiteral("LIMPIEZA DENTAL"), 250),
                lineaDeServicio(4003, QStringLiteral("RESINA"), 350)};
    n.tipoProd = 4;
    n.importeTotalVentana = n.subtotal();
    ValoresFormaPago& v = n.formaPago;
    v.aceptado = true;
    v.importeTotal = n.subtotal();
    v.importePagar = n.subtotal();
    v.pesos = n.subtotal();
    v.subtotal = n.subtotal();
    n.tipoCambio = kadmo::Currency::fromDouble(17.5);
    return n;
}

// The clinic tables a note of that kind writes, with how many rows each gets.
inline QStringList tablasDeLaNota()
{
    return {QStringLiteral("registrovtas=1"), QStringLiteral("pagos_odontologia=1"),
            QStringLiteral("formapago=1"),    QStringLiteral("metodopago=1"),
            QStringLiteral("detallevtas=3"),  QStringLiteral("historicoodontologia=3")};
}

} // namespace kadmo::test
