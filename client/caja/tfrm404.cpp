#include "client/caja/tfrm404.h"

#include "client/caja/contexto.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm404_1.h"
#include "client/data/tdmingresoscaja.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

using kadmo::Messages;

namespace {

// The main window's picture, else the desktop theme's: an empty picture would only leave a
// blank space before the caption.
QIcon imagen1(int i)
{
    const QPixmap propia = FRM000 && FRM000->ImageList1.size() > i ? QPixmap(FRM000->ImageList1.at(i)) : QPixmap();
    return kadmo::iconos::icono(QStringLiteral("ImageList1/%1").arg(i), propia);
}

} // namespace

TFRM404::TFRM404(QWidget* parent) : TFRM401(parent, SinReinicio{})
{
    setObjectName(QStringLiteral("FRM404"));
    setWindowTitle(QStringLiteral("Cancelación de Pagos"));
    ComboBox0 = ComboBox1a;
    // Always consulting: no mode to choose, no sale lines to edit, no files to look for and
    // no banner (a cancelled note is told by its box).
    RadioGroup1->setItemIndex(1);
    RadioGroup1->hide();
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        if (b)
            b->hide();
    BitBtn2->hide();
    BitBtn3->hide();
    PanelCancelado->hide();
}

void TFRM404::showEvent(QShowEvent* event)
{
    TFRM401::showEvent(event);
    // Once the window is on the screen the cashier starts on the note picker.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            if (ComboBox0->isEnabled() && ComboBox0->isVisible() && !caja::notaMostrada(*this))
                ComboBox0->setFocus();
        });
}

TFRM404::~TFRM404()
{
    // The command is the cancellation's only for a cashier whose login did not grant it.
    if (FRM000 && !FRM000->Concedidos.contains(QStringLiteral("E3")))
        if (QAction* e3 = FRM000->item(QStringLiteral("E3")))
            e3->setEnabled(false);
}

void TFRM404::Images()
{
    BitBtn1->setIcon(imagen1(18));
    BitBtn4->setIcon(imagen1(30));
}

void TFRM404::FormCreate()
{
    m_notaVigente = false;
    // The payment window's opening, always in consult mode: the picker gets the box's notes.
    TFRM401::FormCreate();
    RadioGroup1->setItemIndex(1);
    Images();
    BitBtn1->setText(QStringLiteral("&Cancelar Recibo de Pago"));
    BitBtn1->setEnabled(false);
    BitBtn4->setEnabled(false);
    PanelCancelado->hide();
}

void TFRM404::notaMostrada(bool cancelada)
{
    m_notaVigente = !cancelada;
    BitBtn1->setText(QStringLiteral("&Cancelar Recibo de Pago"));
    Images();
    BitBtn1->setEnabled(m_notaVigente);
    BitBtn4->setEnabled(true);
    PanelCancelado->hide();
    // The payer is the note's: its boxes show it and take nothing.
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->setReadOnly(true);
}

void TFRM404::habilitarRegistrar() { BitBtn1->setEnabled(m_notaVigente); }

namespace caja {

void mostrarNotaCancelacion(TFRM404& w, int numero)
{
    const std::optional<NotaConsultada> leida = leerYMostrarNota(w, numero, numero <= 0, consultarNotaCancelacion);
    if (!leida)
        return;
    const NotaConsultada& n = *leida;
    w.notaMostrada(n.cancelada);
    kadmo::Dataset* precios = DMIngresosCaja ? DMIngresosCaja->ListaPrecios : nullptr;
    if (n.areaEncontrada && precios && precios->active() && precios->isEmpty())
        Messages::information(QStringLiteral("No existe lista de precios para est tipo de servicios, presione "
                                             "cualquier tecla para continuar."));
    if (n.cancelada)
        Messages::information(kNotaYaCancelada, QStringLiteral("Información"));
    if (w.DBGrid1)
        w.DBGrid1->setFocus();
}

std::optional<ResultadoCancelacion> cancelarRecibo(TFRM404& w)
{
    const NotaConsultada* mostrada = notaMostrada(w);
    if (!mostrada || mostrada->cancelada) {
        w.BitBtn1->setEnabled(false);
        return std::nullopt;
    }
    const NotaConsultada nota = *mostrada;
    if (!Messages::question(QStringLiteral("¿Desea continuar con la cancelación de la nota %1?").arg(nota.nota)))
        return std::nullopt;
    w.BitBtn1->setEnabled(false);
    w.Nota = nota.nota;
    w.ReciboPago = QString::number(login().Caja) + QLatin1Char('-') + QString::number(nota.nota);
    if (!FRM404_1) {
        Messages::information(TFRM401::NoDisponible);
        return std::nullopt;
    }
    FRM404_1->FormShow();
    kadmo::Modal::exec(FRM404_1);
    w.Des = FRM404_1->razon().trimmed();
    w.Obs = observacionDeLaRazon(w.Des);
    // Backed out of the reason: the note stays shown, the cancel button off until a note is
    // chosen again.
    if (!FRM404_1->Ban)
        return std::nullopt;

    NotaACancelar datos;
    datos.caja = login().Caja;
    datos.nota = nota.nota;
    datos.obs = w.Obs;
    datos.areaConAnticipo = nota.areaConAnticipo;
    datos.estadisticas = liveSettings().flag(QStringLiteral("Equipo"), QStringLiteral("estadisticas"));
    CancelacionNota cancelacion(datos);
    cancelacion.actualizarCaja = [] {
        if (FRM000)
            FRM000->ActualizarHoy();
    };
    const ResultadoCancelacion r = cancelacion.Cancelar();
    FRM404_1->Memo1->clear();
    w.FormCreate();
    return r;
}

void conectar(TFRM404& w)
{
    // The consult of a file-opening note shows the file it opened: the file-opening dialog
    // never opens from here.
    w.mostrarApertura = [](TFRM401&) {};
    w.alConsultar = [](TFRM401& v) { entrarConsulta(v); };
    w.alElegirNota = [](TFRM401& v) {
        kadmo::Dataset* lista = DMIngresosCaja ? DMIngresosCaja->CargaRegistrovtas : nullptr;
        if (!lista || !lista->active() || lista->isEmpty())
            return;
        const int nota = lista->fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
        v.Edit1->setText(QString::number(nota));
        mostrarNotaCancelacion(static_cast<TFRM404&>(v), nota);
    };
    w.alEnterNota = w.alElegirNota;
    w.alFormaPago = [](TFRM401& v) { verFormaPago(v); };
    w.alRegistrar = [](TFRM401& v) {
        auto& c = static_cast<TFRM404&>(v);
        if (c.alCancelar)
            c.alCancelar(c);
    };
    w.alCancelar = [](TFRM404& v) { cancelarRecibo(v); };
    w.FormCreate();
}

void registrarVentanaCancelacion()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM404"), [] {
        auto* w = new TFRM404(nullptr);
        conectar(*w);
        return static_cast<QWidget*>(w);
    });
}

} // namespace caja
