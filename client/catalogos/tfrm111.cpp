#include "client/catalogos/tfrm111.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/ventanas.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

const QString TFRM111::TipoDuplicado
    = QStringLiteral("Este Tipo de cambio ya existe para esta fecha, vuelva a intentar");

const QString TFRM111::NoEsNumero = QStringLiteral(
    "«%1» no es un tipo de cambio: escriba los pesos de un dólar con número, por ejemplo 17.50, y vuelva a intentar");

QString TFRM111::avisoFechaPasada(const QDate& fecha, kadmo::Currency tipo, const QDate& fechaVigente,
                                  kadmo::Currency vigente)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("El tipo de cambio del %1 (%2) es de una fecha anterior a la del vigente (%3 del %4). "
                          "Aun así, el último tipo de cambio capturado es el que rige: al grabarlo, %2 será el tipo "
                          "de cambio vigente en la caja y en todo el sistema. ¿Desea grabarlo?")
        .arg(fecha.toString(f), tipo.format(), vigente.format(), fechaVigente.toString(f));
}

namespace {

const QString kObligatorio = QStringLiteral("Campo Obligatorio, vuelva a intentar");
// A rate below zero is no missing rate: the user is told what is wrong with it.
const QString kNegativo = QStringLiteral("El tipo de cambio no puede ser negativo, vuelva a intentar");
const QString kFueraDeIntervalo
    = QStringLiteral("El tipo de cambio está fuera del intervalo admitido, vuelva a intentar");

catalogos::Politica politica111()
{
    catalogos::Politica p = catalogos::Politica::B();
    // "No" drops what was typed and shows the history again.
    p.alNoGrabar = catalogos::Politica::AlNoGrabar::Cancelar;
    return p;
}

} // namespace

TFRM111::TFRM111(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM111"), QStringLiteral("Tipo de Cambio"), &FRM111, politica111(), parent)
{
    construir();
    resize(640, 460);
    // The cell editors are the viewport's children: their Enter is looked at first.
    DBGrid1->viewport()->installEventFilter(this);
    FormCreate();
}

bool TFRM111::eventFilter(QObject* watched, QEvent* event)
{
    // Polished once made and given the grid's own filters, so this one is asked first.
    if (event->type() == QEvent::ChildPolished && watched == DBGrid1->viewport()) {
        if (auto* e = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child()))
            e->installEventFilter(this);
        return TCatalogo::eventFilter(watched, event);
    }
    auto* editor = qobject_cast<QLineEdit*>(watched);
    if (!editor || event->type() != QEvent::KeyPress || !Ban)
        return TCatalogo::eventFilter(watched, event);
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (DBGrid1->currentIndex().column() != columna(QStringLiteral("TIPO_CAM"))
        || (tecla != Qt::Key_Return && tecla != Qt::Key_Enter))
        return TCatalogo::eventFilter(watched, event);
    const QString t = editor->text().trimmed();
    bool ok = t.isEmpty();
    if (!ok)
        QLocale::c().toDouble(t, &ok);
    if (!ok)
        QLocale().toDouble(t, &ok);
    if (ok)
        return TCatalogo::eventFilter(watched, event);
    // A text that is no number ("-" alone) would reach the row as no rate at all. The cell is
    // closed, keeping its text out of the row, before the box is up: a box that takes the
    // keyboard from an open editor has it hand its text to the row (a second box, the row's
    // own) and close, and the editor is deleted while the box is still up.
    DBGrid1->soltarEdicion();
    Messages::warning(NoEsNumero.arg(t));
    reescribirTipo(t);
    return true;
}

void TFRM111::reescribirTipo(const QString& tecleado)
{
    const int col = columna(QStringLiteral("TIPO_CAM"));
    DBGrid1->tomarEdicion();
    DBGrid1->focusColumn(col);
    QTimer::singleShot(0, this, [this, col, tecleado] {
        if (!Ban || !DBGrid1->isVisible())
            return;
        DBGrid1->focusColumn(col);
        DBGrid1->edit(DBGrid1->currentIndex());
        // What was refused is there to mend, and goes at the first key typed over it.
        if (auto* e = qobject_cast<QLineEdit*>(DBGrid1->indexWidget(DBGrid1->currentIndex()));
            e && !tecleado.isEmpty()) {
            e->setText(tecleado);
            e->selectAll();
        }
    });
}

Dataset* TFRM111::lista() const { return DMOdonto ? DMOdonto->TipoCambio : nullptr; }

QList<Columna> TFRM111::columnas() const
{
    return {
        Columna::texto(QStringLiteral("FECHA"), QStringLiteral("Fecha"), 120).centrada(),
        Columna::texto(QStringLiteral("TIPO_CAM"), QStringLiteral("Tipo Cambio"), 120).centrada(),
    };
}

void TFRM111::abrir()
{
    if (Dataset* d = lista())
        d->reopen();
}

void TFRM111::nuevaFila(Dataset& fila) { fila.fieldByName(QStringLiteral("FECHA")).setValue(kadmo::Clock::today()); }

bool TFRM111::recordar()
{
    Dataset* d = lista();
    Consec = d->fieldByName(QStringLiteral("CONSEC")).value();
    const kadmo::Field& t = d->fieldByName(QStringLiteral("TIPO_CAM"));
    // A rate typed past what an amount holds is no rate (the callers say so).
    const std::optional<kadmo::Currency> tc
        = t.isNull() ? std::optional<kadmo::Currency>(kadmo::Currency()) : kadmo::Currency::tryFromDouble(t.asFloat());
    Tipo_Cam = tc.value_or(kadmo::Currency());
    return tc.has_value();
}

bool TFRM111::fechaOcupada()
{
    Dataset* d = lista();
    const QVariant fecha = d->fieldByName(QStringLiteral("FECHA")).value();
    if (fecha.isNull())
        return false;
    Dataset& q = *DMOdonto->Qry000;
    q.close();
    const QVariant consec = d->fieldByName(QStringLiteral("CONSEC")).value();
    // The row being edited keeps its own date.
    q.setSql(consec.isNull() ? QStringLiteral("select 1 from tipocambio where fecha = :fecha")
                             : QStringLiteral("select 1 from tipocambio where fecha = :fecha and consec <> :consec"));
    q.paramByName(QStringLiteral("fecha")).setValue(fecha.toDate());
    if (!consec.isNull())
        q.paramByName(QStringLiteral("consec")).setValue(consec.toInt());
    q.open();
    const bool hay = !q.isEmpty();
    q.close();
    return hay;
}

TFRM111::Paso TFRM111::alEnter(const QString& campo)
{
    if (campo != QLatin1String("TIPO_CAM")) {
        recordar();
        return Paso::Siguiente;
    }
    if (!recordar()) {
        Messages::warning(kFueraDeIntervalo);
        reescribirTipo();
        return Paso::Quedarse;
    }
    if (Tipo_Cam <= kadmo::Currency()) {
        Messages::warning(Tipo_Cam < kadmo::Currency() ? kNegativo : kObligatorio);
        reescribirTipo();
        return Paso::Quedarse;
    }
    try {
        if (fechaOcupada()) {
            rechazar(campo, TipoDuplicado);
            reescribirTipo();
            return Paso::Quedarse;
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar el tipo de cambio en la base de datos."), e.message());
        reescribirTipo();
        return Paso::Quedarse;
    }
    return Paso::Grabar;
}

bool TFRM111::puedeGrabar()
{
    // The same checks as Enter: a save from the button must not slip past them.
    Dataset* d = lista();
    if (!recordar()) {
        Messages::warning(kFueraDeIntervalo);
        reescribirTipo();
        return false;
    }
    if (d->fieldByName(QStringLiteral("FECHA")).isNull()) {
        Messages::warning(kObligatorio);
        DBGrid1->focusColumn(columna(QStringLiteral("FECHA")));
        return false;
    }
    if (Tipo_Cam <= kadmo::Currency()) {
        Messages::warning(Tipo_Cam < kadmo::Currency() ? kNegativo : kObligatorio);
        reescribirTipo();
        return false;
    }
    try {
        if (fechaOcupada()) {
            rechazar(QStringLiteral("TIPO_CAM"), TipoDuplicado);
            reescribirTipo();
            return false;
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar el tipo de cambio en la base de datos."), e.message());
        return false;
    }
    if (!confirmarFechaPasada())
        return false;
    // The rate is kept to four decimals, as every amount of the cashier.
    d->fieldByName(QStringLiteral("TIPO_CAM")).setValue(Tipo_Cam.toDouble());
    return true;
}

bool TFRM111::confirmarFechaPasada()
{
    Dataset* d = lista();
    if (d->state() != DatasetState::Insert)
        return true;
    const QDate fecha = d->fieldByName(QStringLiteral("FECHA")).asDate();
    QDate fechaVigente;
    kadmo::Currency vigente;
    try {
        Dataset& q = *DMOdonto->Qry000;
        q.close();
        q.setSql(QStringLiteral("select first 1 fecha, tipo_cam from tipocambio order by consec desc"));
        q.open();
        if (!q.isEmpty()) {
            fechaVigente = q.fieldByName(QStringLiteral("FECHA")).asDate();
            vigente = kadmo::Currency::fromDouble(q.fieldByName(QStringLiteral("TIPO_CAM")).asFloat()).roundTo(4);
        }
        q.close();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer el tipo de cambio vigente de la base de datos."),
                          e.message());
        return false;
    }
    if (!fechaVigente.isValid() || !fecha.isValid() || (fecha >= fechaVigente && fecha >= kadmo::Clock::today()))
        return true;
    return Messages::question(avisoFechaPasada(fecha, Tipo_Cam, fechaVigente, vigente));
}

bool TFRM111::publicar()
{
    if (!DMOdonto || !DMIngresosCaja)
        return false;
    try {
        // The newest rate, whichever row was saved or deleted: the control row and the
        // login's rate never keep an older or a deleted one.
        Dataset* nuevo = DMOdonto->TipoCambio1;
        nuevo->reopen();
        if (nuevo->isEmpty())
            return true;
        nuevo->first();
        const kadmo::Currency tc
            = kadmo::Currency::fromDouble(nuevo->fieldByName(QStringLiteral("TIPO_CAM")).asFloat()).roundTo(4);
        Dataset* control = DMIngresosCaja->TipoCam;
        control->paramByName(QStringLiteral("tipo")).setValue(tc.toDouble());
        control->execSql();
        if (FRM000) {
            FRM000->Login.TC = tc;
            TFRMAcceso::mostrarTipoCambio();
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("El tipo de cambio quedó registrado, pero no se pudo publicar a la caja. "
                                         "Vuelva a grabarlo antes de cobrar en dólares."),
                          e.message());
        return false;
    }
    return true;
}

void TFRM111::trasGrabar() { publicar(); }

void TFRM111::trasBorrar()
{
    Consec = QVariant();
    publicar();
}

void TFRM111::ubicar()
{
    Dataset* d = lista();
    if (!d || !d->active() || d->isEmpty())
        return;
    const QVariant consec = Consec.isNull() ? Llave : Consec;
    // A new row has its number from the database: it is the newest, the first listed.
    if (consec.isNull() || !d->locate(QStringLiteral("CONSEC"), consec))
        d->first();
    Consec = QVariant();
}

void TFRM111::construirReporte(kadmo::Report& report) { (void)report; }
