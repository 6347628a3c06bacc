#pragma once
// What the receipt-cancellation tests set up alike on the clinic database of a test
// installation (tests/caja/test_cancelacion, tests/hard/test_cancelacion_interrumpida).
#include "testinstallation.h"

#include "client/install/installation.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kadmo::test {

// The cancellation's plain statements, each a step of its own: table, event, the name the
// trigger that reaches the fault point gives it.
inline const char* const kSentenciasDeCancelacion[][3] = {
    {"abonos", "DELETE", "CANCELA_ABONOS"},
    {"anticipos", "UPDATE", "CANCELA_SALDO"},
    {"anticipos", "DELETE", "CANCELA_ANTICIPO"},
    {"estadocuenta", "DELETE", "CANCELA_ESTADOCUENTA"},
    {"prestamo_exp", "DELETE", "CANCELA_PRESTAMO"},
    {"expedientes", "DELETE", "CANCELA_EXPEDIENTE"},
    {"antecedentes", "DELETE", "CANCELA_ANTECEDENTES"},
    {"datosgenerales", "DELETE", "CANCELA_DATOSGENERALES"},
    {"admision", "UPDATE", "CANCELA_ADMISION"},
};

// A patient's admission with its general data and, when given, a file.
inline void pacienteDePrueba(int folio, const QString& expediente, const QString& paterno)
{
    const auto clinica = [](const QString& sql, const QVariantList& v) {
        TestInstallation::exec(Installation::clinicDatabase(), sql, v);
    };
    clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, status, centro) values "
                           "(?, ?, 0, 0, 'AU', 'CA')"),
            {folio, QDate(2019, 1, 10)});
    clinica(
        QStringLiteral(
            "insert into datosgenerales (folio, paterno, materno, paciente, nombre) values (?, ?, 'DIAZ', 'ANA', ?)"),
        {folio, paterno, paterno + QStringLiteral(" DIAZ ANA")});
    if (!expediente.isEmpty())
        clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, "
                               "prestacion, num_empl, centro) values ('LRV', ?, ?, ?, ?, 'AU', 1, 0, 'CA')"),
                {expediente, QDate(2019, 1, 10), paterno + QStringLiteral(" DIAZ ANA"), folio});
}

// Two advances of file 00044/19 and one of another patient, the two of them carried over
// with the receipt every carried-over balance of the box shares; the note of `recibo`
// paid 200.00 against the first and 150.25 against the third, each with its movement.
inline void abonosDePrueba(const QString& recibo)
{
    const auto clinica = [](const QString& sql, const QVariantList& v = {}) {
        TestInstallation::exec(Installation::clinicDatabase(), sql, v);
    };
    clinica(QStringLiteral("delete from anticipos where recibo_anticipo in ('1-0', '1-77')"));
    const QString ant = QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, matricula, "
                                       "importe_tot, saldo, pago_inicial) values ('LRV', ?, ?, 0, ?, ?, 0)");
    clinica(ant, {QStringLiteral("00044/19"), QStringLiteral("1-0"), 900.0, 500.0});
    clinica(ant, {QStringLiteral("00045/19"), QStringLiteral("1-0"), 800.0, 300.0});
    clinica(ant, {QStringLiteral("00044/19"), QStringLiteral("1-77"), 2000.0, 1000.10});
    const QString ab = QStringLiteral("insert into abonos (campus, expediente, recibo_anticipo, fecha_mov, "
                                      "concepto, importe, recibopago) values ('LRV', '00044/19', ?, ?, "
                                      "'ABONO', ?, ?)");
    clinica(ab, {QStringLiteral("1-0"), QDate::currentDate(), 200.0, recibo});
    clinica(ab, {QStringLiteral("1-77"), QDate::currentDate(), 150.25, recibo});
    const QString mov = QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, "
                                       "fecha_mov, concepto, importe, saldo, saldo_ant, recibopago) values "
                                       "('LRV', ?, '00044/19', 0, '2', ?, 'ABONO', ?, ?, ?, ?)");
    clinica(mov, {QStringLiteral("1-0"), QDate::currentDate(), 200.0, 500.0, 700.0, recibo});
    clinica(mov, {QStringLiteral("1-77"), QDate::currentDate(), 150.25, 1000.10, 1150.35, recibo});
}

} // namespace kadmo::test
