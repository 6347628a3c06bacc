#pragma once
// What the admission questionnaire's tests share: the demo installation with its data modules,
// the front desk's login, admissions put in the clinic database as the cashier's admission fee
// leaves them, and the moves of a user filling the questionnaire.
#include "datamodulesfixture.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "ventanaprincipal.h"

#include "client/admisiones/registroadmision.h"
#include "client/admisiones/tfrm301.h"
#include "client/install/installation.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace t301 {

using kadmo::test::TestInstallation;

inline void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// What another workstation reads of the clinic database: the committed rows.
inline QStringList filas(const QString& sql)
{
    static int n = 0;
    kadmo::Connection c(QStringLiteral("lector301_%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + Installation::clinicDatabase(), QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(), sql);
}

// The front desk of centre "CA" (campus "LRV") in the city the workstation names.
inline void loginRecepcion(const QString& acceso = QStringLiteral("CA"))
{
    TFRM000& m = kadmo::test::ventanaPrincipal();
    m.Login.Acceso = acceso;
    m.Login.Cent = QStringLiteral("CA");
    m.Login.Cd = QStringLiteral("LRV");
    m.Login.Usuario = QStringLiteral("recep");
    m.Ciudad = QStringLiteral("LA ARBOLADA");
    m.FiltroAdm = 0;
}

// An admission as the cashier's admission fee leaves it: the admission, the patient's names
// and birth date, an empty history.
struct Admision {
    int folio = 0;
    QDate fecha = QDate::currentDate();
    QString status = QStringLiteral("PD");
    QString tipo = QStringLiteral("N");
    QString centro = QStringLiteral("CA");
    QVariant canalizadoa;
    QString nombreAlumno;
    QString paterno = QStringLiteral("LUNA"), materno = QStringLiteral("SOL"), nombre = QStringLiteral("ANA");
    QDate nacimiento = QDate(1990, 4, 2);

    explicit Admision(int f) : folio(f) {}
    Admision& conFecha(const QDate& d)
    {
        fecha = d;
        return *this;
    }
    Admision& conStatus(const QString& s)
    {
        status = s;
        return *this;
    }
    Admision& conCentro(const QString& c)
    {
        centro = c;
        return *this;
    }
    Admision& conPaterno(const QString& p)
    {
        paterno = p;
        return *this;
    }
    Admision& conAlumno(int matricula, const QString& n)
    {
        canalizadoa = matricula;
        nombreAlumno = n;
        return *this;
    }
};

inline void admision(const Admision& a)
{
    clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, status, centro, "
                           "canalizadoa, nombre) values (?, ?, 1, ?, ?, ?, ?, ?, ?)"),
            {a.folio, a.fecha, a.folio, a.tipo, a.status, a.centro, a.canalizadoa, a.nombreAlumno});
    clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, fecha_nac, nombre) "
                           "values (?, ?, ?, ?, ?, ?)"),
            {a.folio, a.paterno, a.materno, a.nombre, a.nacimiento, a.paterno + " " + a.materno + " " + a.nombre});
    clinica(QStringLiteral("insert into antecedentes (folio) values (?)"), {a.folio});
}

inline void planDe(int folio)
{
    clinica(QStringLiteral("insert into plantratamiento (folio, prioridad, especilidad, tratamiento) "
                           "values (?, 1, 'OPERATORIA', 'RESINA')"),
            {folio});
}

// The folio typed into the box and Enter.
inline void cargar(TFRM301& w, int folio)
{
    w.Edit1->setText(QString::number(folio));
    QTest::keyClick(w.Edit1, Qt::Key_Return);
}

template <class T>
T* hijo(TFRM301& w, const char* nombre)
{
    return w.findChild<T*>(QString::fromLatin1(nombre));
}

template <class T>
T* de(TFRM301& w, const QString& columna)
{
    return qobject_cast<T*>(w.control(columna));
}

inline void teclear(TFRM301& w, const QString& columna, const QString& texto)
{
    auto* e = de<kadmo::DBEdit>(w, columna);
    QVERIFY2(e, qPrintable(columna));
    e->selectAll();
    QTest::keyClicks(e, texto);
}

inline void elegir(kadmo::DBRadioGroup* g, int i) { g->boton(i)->click(); }

// Every value the questionnaire asks for, given as the user gives it.
inline void llenarCuestionario(TFRM301& w)
{
    elegir(w.RadioGroup2, 0);
    teclear(w, "DOMICILIO", "PINO 12");
    teclear(w, "COLONIA", "CENTRO");
    teclear(w, "TELEFONO1", "8112345678");
    teclear(w, "ENEMERGENCIA", "JUAN LUNA");
    teclear(w, "PARENTESCO", "PADRE");
    teclear(w, "TELEMERGENCIA", "8187654321");
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup4"), 1);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup5"), 0);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup6"), 3);
    teclear(w, "HEREDO_FAM", "DIABETES MATERNA");
    teclear(w, "NOPATOLOGICOS", "NINGUNO");
    de<kadmo::DBCheckBox>(w, "HEPATITIS")->click();
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup12"), 0);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup13"), 2);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup14"), 0);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup15"), 0);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup16"), 1);
    elegir(hijo<kadmo::DBRadioGroup>(w, "RadioGroup17"), 1);
    // The birth date left: the age rule.
    w.DBDateEdit1Exit();
}

} // namespace t301
