#pragma once
// What the payment window's tests share: a demo installation with the data modules, the
// cashier's login, fixture rows and a few moves of the cashier.
#include "datamodulesfixture.h"
#include "queryrows.h"
#include "testinstallation.h"

#include "client/caja/contexto.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmlocal.h"
#include "client/install/installation.h"
#include "platform/currency.h"
#include "platform/data/connection.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "ventanaprincipal.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

namespace t401 {

using kadmo::test::TestInstallation;

// What another workstation reads of the database `archivo`: the committed rows, columns
// joined by "|".
inline QStringList filasDe(const QString& archivo, const QString& sql)
{
    static int n = 0;
    kadmo::Connection c(QStringLiteral("lectorDe%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(), sql);
}

// The same of the clinic database.
inline QStringList filasClinica(const QString& sql) { return filasDe(Installation::clinicDatabase(), sql); }

// The walk-through demo's file `numero` ("00003/26"): its files are numbered in the year
// the installation is made.
inline QString expedienteDelRecorrido(int numero)
{
    return QStringLiteral("%1/%2")
        .arg(numero, 5, 10, QLatin1Char('0'))
        .arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0'));
}

inline void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

inline void registro(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::registryDatabase(), sql, values);
}

inline void local(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::localDatabase(), sql, values);
}

// The demo cashier: box 1 of centre "CA", campus "LRV".
inline void loginCajero();

// The cashier's desk the payment tests share: the demo installation with its data modules
// published, the payment-form dialog made as start-up makes it, and the receipts caught by
// a printer and a preview that record what they get.
struct Mostrador {
    std::unique_ptr<kadmo::test::TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> mods;
    kadmo::RecordingSink impresora, vista;

    // `recorrido`: with the walk-through demo's patients, files and notes.
    void abrir(bool recorrido = false)
    {
        inst = std::make_unique<kadmo::test::TestInstallation>(true, recorrido);
        mods = std::make_unique<kadmo::test::Modulos>();
        mods->publicar();
    }
    void conDialogoDePago() { FRM401_3 = new TFRM401_3(); }
    void cerrar()
    {
        delete FRM401_3;
        FRM401_3 = nullptr;
        mods.reset();
        inst.reset();
    }
    // Before each case: the cashier logged in on box 1, nothing printed yet.
    void antesDeCada()
    {
        loginCajero();
        impresora.clear();
        vista.clear();
        caja::setSalidaRecibos({&impresora, &vista});
    }
};

inline void loginCajero()
{
    kadmo::test::ventanaPrincipal();
    LoginContext& l = caja::login();
    l.Caja = 1;
    l.Cent = QStringLiteral("CA");
    l.Cd = QStringLiteral("LRV");
    l.Centro = QStringLiteral("CLINICA ARBOLADA");
    l.NombreCorto = QStringLiteral("CAJERO UNO");
    l.TR = QStringLiteral("Completo");
    l.GuardarExp = QString();
}

struct Paciente {
    int folio = 0;
    QString expediente;
    QString centro = QStringLiteral("CA");
    QString status = QStringLiteral("AU");
    QString paterno, materno, nombre;
    int edad = 30;
    QDate nacimiento = QDate(1994, 5, 10);
    int prestacion = 1;
    int numEmpl = 0;
    QString empleado, dependencia;
    QVariant canalizado; // the admission's assigned student
    QString alumno;
};

// An admission with its general data and its patient file of campus "LRV".
inline void paciente(const Paciente& p)
{
    clinica(
        QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, status, centro, canalizadoa, nombre) "
                       "values (?, ?, 1, ?, 'AU', ?, ?, ?)"),
        {p.folio, QDate(2024, 1, 10), p.folio, p.centro, p.canalizado, p.alumno});
    clinica(
        QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, fecha_nac, tipopaciente) "
                       "values (?, ?, ?, ?, ?, ?, ?)"),
        {p.folio, p.paterno, p.materno, p.nombre, p.edad, p.nacimiento, p.edad > 13 ? "A" : "I"});
    if (!p.expediente.isEmpty())
        clinica(
            QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, prestacion, "
                           "num_empl, empleado, dependencia, centro) values ('LRV', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {p.expediente, QDate(2024, 1, 10), p.nombre, p.folio, p.status, p.prestacion, p.numEmpl, p.empleado,
             p.dependencia, p.centro});
}

// Chooses the service type by its code and closes the box, as the cashier does.
inline bool elegirServicio(TFRM401& w, const QString& codigo)
{
    for (int i = 0; i < w.ComboBox1->count(); ++i) {
        if (w.ComboBox1->itemText(i).startsWith(codigo + QStringLiteral(" - "))) {
            w.ComboBox1->setCurrentIndex(i);
            w.ComboBox1CloseUp();
            return true;
        }
    }
    return false;
}

// Service, sales area and (when it has places) the first place of care.
inline void prepararServicio(TFRM401& w, const QString& codigo, int tipoProd)
{
    elegirServicio(w, codigo);
    w.elegirAreaVenta(tipoProd);
    if (!w.Panel3->isHidden() && w.ComboBox3->count() > 0) {
        w.ComboBox3->setCurrentIndex(0);
        w.ComboBox3CloseUp();
    }
}

// One line of the work table, as the line editor leaves it after "Grabar Información".
inline void linea(TFRM401& w, int tipoProd, int codigo, int clave, const QString& descr, int cant, double precio,
                  const QString& nomenclatura = QString())
{
    kadmo::Dataset* t = DMLocal->FBDetalleVtas;
    if (!t->active())
        t->open();
    t->append();
    t->fieldByName(QStringLiteral("NUM_CAJA")).setValue(1);
    t->fieldByName(QStringLiteral("NOTA_VTA")).setValue(w.Nota);
    t->fieldByName(QStringLiteral("TIPO_PROD")).setValue(tipoProd);
    t->fieldByName(QStringLiteral("CODIGO")).setValue(codigo);
    t->fieldByName(QStringLiteral("CVE_PROD")).setValue(clave);
    t->fieldByName(QStringLiteral("DESCRIPCION")).setValue(descr);
    t->fieldByName(QStringLiteral("CANT")).setValue(cant);
    t->fieldByName(QStringLiteral("PRECIO")).setValue(precio);
    t->fieldByName(QStringLiteral("TOTAL")).setValue(precio * cant);
    t->fieldByName(QStringLiteral("PROG")).setValue(QStringLiteral("00012"));
    t->fieldByName(QStringLiteral("SUBSUBCTA")).setValue(1);
    if (!nomenclatura.isNull())
        t->fieldByName(QStringLiteral("NOMENCLATURA")).setValue(nomenclatura);
    t->post();
    w.NoEditar();
}

// A general-public sale to ANA LOPEZ PEREZ of `cantidad` toothbrushes at 35 pesos each.
inline void ventaDeCepillos(TFRM401& w, int cantidad)
{
    prepararServicio(w, QStringLiteral("PG"), 6);
    w.Edit3->setText(QStringLiteral("LOPEZ"));
    w.Edit4->setText(QStringLiteral("PEREZ"));
    w.Edit5->setText(QStringLiteral("ANA"));
    w.Edit5KeyEnter();
    linea(w, 6, 6001, 1, QStringLiteral("CEPILLO DENTAL"), cantidad, 35);
}

// The cashier's part in the payment-form dialog: pesos received, then "&Imprimir Recibo".
inline kadmo::Modal::Handler pagarConPesos(kadmo::Currency pesos)
{
    return [pesos](QDialog* d) {
        auto* f = qobject_cast<TFRM401_3*>(d);
        if (!f)
            return int(QDialog::Rejected);
        f->FormActivate();
        f->CEdit4->setValue(pesos);
        f->CEdit4KeyEnter();
        f->BitBtn1Click();
        return f->result();
    };
}

} // namespace t401
