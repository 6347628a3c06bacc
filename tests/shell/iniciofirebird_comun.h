/*
 * Test helpers that drive the first-run wizard and look at its results. A Respuestas value
 * supplies the typed answers, hastaLaPagina3 puts them into the form and leaves it on the third
 * page, and the caller then presses the finish and reads the rows back with filas. The databases
 * are reached as SYSDBA on connections apart from the program's own, so the rows read are those
 * the program has committed.
 */
#pragma once
#include "queryrows.h"
#include "testinstallation.h"

#include "administrador.h"
#include "client/install/installation.h"
#include "client/shell/asistente.h"
#include "client/shell/tfrminiciofirebird.h"
#include "platform/data/connection.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace inicio {

inline QStringList filas(const QString& archivo, const QString& sql)
{
    // The counter gives each call its own connection name: inicio1, inicio2 and so on.
    static int n = 0;
    kadmo::Connection c(QStringLiteral("inicio%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(), sql);
}

// The first administrator as the set-up program leaves it.
inline void crearAdministrador(const QString& usuario, const QString& password, const QString& origen)
{
    kadmo::Connection c(QStringLiteral("setup"), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + Installation::clinicDatabase(), QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    administrador::crear(c, {usuario, password, origen});
    c.close();
}

struct Respuestas {
    QString centro = QStringLiteral("ca");
    QString nombreCentro = QStringLiteral("Clinica Arbolada");
    int caja = 1;
    QString nombreCaja = QStringLiteral("Caja 01");
    QString cajero = QStringLiteral("cajero1");
    QString clave = QStringLiteral("clave1");
    QString nombreCajero = QStringLiteral("Cajero Uno");
    int campus = -1; // item of the campus list, when it is shown
    bool todasLasAreas = true;
    // Ages are kept as text so that a test can type something that is not a number, such as "1a".
    QString infMin = QStringLiteral("1"), infMax = QStringLiteral("14");
    QString adMin = QStringLiteral("15"), adMax = QStringLiteral("100");
    bool universal = false;
};

// Pages 1 and 2 as the installer fills them, then "&Siguiente" onto page 3.
inline void hastaLaPagina3(TFRMInicioFirebird& w, const Respuestas& r)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.WControl1->currentPage(), 0);
    w.Edit1->setText(QStringLiteral("Larvento"));
    // Item 24 reaches the settings file as estado 25, one more than the index.
    w.ComboBox1->setCurrentIndex(24);
    // The default of -1 leaves the list with whatever item the wizard selected.
    if (r.campus >= 0)
        w.ComboBox2->setCurrentIndex(r.campus);
    w.Edit2->setText(r.centro);
    w.Edit3->setText(r.nombreCentro);
    w.Edit4->setValue(r.caja);
    w.Edit5->setText(r.nombreCaja);
    w.Edit6->setText(r.cajero);
    w.Edit7->setText(r.clave);
    // The focus leaves the password field before the wait; QTRY_VERIFY keeps the event loop
    // running until the button is enabled.
    w.Edit7a->setFocus();
    QTRY_VERIFY(w.WControl1->Siguiente->isEnabled());
    w.Edit7a->setText(r.nombreCajero);
    w.WControl1->Siguiente->click();
    QCOMPARE(w.WControl1->currentPage(), 1);
    // Without this click the wizard goes on to page 3 with no area added.
    if (r.todasLasAreas)
        w.BtnAgregarTodas->click();
    w.WControl1->Siguiente->click();
    QCOMPARE(w.WControl1->currentPage(), 2);
    w.Edit8->setText(r.infMin);
    w.Edit9->setText(r.infMax);
    w.Edit10->setText(r.adMin);
    w.Edit11->setText(r.adMax);
    w.CheckBox0->setChecked(r.universal);
}

} // namespace inicio
