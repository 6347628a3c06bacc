/*
 * Lets the user pick a day, cash box and cashier, checks that the box has receipts for them, runs
 * the cut and previews its reports. The constructor builds the controls and then resets them, so
 * the handlers can rely on every widget existing. Date, box and shift changes meet in one range
 * check, which fills the shared range of receipts and switches the generate button. A cashier's
 * box and name come from the login, an administrator's from the look-up and the shift. Generating
 * needs a range that is not empty, and the reports are prepared only after the cut has given its
 * total.
 */
#include "client/caja/tfrm405.h"

#include "client/caja/contexto.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

using kadmo::Messages;

const QString TFRM405::SinMovimientos = QStringLiteral("No existen movimientos registrados a esta fecha.");
const QString TFRM405::SinInformacion
    = QStringLiteral("No existe información para esta caja, revise los parámetros de entrada.");
const QString TFRM405::ErrorCorte
    = QStringLiteral("No se pudo generar el corte de caja; se conserva el corte anterior de la caja.");

namespace {

// These two tests are not opposites: a login with another access code is neither administrator nor
// cashier.
bool administrador() { return caja::login().Acceso == "AM"; }
bool esCajero() { return caja::login().Acceso == "CA"; }

// The printer the main window chose (its place among the system's printers); empty for
// the system's default.
QString impresoraElegida()
{
    const int i = caja::login().Printer;
    // An index past the end of the list also gives an empty name: with two printers installed, 5
    // yields the same result as -1.
    return i >= 0 ? QPrinterInfo::availablePrinterNames().value(i) : QString();
}

// The shift codes of the "Turno" items, in their order.
const char* const kTurnos[] = {"MA", "VE", "CO"};

} // namespace

TFRM405::TFRM405(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM405"));
    setWindowTitle(QStringLiteral("Corte de Caja"));
    construir();
    FormCreate();
}

TFRM405::~TFRM405() = default;

void TFRM405::construir()
{
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Fecha Corte"), this), 0, 0);
    DateTimePicker1 = new kadmo::DBDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    g->addWidget(DateTimePicker1, 0, 1);

    LabelCaja = new QLabel(QStringLiteral("Número de Caja "), this);
    g->addWidget(LabelCaja, 1, 0);
    DBLookupComboBox1 = new kadmo::LookupCombo(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    g->addWidget(DBLookupComboBox1, 1, 1);

    LabelTurno = new QLabel(QStringLiteral("Turno"), this);
    g->addWidget(LabelTurno, 2, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Matutino"), QStringLiteral("Vespertino"), QStringLiteral("Completo")});
    g->addWidget(ComboBox1, 2, 1);

    BitBtn1 = new QPushButton(QStringLiteral("&Generar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    g->addWidget(BitBtn1, 3, 1, Qt::AlignRight);
    g->setColumnStretch(1, 1);
    resize(380, 170);

    if (DMIngresosCaja) {
        DBLookupComboBox1->setDataset(DMIngresosCaja->DatosCaja, QStringLiteral("NUM_CAJA"));
        DBLookupComboBox1->setColumnas({QStringLiteral("NUM_CAJA"), QStringLiteral("NOMBRE")},
                                       {QStringLiteral("No."), QStringLiteral("Caja")}, {50, 180});
    }
    // The look-up reports a choice from its list, but a number typed by hand is only noticed
    // through the filter when the edit loses the focus.
    DBLookupComboBox1->lineEdit()->installEventFilter(this);

    connect(DateTimePicker1, &kadmo::DBDateEdit::cerrado, this, [this] { DateTimePicker1CloseUp(); });
    connect(DBLookupComboBox1, &kadmo::LookupCombo::closeUp, this, [this] { DBLookupComboBox1CloseUp(); });
    // The activated signal comes from the user's choice only, so clearing the index in code does
    // not run the shift's handler.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Enter in the date takes the date (a date edit would only move to its next section) and
    // goes on to the next control that is there.
    kadmo::EnterComoTab::instalar(this, [this](QWidget* control) {
        if (control != DateTimePicker1)
            return false;
        DateTimePicker1CloseUp();
        // Moving the focus makes the date box lose it, which would run the range check a second
        // time and could repeat its message; the blocker lasts until this handler returns.
        const QSignalBlocker sinSegundoPaso(DateTimePicker1);
        if (!DBLookupComboBox1->isHidden())
            DBLookupComboBox1->lineEdit()->setFocus();
        else if (BitBtn1->isEnabled())
            BitBtn1->setFocus();
        return true;
    });
}

bool TFRM405::eventFilter(QObject* watched, QEvent* event)
{
    // Takes a box number typed without opening the list. With Caja at 3, leaving the edit on "7"
    // sets 7 and drops the shift, while blank text, "abc", "0" or "3" changes nothing. When the
    // list is showing, the focus has only gone to it and its closing handles the choice. The event
    // is still passed on, so the edit finishes losing the focus as usual.
    if (watched == DBLookupComboBox1->lineEdit() && event->type() == QEvent::FocusOut
        && !DBLookupComboBox1->listaVisible()) {
        bool ok = false;
        const int n = DBLookupComboBox1->text().trimmed().toInt(&ok);
        if (ok && n > 0 && n != Caja) {
            Caja = qint16(n);
            olvidarTurno();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFRM405::FormCreate()
{
    DateTimePicker1->setFecha(kadmo::Clock::today());
    ComboBox1->setEnabled(false);
    ComboBox1->setCurrentIndex(-1);
    BitBtn1->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelCaja, DBLookupComboBox1, LabelTurno, ComboBox1})
        w->hide();
    // Cleared before the range check below, so that opening the window on a day without receipts
    // shows no message.
    Ban = false;
    try {
        if (DMIngresosCaja && DMOdonto) {
            // The boxes of the logged-in user's campus.
            kadmo::Dataset* u = DMOdonto->ControlUsuarios1;
            u->reopen({{QStringLiteral("USR"), QString(caja::login().Usuario)}});
            // A login missing from the table gives an empty campus, and the boxes are then asked
            // for with that value.
            const QString campus = u->isEmpty() ? QString() : u->fieldByName(QStringLiteral("CAMPUS")).asString();
            DMIngresosCaja->DatosCaja->reopen({{QStringLiteral("CAMPUS"), campus}});
        }
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudieron leer las cajas de la base de datos."),
                          QString::fromUtf8(e.what()));
    }
    if (!administrador()) {
        // Enabled before the check, not after, because the range check may switch the button off
        // again when it finds no receipts.
        BitBtn1->setEnabled(true);
        DateTimePicker1CloseUp();
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{LabelCaja, DBLookupComboBox1, LabelTurno, ComboBox1})
            w->show();
    }
}

void TFRM405::DateTimePicker1CloseUp()
{
    // Box, user and short name are set before the range check, which reads the first two. For the
    // other logins it runs only once a box is written and a shift is chosen, so changing the date
    // halfway through the choice queries nothing.
    if (esCajero()) {
        Caja = caja::login().Caja;
        Usuario = QString(caja::login().Usuario);
        m_cajero = QString(caja::login().NombreCorto);
        RangoDeNotas();
    } else if (!DBLookupComboBox1->isHidden() && !DBLookupComboBox1->text().trimmed().isEmpty()
               && ComboBox1->currentIndex() >= 0) {
        RangoDeNotas();
    }
}

void TFRM405::DBLookupComboBox1CloseUp()
{
    kadmo::Dataset* cajas = DBLookupComboBox1->dataset();
    // The number comes from the dataset's current row, not from the text. The shift is dropped
    // even when the same box is picked again.
    if (cajas && cajas->active() && !cajas->isEmpty())
        Caja = qint16(cajas->fieldByName(QStringLiteral("NUM_CAJA")).asInteger());
    olvidarTurno();
    // This has to follow olvidarTurno(), which enables the combo: a disabled control does not take
    // the focus.
    ComboBox1->setFocus();
}

void TFRM405::olvidarTurno()
{
    // The shift, its cashier and the receipts found were the previous box's: "&Generar"
    // waits for a shift of this one.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEnabled(true);
    Usuario = QString();
    m_cajero.clear();
    m_rango = {};
    BitBtn1->setEnabled(false);
}

void TFRM405::ComboBox1Change()
{
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i > 2)
        return;
    // Cleared first, so a shift without a cashier, or a failed read, does not keep the previous
    // shift's name.
    Usuario = QString();
    m_cajero.clear();
    try {
        // The shift's first cashier of the box is the one cut.
        kadmo::Dataset* u = DMOdonto->ControlUsuarios2;
        u->reopen({{QStringLiteral("CAJA"), int(Caja)}, {QStringLiteral("TURNO"), QLatin1String(kTurnos[i])}});
        if (!u->isEmpty()) {
            Usuario = u->fieldByName(QStringLiteral("USUARIO")).asString();
            m_cajero = u->fieldByName(QStringLiteral("NOMBRECORTO")).asString().trimmed();
        }
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudieron leer los cajeros del turno de la base de datos."),
                          QString::fromUtf8(e.what()));
        return;
    }
    DateTimePicker1CloseUp();
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
}

void TFRM405::RangoDeNotas()
{
    try {
        m_rango = caja::corte::rangoDeNotas(DateTimePicker1->fecha(), Caja, QString(Usuario));
    } catch (const std::exception& e) {
        // The old range belonged to another date, box or cashier; emptying it stops BitBtn1Click
        // from accepting it after a failed read.
        m_rango = {};
        BitBtn1->setEnabled(false);
        Messages::failure(QStringLiteral("No se pudieron leer los recibos de la caja de la base de datos."),
                          QString::fromUtf8(e.what()));
        return;
    }
    if (m_rango.vacio()) {
        BitBtn1->setEnabled(false);
        // The first empty result after a reset is silent and sets Ban; later ones show the
        // message. A result with receipts leaves Ban as it is.
        if (Ban)
            Messages::information(SinMovimientos, QStringLiteral("Información"));
        Ban = true;
        return;
    }
    BitBtn1->setEnabled(true);
}

void TFRM405::prepararReportes()
{
    const LiveSettings& s = liveSettings();
    caja::corte::DatosReportes d;
    d.fecha = DateTimePicker1->fecha();
    d.caja = Caja;
    d.usuario = QString(Usuario);
    d.rango = m_rango;
    d.importeTotal = ImporteTotal;
    d.cajero = m_cajero;
    d.nombreCortoLogin = QString(caja::login().NombreCorto);
    d.gubernamental = s.flag(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"));
    // Only an exact capital "S" turns this on; a lower-case "s" or a missing value leaves it off.
    d.mayuscula = s.text(QStringLiteral("Cliente"), QStringLiteral("maysucula")) == QLatin1String("S");
    m_reportes.preparar(d);
}

void TFRM405::BitBtn1Click()
{
    // A call that arrives while a cut is still running ends here, before it can clear the total or
    // start another.
    if (m_enCorte)
        return;
    m_reportes.setImpresora(impresoraElegida());
    ImporteTotal = {};
    if (m_rango.vacio()) {
        DateTimePicker1->setFocus();
        Messages::information(SinInformacion, QStringLiteral("Información"));
        return;
    }
    m_enCorte = true;
    BitBtn1->setEnabled(false);
    TFRM000* principal = FRM000;
    auto avance = [principal](int paso, int notas) {
        if (!principal)
            return;
        if (paso == 0) {
            // Porcentaje is 16 bits wide, so the count is capped for it: 40000 receipts give 32767
            // there, while the progress bar's maximum gets the full 40000.
            principal->Login.Porcentaje = qint16(std::min(notas, 32767));
            principal->Barra1();
            principal->ProgressBar1->setMaximum(notas);
            principal->Login.ProBar = 1;
            return;
        }
        principal->Barra();
    };
    // The destructor restores the progress display, the flag and the button on every way out from
    // here, including the early return after a failed cut.
    struct AlTerminar {
        TFRM405* w;
        TFRM000* principal;
        ~AlTerminar()
        {
            if (principal)
                principal->Barra1();
            w->m_enCorte = false;
            w->BitBtn1->setEnabled(true);
        }
    } alTerminar{this, principal};

    caja::corte::ResultadoCorte r;
    try {
        r = caja::corte::generarCorte({DateTimePicker1->fecha(), Caja, QString(Usuario)}, avance);
    } catch (const std::exception& e) {
        Messages::failure(ErrorCorte, QString::fromUtf8(e.what()));
        return;
    }
    // Stored before the reports are prepared, since they copy it. After a failed cut it keeps the
    // blank value set at the start.
    ImporteTotal = r.totales.todo;
    // A separate block, because the cut is already done: an error here is told as a report
    // problem, not as a failed cut.
    try {
        prepararReportes();
        m_reportes.recibos().preview();
        m_reportes.resumen().preview();
        if (liveSettings().flag(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca")))
            m_reportes.bancario().preview();
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudieron mostrar los reportes del corte de caja."),
                          QString::fromUtf8(e.what()));
    }
}

void TFRM405::previewReport()
{
    // Uses the values now in the window and the last total; no cut is run.
    prepararReportes();
    m_reportes.recibos().preview();
}

bool TFRM405::printerSetup()
{
    kadmo::Report& r = m_reportes.recibos();
    if (!r.printerSetup(this))
        return false;
    // The choice is handed to the whole set of reports and holds until the next "&Generar", which
    // sets the main window's printer again.
    m_reportes.setImpresora(r.printerSettings().printerName);
    return true;
}

const kadmo::ReportPrinterSettings* TFRM405::printerSettings() const
{
    return &const_cast<TFRM405*>(this)->m_reportes.recibos().printerSettings();
}

namespace caja {

void registrarVentanaCorte()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM405"), [] { return static_cast<QWidget*>(new TFRM405(nullptr)); });
}

} // namespace caja
