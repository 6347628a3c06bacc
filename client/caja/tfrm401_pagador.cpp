// The payment window's payer: by patient file (typed or picked), by names with the
// duplicate check and the birth-date panel, by student with the loan check, by employee.
#include "client/caja/tfrm401.h"

#include "client/caja/contexto.h"
#include "client/caja/textos.h"
#include "client/data/busquedanombres.h"
#include "client/data/expedientetecleado.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmescolares.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using kadmo::Dataset;
using kadmo::Messages;

namespace {

// MENSAJE must equal this text exactly for an employee to count as current; DatosExpediente and
// Edit8KeyEnter both compare with it.
const QString kVigente = QStringLiteral("EMPLEADO VIGENTE");

// Asked again at each use, so the SQL variant follows the engine currently set.
bool firebird() { return liveSettings().engine() == QLatin1String("Firebird"); }

// The mandatory check of the Enter handlers: false (after the box's message) when empty.
bool obligatorio(QLineEdit* edit, const QString& campo)
{
    // Only a truly empty box is stopped here. Blanks count as text, so a caller that needs a
    // number must still check it, as Edit6KeyEnter does with numero.
    if (!edit->text().isEmpty())
        return true;
    // Without the connection module the same duty is done locally: a message, then the focus back
    // on the box.
    if (DMConexion) {
        DMConexion->Obligatorio(edit, campo);
    } else {
        Messages::information(QStringLiteral("Campo ") + campo + QStringLiteral(" Obligatorio."));
        edit->setFocus();
    }
    return false;
}

QString campo(Dataset* d, const char* name) { return d->fieldByName(QLatin1String(name)).asString(); }

} // namespace

// ---------------------------------------------------------------- rules without widgets

QString TFRM401::normalizarExpediente(const QString& typed)
{
    // Text the normaliser cannot read as a file number is kept, trimmed, so the cashier sees what
    // was typed and can correct it.
    return expedientetecleado::normalizar(typed).value_or(typed.trimmed());
}

QString TFRM401::sqlExpediente(bool fb)
{
    // All joins are inner: a file without general data, admission or attention centre gives no
    // row, and Edit2KeyEnter then reports it as not registered. The Firebird form matches by
    // prefix, so "123" can also bring "1234"; the ordering puts the shorter number first, and the
    // caller takes the first row.
    const QString base = QStringLiteral(
        "select distinct e.expediente, e.folio, e.prestacion, e.centro, e.num_empl, e.empleado, e.dependencia, "
        "e.status, d.paterno, d.materno, d.paciente, d.edad, d.tipopaciente, d.fecha_nac, a.canalizadoa, a.nombre, "
        "c.descr from expedientes e join datosgenerales d on d.folio=e.folio join admision a on a.folio=e.folio "
        "join ctroatencion c on c.centro=e.centro ");
    return base
           + (fb ? QStringLiteral("where e.expediente starting with cast(:expediente as varchar(10)) "
                                  "and e.campus starting with cast(:cd as varchar(3)) ")
                 : QStringLiteral("where e.expediente = :expediente and e.campus = :cd "))
           + QStringLiteral("order by e.expediente");
}

QString TFRM401::sqlPrestamoDelExpediente(bool fb)
{
    // Both forms take the same three parameters, so ValidaPrestamo binds them without knowing
    // which engine runs.
    return fb ? QStringLiteral(
               "select * from prestamo_exp where expediente starting with cast(:expediente as varchar(10)) "
               "and centro starting with cast(:centro as varchar(4)) "
               "and status starting with cast(:status as varchar(2))")
              : QStringLiteral("select * from prestamo_exp where expediente = :expediente and centro = :centro "
                               "and status = :status");
}

const QString TFRM401::SqlValidaNombre = QStringLiteral(
    "Select a.folio,a.fecha,a.num_caja,a.nota_vta,a.status,d.paterno,d.materno,d.paciente,d.edad,d.fecha_nac,d.nombre "
    "from  admision a  inner join datosgenerales d on (a.folio = d.folio) Where d.paterno like :C1 And d.materno like "
    ":C2 And d.paciente like :C3");

int TFRM401::edadEnAnios(const QDate& nacimiento, const QDate& hoy)
{
    // The difference of years is one too many until the birthday comes round. Born 20 August 2010,
    // on 19 August 2024 the result is 14 - 1 = 13, and on the 20th it is 14. A birthday on 29
    // February counts from 1 March in common years. A future date can give a negative age, which
    // the caller has to refuse.
    int anios = hoy.year() - nacimiento.year();
    if (hoy.month() < nacimiento.month() || (hoy.month() == nacimiento.month() && hoy.day() < nacimiento.day()))
        --anios;
    return anios;
}

std::optional<qint64> TFRM401::numero(const QString& texto)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    // The upper bound is the largest 32-bit int, so callers can cast the result to int without
    // overflow. " 0042 " gives 42; an empty text, "12a" and "-5" give nothing, while 0 is
    // accepted.
    if (!ok || n < 0 || n > 2147483647)
        return std::nullopt;
    return n;
}

// ---------------------------------------------------------------- state readers

QString TFRM401::expediente() const { return Edit2->text().trimmed(); }

QString TFRM401::paterno() const { return Edit3->text(); }

QString TFRM401::materno() const { return Edit4->text(); }

QString TFRM401::nombre() const { return Edit5->text(); }

QString TFRM401::matricula() const { return Edit6->text().trimmed(); }

QString TFRM401::alumno() const { return Edit7->text(); }

// isHidden asks whether a panel itself was hidden, so the answer does not depend on the window
// being on the screen, as isVisible would.
bool TFRM401::panelNacimientoVisible() const { return !Panel0c->isHidden() && !Panel9->isHidden(); }

int TFRM401::sexo() const { return RadioGroup2->itemIndex(); }

std::optional<int> TFRM401::edad() const
{
    bool ok = false;
    const int n = Edit10->text().toInt(&ok);
    // An empty or non-numeric box gives no value, which keeps an unknown age apart from 0, the age
    // of a baby under one year.
    return ok ? std::optional<int>(n) : std::nullopt;
}

// ---------------------------------------------------------------- patient file

void TFRM401::LlenaExpediente() { Edit2->setText(normalizarExpediente(Edit2->text())); }

void TFRM401::Edit2KeyF8()
{
    // Only puts the kept number into the box; the file is not looked up until Enter runs
    // Edit2KeyEnter. With nothing kept, the typed text stays.
    const QString guardado = caja::login().GuardarExp;
    if (!guardado.isEmpty())
        Edit2->setText(guardado);
}

void TFRM401::Edit2KeyF5() { BitBtn2Click(); }

void TFRM401::Edit2KeyEnter()
{
    // Turns the typed number into a validated file. The number is resolved first, then the full
    // record is read into Expe, and a missing, cancelled or foreign file is refused. What passes
    // goes to expedienteEncontrado for the age rule and from there to DatosExpediente. Each step
    // reads the row that Expe stands on, so the order matters.
    if (Edit2->text().isEmpty() || Edit2->isReadOnly() || !DMOdonto)
        return;
    const LoginContext& login = caja::login();
    Dataset* expe = DMOdonto->Expe;
    expedientetecleado::Lectura leida;
    try {
        leida = expedientetecleado::leer(expe->connection(), Edit2->text(), QString(login.Cd), firebird());
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer el expediente de la base de datos."), e.message());
        return;
    }
    if (!leida.aviso().isEmpty()) {
        // Not a file number, or the number of several years' files: never one of them by guess.
        Messages::warning(leida.aviso());
        enfocar(Edit2);
        return;
    }
    // A file that was found shows its stored number. One that was not keeps the number as read,
    // and the query below then gives the "not registered" answer.
    Edit2->setText(leida.hallado() ? leida.expediente : leida.numero);
    try {
        expe->setSql(sqlExpediente(firebird()));
        expe->reopen({{QStringLiteral("EXPEDIENTE"), Edit2->text()}, {QStringLiteral("CD"), QString(login.Cd)}});
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer el expediente de la base de datos."), e.message());
        return;
    }
    if (expe->isEmpty()) {
        Messages::warning(
            QStringLiteral("Este expediente no se encuentra registrado, vuelva a capturar un expediente valido."));
        Edit2->clear();
        return;
    }
    expe->first();
    if (campo(expe, "STATUS") == QLatin1String("CA")) {
        Messages::warning(QStringLiteral("El expediente se encuentra cancelado, revise la infrmación."));
        Edit2->clear();
        // Closing the dataset matters as much as clearing the box: DatosExpediente and
        // ValidaPrestamo test whether Expe is active and would otherwise go on using the refused
        // file.
        expe->close();
        enfocar(Edit2);
        return;
    }
    // Both sides are trimmed so that padding blanks do not make a file of the own centre look
    // foreign. A foreign file needs the verexp setting; with it, the file is accepted and its
    // origin is displayed.
    if (campo(expe, "CENTRO").trimmed() != QString(login.Cent).trimmed()) {
        if (!liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("verexp"))) {
            Messages::warning(QStringLiteral("Este espediente pertenece a: ") + campo(expe, "DESCR")
                              + QStringLiteral(". No tiene los permisos necesarios para utilizarlo, consúltelo con su "
                                               "analista."));
            Edit2->clear();
            expe->close();
            return;
        }
        mostrarOrigen(QStringLiteral("Origen del Expediente:"), campo(expe, "DESCR"));
    }
    FolAdm = expe->fieldByName(QStringLiteral("FOLIO")).asInteger();
    const kadmo::Field& canalizado = expe->fieldByName(QStringLiteral("CANALIZADOA"));
    // A null becomes "0", the box's sign for an admission without a student, so the box is never
    // left with the number of an earlier file.
    Edit6->setText(canalizado.isNull() ? QStringLiteral("0") : QString::number(canalizado.asInteger()));
    Edit7->setText(campo(expe, "NOMBRE"));
    expedienteEncontrado();
}

// The age rule of the sales area, then the file as the payer.
void TFRM401::expedienteEncontrado()
{
    Dataset* expe = DMOdonto->Expe;
    bool requiereEdad = false;
    int edadMin = 0;
    int edadMax = 0;
    if (DMIngresosCaja) {
        try {
            // The rule is looked up by campus and product type. No row, or no data module, means
            // that the area has no age rule.
            Dataset* c = DMIngresosCaja->Clasifservicios;
            c->reopen(
                {{QStringLiteral("CD"), QString(caja::login().Cd)}, {QStringLiteral("TIPO_PROD"), m_area.tipoProd}});
            if (!c->isEmpty()) {
                requiereEdad = campo(c, "REQUIERE_EDAD") == QLatin1String("S");
                edadMin = c->fieldByName(QStringLiteral("EDADMIN")).asInteger();
                edadMax = c->fieldByName(QStringLiteral("EDADMAX")).asInteger();
            }
        } catch (const kadmo::DbError& e) {
            Messages::failure(QStringLiteral("No se pudo leer de la base de datos la regla de edad del servicio."),
                              e.message());
            // When the rule cannot be read the file is not taken as payer, since the age would go
            // unchecked.
            return;
        }
    }
    if (!requiereEdad) {
        DatosExpediente();
        return;
    }
    const int edad = expe->fieldByName(QStringLiteral("EDAD")).asInteger();
    // EDAD is the age stored with the patient, not one worked out from the birth date. Both limits
    // are inclusive: with 1 and 14, an age of 14 passes and 15 is refused.
    if (edad < edadMin || edad > edadMax) {
        Messages::warning(QStringLiteral("La edad del paciente es de ") + QString::number(edad)
                          + QStringLiteral(" años y no corresponde a la categoría de ") + ComboBox2->currentText());
        Edit2->clear();
        enfocar(Edit2);
        return;
    }
    // Under an age rule only a file with status AU goes on to become the payer; the price list
    // below does not depend on that status.
    if (campo(expe, "STATUS") == QLatin1String("AU"))
        DatosExpediente();
    if (m_area.tipoProd == 96)
        precioPorFase(edad);
}

// The price list of the phased area without the concepts of the other age group.
void TFRM401::precioPorFase(int edad)
{
    if (!DMIngresosCaja)
        return;
    try {
        Dataset* lp = DMIngresosCaja->ListaPrecios;
        // At 15 the list leaves out descriptions containing "FACE 1"; at 14 it leaves out those
        // ending in "FACE 2". The new statement stays in the shared ListaPrecios dataset after
        // this call, so a later reopen runs it too.
        lp->setSql(QStringLiteral("SELECT * FROM  listaprecios Listaprecios where tipo_prod=:tipo_prod and "
                                  "descr not like :patron order by descr"));
        lp->reopen({{QStringLiteral("TIPO_PROD"), m_area.tipoProd},
                    {QStringLiteral("PATRON"), edad > 14 ? QStringLiteral("%FACE 1%") : QStringLiteral("%FACE 2")}});
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer la lista de precios de la base de datos."), e.message());
    }
}

void TFRM401::DatosExpediente()
{
    if (!DMOdonto)
        return;
    Dataset* expe = DMOdonto->Expe;
    // Makes the current row of Expe the payer: confirms it when registering, fills and locks the
    // names, settles the benefit and its employee, then opens the next step of the capture.
    // Without an open row there is nothing to take over.
    if (!expe->active() || expe->isEmpty())
        return;
    const QString pat = campo(expe, "PATERNO");
    const QString mat = campo(expe, "MATERNO");
    const QString nom = campo(expe, "PACIENTE");
    // Only a note being registered asks for confirmation; otherwise the row is shown directly.
    // LimpiarTabla runs only after a yes, while a refusal resets the employee and returns to an
    // empty file box.
    if (registrando()) {
        const QString quien = kadmo::cutToCharacters(nom + QLatin1Char(' ') + pat + QLatin1Char(' ') + mat, 80);
        if (!Messages::question(QStringLiteral("Desea usar la información seleccionada de ") + quien
                                + QStringLiteral(" ?"))) {
            LimpiaEmpleado();
            Edit2->clear();
            mostrarPicker(false);
            enfocar(Edit2);
            return;
        }
        LimpiarTabla();
    }
    try {
        Presta = expe->fieldByName(QStringLiteral("PRESTACION")).asInteger();
        Edit2->setText(campo(expe, "EXPEDIENTE"));
        Edit3->setText(pat);
        Edit4->setText(mat);
        Edit5->setText(nom);
        for (QLineEdit* e : {Edit3, Edit4, Edit5})
            e->setReadOnly(true);
        // Only a positive student number overwrites the student boxes; otherwise they keep what
        // Edit2KeyEnter put there.
        if (expe->fieldByName(QStringLiteral("CANALIZADOA")).asInteger() > 0) {
            Edit6->setText(QString::number(expe->fieldByName(QStringLiteral("CANALIZADOA")).asInteger()));
            Edit7->setText(campo(expe, "NOMBRE"));
        }
        if (Presta > 0) {
            // Loaded before the description is read, so that the caption is taken after the file's
            // own benefit class has been asked for.
            CargarClase(Presta);
            if (DMIngresosCaja)
                Combobox5->setText(
                    DMIngresosCaja->Prestaciones1->fieldByName(QStringLiteral("DESCRIPCION")).asString());
        }
        // Benefits 0 and 1 involve no employee, so data of an earlier one is wiped. From 2 up, the
        // file's NUM_EMPL has to be confirmed as current before the employee is accepted.
        if (Presta < 2) {
            LimpiaEmpleado();
        } else {
            const int numEmpl = expe->fieldByName(QStringLiteral("NUM_EMPL")).asInteger();
            // Stays empty when there is no data module or the procedure returns no row, so both
            // cases count as an employee who is not current.
            QString mensaje;
            if (DMIngresosCaja) {
                kadmo::StoredProc* p = DMIngresosCaja->consulta_empleado_p;
                p->reopen({{QStringLiteral("P_NUMEMPL"), numEmpl}});
                if (!p->isEmpty())
                    mensaje = campo(p, "MENSAJE");
            }
            if (mensaje != kVigente) {
                LimpiaEmpleado();
                Messages::warning(
                    QStringLiteral("El Empleado NO esta vigente, consulte con R.H. ó cambie la prestación "
                                   "del expediente. "));
                // Leaves before the print button and the adding of lines are enabled: the names
                // remain on view, but the capture does not advance with this benefit.
                return;
            }
            Empleado = numEmpl;
            NEmpleado = campo(expe, "EMPLEADO");
            mostrarEmpleado(QString::number(numEmpl) + QLatin1Char(' ') + QString(NEmpleado),
                            campo(expe, "DEPENDENCIA"));
        }
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer de la base de datos la prestación del expediente."),
                          e.message());
        return;
    }
    // This can only switch the button on. It takes a file number and at least one line;
    // m_cajaSinDatos holds it back only while a note is being registered.
    if (!Edit2->text().isEmpty() && tieneLineas() && !(registrando() && m_cajaSinDatos))
        BitBtn1->setEnabled(true);
    // Comes after the employee has been settled, because LimpiaEmpleado sets the discount to 0 and
    // would undo one loaded earlier.
    CargarPrestacion();
    // Diploma services under AP skip the student and can add lines at once. In sector 1 the
    // student comes next, and adding is left to Edit6KeyEnter, once the loan check has passed.
    // Other cases add lines at once.
    if (Dirigidoa == QLatin1String("AP") && ComboBox2->currentText() == QLatin1String("SERVICIOS DE DIPLOMADOS")) {
        agregarHabilitado(true, true);
    } else if (liveSettings().sector() == 1) {
        Panel5->setEnabled(true);
        mostrarPicker(false);
        enfocar(Edit6);
        // The box holds the admission's student or "0": typing replaces it, Enter keeps it.
        Edit6->selectAll();
    } else {
        agregarHabilitado(true, true);
    }
}

void TFRM401::LimpiaEmpleado()
{
    // Employee, panel, discount and caption are reset together, so that a discount cannot outlive
    // the employee it came from.
    Empleado = 0;
    NEmpleado = QString();
    ocultarEmpleado();
    Descuento = 0;
    Label15->setText(QStringLiteral("Prestación"));
}

// ---------------------------------------------------------------- file picker

void TFRM401::mostrarPicker(bool on)
{
    // Placed before it becomes visible, so it does not appear first in its former position.
    if (on)
        colocarPicker();
    ComboBox4->setVisible(on);
    // The grid can take the keyboard only once its parent is visible, hence after setVisible.
    if (on)
        enfocar(ComboBox4->Grid);
}

void TFRM401::BitBtn2Click()
{
    // F5 reaches this handler without passing through the button, so a disabled panel or button
    // has to be tested here as well.
    if (!Panel0b->isEnabled() || !BitBtn2->isEnabled() || !DMOdonto)
        return;
    // A second press while the list is open only closes it and leaves the boxes as they are.
    if (!ComboBox4->isHidden()) {
        mostrarPicker(false);
        return;
    }
    Edit6->clear();
    Edit7->clear();
    Combobox5->clear();
    const LoginContext& login = caja::login();
    const LiveSettings& live = liveSettings();
    QString tipo; // no age rule: every patient type
    // An area for ages 1 to 14 asks for "I" and one for 15 to 100 for "A". A range across both,
    // such as 1 to 100, or a minimum of 0 keeps the empty type.
    if (m_area.edadMin > 0 && m_area.edadMax <= 14)
        tipo = QStringLiteral("I");
    else if (m_area.edadMin > 14 && m_area.edadMax <= 100)
        tipo = QStringLiteral("A");
    QString ban = live.flag(QStringLiteral("Expedientes"), QStringLiteral("verexp")) ? QStringLiteral("1")
                                                                                     : QStringLiteral("2");
    // Overrides the value chosen by permission: an area with its own age range that is neither
    // ADULTOS nor INFANTIL sends "3", whether or not verexp is set.
    if (m_area.edadMin > 0 && m_area.edadMax <= 100 && m_area.descr != QLatin1String("ADULTOS")
        && m_area.descr != QLatin1String("INFANTIL"))
        ban = QStringLiteral("3");
    try {
        kadmo::StoredProc* p = DMOdonto->CargarExp;
        p->close();
        // The old filter is lifted before the new rows arrive, otherwise it would go on hiding
        // some of them; the filter text is cleared further down so that it agrees with the
        // unfiltered list.
        p->setFiltered(false);
        // A setting without a valid date is passed as a null parameter instead of an invalid date.
        const QDate desde = live.date(QStringLiteral("Expedientes"), QStringLiteral("fbusqueda"));
        p->reopen({{QStringLiteral("CENT"), QString(login.Cent)},
                   {QStringLiteral("CD"), QString(login.Cd)},
                   {QStringLiteral("FECHA"), desde.isValid() ? QVariant(desde) : QVariant()},
                   {QStringLiteral("TIPO"), tipo},
                   {QStringLiteral("BAN"), ban}});
        if (m_filtro)
            ComboBox4->Filtro->clear();
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer la lista de expedientes de la base de datos."), e.message());
        return;
    }
    if (ComboBox4->Modelo->dataset() != DMOdonto->CargarExp) {
        delete ComboBox4->Modelo;
        ComboBox4->Modelo = nullptr;
    }
    if (!ComboBox4->Modelo) {
        ComboBox4->Modelo = new kadmo::DatasetModel(DMOdonto->CargarExp, ComboBox4);
        ComboBox4->Modelo->setReadOnly(true);
        ComboBox4->Grid->setDatasetModel(ComboBox4->Modelo);
    }
    mostrarPicker(true);
}

void TFRM401::BitBtn3Click()
{
    m_filtro = !m_filtro;
    // The tooltip names what the next click will do, not the present state.
    BitBtn3->setToolTip(m_filtro ? QStringLiteral("Desactivar Filtro de Busqueda")
                                 : QStringLiteral("Activar Filtro de Busqueda"));
    Images();
    ComboBox4->Filtro->setVisible(m_filtro);
    // Switching the filter off must clear the dataset's filter too: hiding the text box alone
    // would leave the list narrowed with no visible reason.
    if (!m_filtro) {
        ComboBox4->Filtro->clear();
        if (DMOdonto)
            DMOdonto->CargarExp->setFiltered(false);
    }
}

void TFRM401::ComboBox4CloseUp()
{
    if (!DMOdonto)
        return;
    kadmo::StoredProc* p = DMOdonto->CargarExp;
    // An empty or closed list has no row to take, so the file box is left untouched.
    if (!p->active() || p->isEmpty())
        return;
    Edit2->setText(campo(p, "EXPEDIENTE"));
    // A picked file passes through the same checks as a typed one: cancellation, centre and age
    // rule. The list is hidden afterwards even when the file was refused.
    Edit2KeyEnter();
    mostrarPicker(false);
}

void TFRM401::ComboBox4Escape()
{
    // Escape drops the number in the box as well, so the cashier starts again from an empty one.
    Edit2->clear();
    mostrarPicker(false);
    enfocar(Edit2);
}

// ---------------------------------------------------------------- payer by names

void TFRM401::Edit3KeyEnter()
{
    if (obligatorio(Edit3, QStringLiteral("Apellido Paterno es")))
        enfocar(Edit4);
}

// The maternal surname may be left empty, so Enter moves on without the mandatory check.
void TFRM401::Edit4KeyEnter() { enfocar(Edit5); }

// The employee's name holds the paternal surname first: it must not be left empty.
void TFRM401::Edit9KeyEnter() { obligatorio(Edit9, QStringLiteral("Apellido Paterno es")); }

void TFRM401::Edit5KeyEnter()
{
    // Closes the capture of the names and picks the next step from Dirigidoa: an admission goes
    // through the duplicate check and perhaps the birth-date panel, while the kinds listed in
    // porNombre can add lines at once. Other kinds get no further step here.
    if (!obligatorio(Edit5, QStringLiteral("Nombre es")))
        return;
    const QString d = Dirigidoa;
    if (d == QLatin1String("AD")) {
        ValidaNombre();
        // Set by ValidaNombre when the cashier declined to admit a patient who is already
        // registered; FormCreate has run by then, so no panel may be opened here.
        if (NoContinuar)
            return;
        // With the saltar_adm setting off, lines can be added without asking for a birth date.
        if (!liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("saltar_adm"))) {
            agregarHabilitado(true, true);
            return;
        }
        const int sector = liveSettings().sector();
        // Sectors 0 and -1 go straight to the birth date. The others first ask whether the student
        // came along: a no skips the panel and opens the adding of lines, a yes blocks it until
        // RadioGroup2Click sees a choice.
        if (sector == 0 || sector == -1) {
            Panel0c->show();
            Panel9->show();
            enfocar(DateEdit2);
        } else if (!Messages::question(QStringLiteral("¿El alumno viene con el paciente?"))) {
            Panel9->hide();
            agregarHabilitado(true, true);
        } else {
            agregarHabilitado(false, false);
            Panel0c->show();
            Panel9->show();
            enfocar(DateEdit2);
        }
        return;
    }
    static const QStringList porNombre
        = {QStringLiteral("PG"), QStringLiteral("CD"), QStringLiteral("EX"), QStringLiteral("MD"),
           QStringLiteral("OT"), QStringLiteral("VA"), QStringLiteral("UE")};
    if (porNombre.contains(d))
        agregarHabilitado(true, true);
}

void TFRM401::ValidaNombre()
{
    // Warns when the typed names already have an admission. No match lets the admission continue,
    // and so does a read that fails, after its message; only the cashier's refusal sets
    // NoContinuar.
    if (Dirigidoa != QLatin1String("AD") || !DMOdonto)
        return;
    Dataset* q = DMOdonto->ConsultaAdmision;
    // The data module's own statement goes back when the check is done: the file-opening
    // dialog runs it later with its birth-date parameter, which this one has not.
    struct Devolver {
        Dataset* q;
        QString sql;
        ~Devolver()
        {
            // The destructor runs on every way out, including the return after a failed read. An
            // unchanged statement is not set again.
            if (q->sql() != sql)
                q->setSql(sql);
        }
    } devolver{q, q->sql()};
    try {
        // The first row of SqlValidaNombre, the lowest folio, on the road the look-up window
        // takes for the same texts.
        busquedanombres::abrir(*q, Edit3->text(), Edit4->text(), Edit5->text(), busquedanombres::cobroAdmision());
    } catch (const kadmo::DbError& e) {
        Messages::failure(
            QStringLiteral("No se pudo revisar en la base de datos si el paciente ya tiene una admisión registrada."),
            e.message());
        return;
    }
    if (q->isEmpty())
        return;
    q->first();
    // The note is identified by register and number together, as in "3-1520".
    const QString nota = campo(q, "NUM_CAJA") + QLatin1Char('-') + campo(q, "NOTA_VTA");
    const QDate nacimiento = q->fieldByName(QStringLiteral("FECHA_NAC")).asDate();
    QString texto;
    // An admission taken without the birth-date panel has none: it reads as the placeholder
    // date of an unknown one, not as an empty date in the question.
    if (!nacimiento.isValid() || nacimiento <= QDate(1920, 1, 1))
        texto = QStringLiteral("Este paciente ya se registro con la nota: ") + nota
                + QStringLiteral(". ¿Desea continuar con la admisión?");
    else
        texto = QStringLiteral("Este paciente ya se encuentra registrado con fecha de nacimiento: ")
                + QLocale(QLocale::Spanish, QLocale::Mexico).toString(nacimiento, QStringLiteral("dd/MM/yyyy"))
                + QStringLiteral(", Nota de Admisión: ") + nota + QStringLiteral(". ¿Desea continuar con la admisión?");
    if (!Messages::question(texto)) {
        FormCreate();
        // Set after FormCreate so that nothing the form's reset does to the flag can hide the
        // refusal from Edit5KeyEnter.
        NoContinuar = true;
    }
}

// ---------------------------------------------------------------- birth-date panel

void TFRM401::DateEdit2Exit()
{
    const QDate hoy = kadmo::Clock::today();
    const QDate fecha = DateEdit2->date();
    // An age of "0" together with today's date is taken as a date that nobody has entered yet.
    if (Edit10->text() == QLatin1String("0") && fecha == hoy) {
        Messages::information(QStringLiteral("Fecha de nacimiento es campo obligatorio."));
        enfocar(DateEdit2);
        return;
    }
    const int anios = edadEnAnios(fecha, hoy);
    Edit10->setText(QString::number(anios));
    // The age alone would let a future date through: a date one day ahead gives -1, which is below
    // 100. The second test refuses it. An age of 100 is still accepted, 101 is not.
    if (anios <= 100 && fecha <= hoy) {
        // The patient type changes at 14: 13 gives "I" and 14 gives "A".
        TipoPaciente = anios > 13 ? QStringLiteral("A") : QStringLiteral("I");
        // The focus goes on to the first choice of sex, because picking one is what finally
        // enables adding lines, in RadioGroup2Click.
        enfocar(RadioGroup2->botones->button(0));
        return;
    }
    Messages::warning(QStringLiteral("La edad del paciente esta fuera de rango, vuelva a intentar."));
    Edit10->clear();
    DateEdit2->setDate(hoy);
    enfocar(DateEdit2);
}

void TFRM401::RadioGroup2Click()
{
    // An index of -1 means that no choice has been made, so a cleared group does not open the
    // adding of lines.
    if (RadioGroup2->itemIndex() >= 0)
        agregarHabilitado(true, true);
}

// ---------------------------------------------------------------- student

void TFRM401::Edit6Change()
{
    if (SpeedButton1)
        SpeedButton1->setEnabled(false);
}

void TFRM401::Edit6KeyEnter()
{
    // A new student needs a check of its own before any loan.
    Prestar = false;
    ContPrestamo = false;
    if (!obligatorio(Edit6, QStringLiteral("Matricula es")))
        return;
    const QString noEncontrada
        = QStringLiteral("La matrícula no se encuentra registrada o esta capturada incorrectamente, "
                         "verifique su información.");
    // Blanks or letters get the same answer as an unknown number, without a query being made.
    const std::optional<qint64> mat = numero(Edit6->text());
    if (!mat) {
        Messages::information(noEncontrada);
        Edit6->clear();
        return;
    }
    if (!DMEscolares)
        return;
    try {
        kadmo::StoredProc* padron = DMEscolares->MatriculaPadron;
        padron->reopen({{QStringLiteral("P_MATRICULA"), int(*mat)}});
        // The postgraduate table is consulted only when the general register has no row. A student
        // found there goes directly to the loan check, without the validity and faculty tests
        // below.
        if (padron->isEmpty()) {
            Dataset* pos = DMEscolares->Bposgrado;
            pos->reopen({{QStringLiteral("MATRICULA"), int(*mat)}});
            if (pos->isEmpty()) {
                Messages::information(noEncontrada);
                Edit6->clear();
                return;
            }
            Edit7->setText(campo(pos, "NOMBRES").trimmed());
            ValidaPrestamo();
        } else {
            padron->first();
            const QString nombres = campo(padron, "NOMBRE_PATERNO").trimmed() + QLatin1Char(' ')
                                    + campo(padron, "NOMBRE_MATERNO").trimmed() + QLatin1Char(' ')
                                    + campo(padron, "NOMBRE_NOM").trimmed();
            // Only a single row marked as current is accepted by itself. Several rows, or one that
            // is no longer current, are left for the cashier to look at.
            if (padron->recordCount() == 1 && padron->fieldByName(QStringLiteral("VIGENCIA_CLAVE")).asInteger() == 1) {
                Dataset* u = DMLocal ? DMLocal->Unidades : nullptr;
                // Stays false when the units table is not available, so the student is then
                // refused like one of another faculty. A row in Unidades for the student's unit is
                // what makes it the centre's own.
                bool propia = false;
                if (u) {
                    u->reopen(
                        {{QStringLiteral("UNIDAD"), padron->fieldByName(QStringLiteral("UNIDAD_CLAVE")).asInteger()}});
                    propia = !u->isEmpty();
                }
                if (!propia) {
                    Messages::warning(QStringLiteral("El Alumno pertenece a la Facultad: ")
                                      + campo(padron, "UNIDAD_DESC").trimmed()
                                      + QStringLiteral(". Verifique la información con Servicios Escolares."));
                    enfocar(Edit6);
                    return;
                }
                Edit7->setText(nombres);
                ValidaPrestamo();
            } else {
                const QString encabezado = padron->recordCount() == 1
                                               ? QStringLiteral("Se encontró un registro sin vigencia: ") + nombres
                                               : QStringLiteral("Se encontraron varios registros de: ") + nombres;
                // The student list is an optional callback; when none is set, a message takes its
                // place. Either way this handler ends without enabling anything.
                if (mostrarAlumnos)
                    mostrarAlumnos(*this, encabezado);
                else
                    Messages::information(NoDisponible);
                return;
            }
        }
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo consultar la matrícula en la base de datos."), e.message());
        return;
    }
    // ValidaPrestamo has just decided this flag. When it is false the adding of lines is not
    // enabled here, and the cashier has to enter another student.
    if (ContPrestamo)
        agregarHabilitado(true, true);
}

void TFRM401::ValidaPrestamo()
{
    // Two separate answers come out of this check. ContPrestamo says that the sale may go on with
    // this student; Prestar says that the file is free and can be lent. Both start as false, so an
    // early return means no. Without a file there is nothing to lend, and the sale simply goes on.
    Prestar = false;
    ContPrestamo = false;
    if (expediente().isEmpty()) {
        ContPrestamo = true;
        return;
    }
    // A limit of 0 means no loans are counted (loans switched off): nothing to check.
    const int limite = liveSettings().number(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), 0);
    if (limite <= 0) {
        ContPrestamo = true;
        return;
    }
    const std::optional<qint64> mat = numero(Edit6->text());
    if (!mat || !DMOdonto)
        return;
    try {
        Dataset* cuenta = DMOdonto->PrestamoExpCount;
        cuenta->reopen({{QStringLiteral("MATRICULA"), int(*mat)}});
        // The count is the first column of the result; no row counts as no loans.
        const int prestados = cuenta->isEmpty() ? 0 : cuenta->field(0).asInteger();
        // With a limit of 2, a student holding 1 file may take another, so only the state of this
        // file matters. One already holding 2 goes on to the checks below.
        if (prestados < limite) {
            Dataset* q = DMOdonto->Qry000;
            q->setSql(sqlPrestamoDelExpediente(firebird()));
            QString centro = QString(caja::login().Cent).trimmed();
            // With the verexp setting the file may belong to another centre, so its loan is
            // searched under the file's own centre. The login's centre serves only when no file
            // record is open.
            if (DMOdonto->Expe->active() && !DMOdonto->Expe->isEmpty())
                centro = campo(DMOdonto->Expe, "CENTRO").trimmed();
            q->reopen({{QStringLiteral("EXPEDIENTE"), expediente()},
                       {QStringLiteral("CENTRO"), centro},
                       {QStringLiteral("STATUS"), QStringLiteral("PR")}});
            // A file already out is announced, but does not stop the sale: ContPrestamo still
            // becomes true and only Prestar stays false.
            if (!q->isEmpty()) {
                Messages::information(QStringLiteral("El expediente se encuentra prestado al alumno ")
                                      + campo(q, "MATRICULA") + QLatin1Char(' ') + campo(q, "ALUMNO"));
            } else {
                Prestar = true;
            }
            ContPrestamo = true;
            agregarHabilitado(true, false);
            return;
        }
        Dataset* propio = DMOdonto->PrestamoExpCount1;
        propio->reopen({{QStringLiteral("MATRICULA"), int(*mat)}, {QStringLiteral("EXPEDIENTE"), expediente()}});
        // At the limit the student may continue only if this very file is one of those already
        // held. No new loan arises, so Prestar stays false.
        if (!propio->isEmpty()) {
            Messages::information(QStringLiteral("El expediente se encuentra prestado a este alumno"));
            ContPrestamo = true;
            agregarHabilitado(true, false);
            return;
        }
        Dataset* otro = DMOdonto->PrestamoExp3;
        // Reached when the limit is full with other files. The message takes the centre from the
        // list just reopened, which is also the default dataset of TFRM401_5. Clearing the boxes
        // with both flags still false makes the cashier start again with another student.
        otro->reopen({{QStringLiteral("MAT"), int(*mat)}});
        Messages::information(QStringLiteral("El alumno ya cuenta con expediente ") + QString::number(prestados)
                              + QStringLiteral(" prestado en el centro de atención: ") + campo(otro, "DESCR"));
        Edit6->clear();
        Edit7->clear();
    } catch (const kadmo::DbError& e) {
        // A failed read leaves ContPrestamo false, so a student whose loans could not be counted
        // does not pass.
        Messages::failure(QStringLiteral("No se pudieron consultar en la base de datos los préstamos de expedientes "
                                         "del alumno."),
                          e.message());
    }
}

// ---------------------------------------------------------------- employee

void TFRM401::empleadoNoVigente()
{
    // Common end for an unusable number, an unknown employee and one no longer current: the boxes
    // are emptied, the employee's data is hidden and adding is disabled.
    Messages::information(QStringLiteral("El empleado no se encuentra vigente. Verifique su información."));
    Edit8->clear();
    Edit9->clear();
    ocultarEmpleado();
    agregarHabilitado(false, false);
}

void TFRM401::Edit8KeyEnter()
{
    if (Edit8->text().trimmed().isEmpty())
        return;
    const std::optional<qint64> n = numero(Edit8->text());
    // Something that is not a number is answered like an unknown employee and never reaches the
    // procedure; a blank box was already ignored without a message.
    if (!n) {
        empleadoNoVigente();
        return;
    }
    if (!DMIngresosCaja)
        return;
    try {
        kadmo::StoredProc* p = DMIngresosCaja->consulta_empleado_p;
        p->reopen({{QStringLiteral("P_NUMEMPL"), int(*n)}});
        if (p->isEmpty() || campo(p, "MENSAJE") != kVigente) {
            empleadoNoVigente();
            return;
        }
        const int tipo = p->fieldByName(QStringLiteral("TIPO_EMPLEADO")).asInteger();
        const QString nombreEmpl = campo(p, "NOMBRE");
        const QString unidad = campo(p, "CVE_UNIDA") + QLatin1Char(' ') + campo(p, "DESCRIPCION");
        // Employee type 1 loads benefit class 2 and type 2 loads class 5; other types leave the
        // class as it was.
        if (tipo == 1)
            CargarClase(2);
        else if (tipo == 2)
            CargarClase(5);
        // Assigned only after the procedure has confirmed the employee and the fields have been
        // read, so a refusal or a failed read does not put the new number here.
        Empleado = int(*n);
        Edit9->setText(nombreEmpl);
        mostrarEmpleado(QString::number(*n) + QLatin1Char(' ') + nombreEmpl, unidad);
        agregarHabilitado(true, true);
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo consultar el empleado en la base de datos."), e.message());
    }
}
