/*
 * Finds patient records by date or by number range, lists them in a grid and prints a label for
 * them, with a calibration the user can tune against a drawn sample. Both searches reopen datasets
 * owned by DMOdonto; the grids show those same datasets and imprimir hands them to the report, so
 * a print follows the latest search. The calibration lives in m_c: the spin boxes change it,
 * guardar redraws the sample and writes the new value, and the report reads it when printing. The
 * constructor builds the widgets first and then loads the calibration and runs a first date
 * search, an order that must hold because loading uses the boxes.
 */
#include "client/admisiones/tfrm407.h"

#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/app/clock.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using kadmo::Messages;
using namespace etiquetas;

// Shown as a warning when a search works but returns no rows; a search that throws shows
// ErrorLectura instead.
const QString TFRM407::SinFecha
    = QStringLiteral("No se encontró ningún expediente para esta fecha, vuelva a intentar.");
const QString TFRM407::SinRango = QStringLiteral("No se encontró ningún expediente en este rango, vuelva a intentar.");
const QString TFRM407::ErrorLectura = QStringLiteral("No se pudieron leer los expedientes de la base de datos.");
const QString TFRM407::ErrorEscritura
    = QStringLiteral("No se pudo guardar la calibración de las etiquetas en el archivo de configuración.");
// Covers the three ways out of imprimir: preview, printer and PDF file.
const QString TFRM407::ErrorImpresion = QStringLiteral("No se pudieron imprimir las etiquetas.");

namespace {

// Both searches pass this as CENTRO. Without FRM000 it is an empty string, so the query still
// runs, with an empty centre.
QString centroLogin() { return FRM000 ? QString(FRM000->Login.Cent) : QString(); }

// The sample is drawn at this fraction of the sheet's size.
constexpr double kEscala = 0.75;

} // namespace

// ------------------------------------------------------------------ MuestraEtiqueta

MuestraEtiqueta::MuestraEtiqueta(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Muestra"));
    setMinimumSize(sizeHint());
}

// 560 x 240 sheet units at 0.75 give 420 x 180 widget pixels, which the constructor also sets as
// the minimum size.
QSize MuestraEtiqueta::sizeHint() const { return QSize(int(560 * kEscala), int(240 * kEscala)); }

// Keeps its own copy and schedules a repaint; nothing is drawn until paintEvent runs, so several
// calls in a row can end in one repaint.
void MuestraEtiqueta::setCalibracion(const Calibracion& c)
{
    m_c = c;
    update();
}

// The label's outline in sheet units, before kEscala is applied. A margin of 0.5 puts the label's
// top at 48 and the outline at 49; a band of 30 gives a height of 28. A band under 2 gives height
// 0 rather than a negative one.
QRectF MuestraEtiqueta::marco() const
{
    const double arriba = m_c.margen * 96.0;
    return QRectF(1, arriba + 1, 540, std::max(0, m_c.banda - 2));
}

// The positions from posiciones() count from the label's top, so the margin is added here, as
// nombre() and origen() do. The point is the top left corner of the text, not its baseline.
QPointF MuestraEtiqueta::expediente() const
{
    const Posiciones p = posiciones(m_c);
    return QPointF(p.expedienteX, m_c.margen * 96.0 + p.expedienteY);
}

QPointF MuestraEtiqueta::nombre() const
{
    const Posiciones p = posiciones(m_c);
    return QPointF(p.nombreX, m_c.margen * 96.0 + p.nombreY);
}

QPointF MuestraEtiqueta::origen() const
{
    const Posiciones p = posiciones(m_c);
    return QPointF(p.origenX, m_c.margen * 96.0 + p.origenY);
}

void MuestraEtiqueta::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    // Painted before the scale is set, because rect() is in widget pixels. From the scale() call
    // on, coordinates are sheet units.
    g.fillRect(rect(), QColor(0xe8, 0xe8, 0xe8));
    g.scale(kEscala, kEscala);
    // The sheet's top edge and the margin.
    g.fillRect(QRectF(0, 0, 560 / kEscala, 240 / kEscala), Qt::white);
    g.setPen(QPen(QColor(0x90, 0x90, 0xff), 1, Qt::DashLine));
    g.drawLine(QPointF(0, m_c.margen * 96.0), QPointF(560 / kEscala, m_c.margen * 96.0));
    g.setPen(QPen(Qt::black, 1));
    g.drawRect(marco());
    QFont f(QStringLiteral("Arial"));
    // In sheet units too: the painter's scale brings 12 down to 9 pixels on screen.
    f.setPixelSize(12);
    g.setFont(f);
    // Measures the unscaled font, so its ascent is in the same units as the positions. drawText
    // takes a baseline, and adding the ascent turns the top corner given by expediente() and the
    // others into one.
    const QFontMetricsF m(f);
    g.drawText(expediente() + QPointF(0, m.ascent()), QStringLiteral("Expediente"));
    const Posiciones p = posiciones(m_c);
    // A fixed block of stripes that shows where the bars fall; it encodes no number and its size
    // does not follow the calibration.
    g.fillRect(QRectF(p.barrasX, m_c.margen * 96.0 + p.barrasY, 120, 16), QBrush(Qt::black, Qt::VerPattern));
    g.drawText(nombre() + QPointF(0, m.ascent()), QStringLiteral("Nombre del Paciente"));
    g.drawText(origen() + QPointF(0, m.ascent()), QStringLiteral("Origen"));
}

// ------------------------------------------------------------------ TFRM407

TFRM407::TFRM407(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM407"));
    setWindowTitle(QStringLiteral("Generación de Etiquetas"));
    // Has to come before FormCreate, which uses the boxes, the sample and the labels made here.
    construir();
    FormCreate();
}

TFRM407::~TFRM407() = default;

void TFRM407::construir()
{
    auto* raiz = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    RadioGroup1 = new QGroupBox(QStringLiteral("Selecciona"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* modos = new QHBoxLayout(RadioGroup1);
    RadioFecha = new QRadioButton(QStringLiteral("Por Fecha"), RadioGroup1);
    RadioRango = new QRadioButton(QStringLiteral("Por Rango"), RadioGroup1);
    // Checked before the signal is connected further down, so RadioGroup1Click does not run while
    // the pages are still missing. Hiding PanelRango by hand below matches this choice.
    RadioFecha->setChecked(true);
    modos->addWidget(RadioFecha);
    modos->addWidget(RadioRango);
    arriba->addWidget(RadioGroup1);

    PanelFecha = new QWidget(this);
    auto* pf = new QHBoxLayout(PanelFecha);
    pf->addWidget(new QLabel(QStringLiteral("Fecha"), PanelFecha));
    DateEdit1 = new kadmo::CajaFecha(PanelFecha);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    // Needed before calendarWidget() is asked for below: without the popup it returns null and the
    // connection to its click would fail.
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    pf->addWidget(DateEdit1);
    arriba->addWidget(PanelFecha);

    PanelRango = new QWidget(this);
    auto* pr = new QHBoxLayout(PanelRango);
    pr->addWidget(new QLabel(QStringLiteral("Del Expediente"), PanelRango));
    Edit1 = new QLineEdit(PanelRango);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    pr->addWidget(Edit1);
    pr->addWidget(new QLabel(QStringLiteral("Al"), PanelRango));
    Edit2 = new QLineEdit(PanelRango);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    pr->addWidget(Edit2);
    for (QLineEdit* e : {Edit1, Edit2}) {
        // Six digits, the slash and two digits of the year: "123456/24" fills the nine places.
        e->setMaxLength(9);
        e->setFixedWidth(90);
        // The counter, or a number already given its year.
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}(/[0-9]{0,2})?")), e));
        e->installEventFilter(this);
    }
    PanelRango->hide();
    arriba->addWidget(PanelRango);
    arriba->addStretch();
    raiz->addLayout(arriba);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The page function fills these members through references, so they are null until it returns.
    TabSheet1 = paginaRegistros(DBGrid1, Label3, BitBtn1, CheckBox1);
    TabSheet2 = paginaRegistros(DBGrid2, Label5, BitBtn2, CheckBox2);
    TabSheet3 = paginaCalibracion();
    PageControl1->addTab(TabSheet1, QStringLiteral("Registros por Fecha"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Registros por Rango"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Configuración de Impresora"));
    raiz->addWidget(PageControl1, 1);

    // One button is enough: the two exclude each other, so choosing "Por Rango" unchecks this one
    // and fires its toggled signal. Connecting both would run the handler twice for each change.
    connect(RadioFecha, &QRadioButton::toggled, this, [this](bool) { RadioGroup1Click(); });
    // The date goes into the box first because BuscarFecha reads it from there.
    connect(DateEdit1->calendarWidget(), &QCalendarWidget::clicked, this, [this](const QDate& d) {
        DateEdit1->setDate(d);
        BuscarFecha();
    });
    DateEdit1->installEventFilter(this);
    // The casts give the list a single type, since SpinEdit4 is a QDoubleSpinBox and the others
    // are QSpinBox.
    for (QWidget* s : {static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(SpinEdit2),
                       static_cast<QWidget*>(SpinEdit3), static_cast<QWidget*>(SpinEdit4)})
        s->installEventFilter(this);
    // returnPressed comes only when the validator accepts the text. Its pattern also matches an
    // empty box or "12/", so the handlers must cope with those.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFRM407::Edit1KeyEnter);
    connect(Edit2, &QLineEdit::returnPressed, this, &TFRM407::Edit2KeyEnter);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM407::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM407::BitBtn2Click);
    // Connected before FormCreate loads the values, so loading also reaches these handlers;
    // m_cargando keeps it from writing the file.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TFRM407::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TFRM407::SpinEdit2Change);
    connect(SpinEdit3, &QSpinBox::valueChanged, this, &TFRM407::SpinEdit3Change);
    connect(SpinEdit4, &QDoubleSpinBox::valueChanged, this, &TFRM407::SpinEdit4Change);

    // Without the data module the grids stay without a model, and the searches and print buttons
    // return without doing anything.
    if (DMOdonto) {
        m_modeloFecha = new kadmo::DatasetModel(DMOdonto->ExpxFecha, this);
        m_modeloRango = new kadmo::DatasetModel(DMOdonto->ExpexRang, this);
        for (kadmo::DatasetModel* m : {m_modeloFecha, m_modeloRango}) {
            m->setReadOnly(true);
            m->setColumns(
                {kadmo::DatasetModel::Column::of(QStringLiteral("EXPEDIENTE"), QStringLiteral("Expediente"), 90),
                 kadmo::DatasetModel::Column::of(QStringLiteral("NOMBRE"), QStringLiteral("Nombre del Paciente"), 330),
                 kadmo::DatasetModel::Column::of(QStringLiteral("DESCR"), QStringLiteral("Centro"), 200)});
        }
        DBGrid1->setDatasetModel(m_modeloFecha);
        DBGrid2->setDatasetModel(m_modeloRango);
    }
    resize(760, 540);
}

// Builds a results page and returns it, handing its grid, count, button and check box back through
// the reference parameters. Both result pages come from here, so a change shows on both.
QWidget* TFRM407::paginaRegistros(kadmo::DBGrid*& grid, QLabel*& cuenta, QPushButton*& imprimir, QCheckBox*& preliminar)
{
    auto* p = new QWidget(this);
    auto* l = new QVBoxLayout(p);
    grid = new kadmo::DBGrid(p);
    l->addWidget(grid, 1);
    auto* pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Registros encontrados:"), p));
    cuenta = new QLabel(QStringLiteral("0"), p);
    QFont f = cuenta->font();
    f.setBold(true);
    cuenta->setFont(f);
    pie->addWidget(cuenta);
    pie->addStretch();
    preliminar = new QCheckBox(QStringLiteral("Preliminar"), p);
    pie->addWidget(preliminar);
    imprimir = new QPushButton(QStringLiteral("&Imprimir Etiquetas"), p);
    imprimir->setAutoDefault(false);
    // Stays disabled until a search finds rows; the print handlers rely on that state.
    imprimir->setEnabled(false);
    pie->addWidget(imprimir);
    l->addLayout(pie);
    return p;
}

QWidget* TFRM407::paginaCalibracion()
{
    auto* p = new QWidget(this);
    auto* l = new QHBoxLayout(p);
    auto* izquierda = new QVBoxLayout;
    auto* forma = new QFormLayout;
    auto spin = [&](QSpinBox*& s, const char* nombre, const QString& titulo) {
        s = new QSpinBox(p);
        s->setObjectName(QLatin1String(nombre));
        // setValue clamps to this range, so a stored value outside it shows as the nearest limit.
        s->setRange(kMinimo, kMaximo);
        forma->addRow(titulo, s);
    };
    spin(SpinEdit1, "SpinEdit1", QStringLiteral("Largo"));
    spin(SpinEdit2, "SpinEdit2", QStringLiteral("Altura"));
    spin(SpinEdit3, "SpinEdit3", QStringLiteral("Ancho de Banda"));
    SpinEdit4 = new QDoubleSpinBox(p);
    SpinEdit4->setObjectName(QStringLiteral("SpinEdit4"));
    SpinEdit4->setRange(0, 5);
    SpinEdit4->setDecimals(2);
    SpinEdit4->setSingleStep(0.05);
    forma->addRow(QStringLiteral("Margen de la Hoja (Arriba)"), SpinEdit4);
    izquierda->addLayout(forma);
    auto* texto = new QLabel(
        QStringLiteral("Para cambiar la ubicación de las etiquetas debe configurar los parámetros de altura y ancho, "
                       "puede utilizar una hoja en blanco para ir verificando donde cae etiqueta.\n\n"
                       "El ancho de banda determina la altura de cada etiqueta. A mayor ancho de banda menos "
                       "etiquetas saldrán por hora."),
        p);
    texto->setObjectName(QStringLiteral("LabelInstrucciones"));
    texto->setWordWrap(true);
    izquierda->addWidget(texto);
    izquierda->addStretch();
    l->addLayout(izquierda, 1);
    auto* derecha = new QVBoxLayout;
    LabelMargen = new QLabel(p);
    // Has no text yet; FormCreate and guardar write it with the current margin.
    LabelMargen->setObjectName(QStringLiteral("LabelMargen"));
    derecha->addWidget(LabelMargen);
    Muestra = new MuestraEtiqueta(p);
    derecha->addWidget(Muestra);
    derecha->addStretch();
    l->addLayout(derecha);
    return p;
}

int TFRM407::anio() const
{
    // A year of 0 or less counts as not set, and the clock's year is used. The result goes to
    // rellenarRango to complete the typed numbers.
    if (FRM000 && FRM000->Year > 0)
        return FRM000->Year;
    return kadmo::Clock::today().year();
}

void TFRM407::FormCreate()
{
    DateEdit1->setDate(kadmo::Clock::today());
    BitBtn1->setEnabled(false);
    // Each value applies its effect as a change does; only the user's changes are written.
    m_cargando = true;
    const Calibracion c = leerCalibracion();
    SpinEdit1->setValue(c.alto);
    SpinEdit2->setValue(c.ancho);
    SpinEdit3->setValue(c.banda);
    SpinEdit4->setValue(c.margen);
    // Puts back exactly what was read. The handlers have copied the boxes' values, which are
    // clamped and rounded: a margin of 0.333 would come back as 0.33. A value equal to what the
    // box already held fires no signal, so its handler would not have set the field at all.
    m_c = c;
    Muestra->setCalibracion(m_c);
    LabelMargen->setText(QStringLiteral("Margen de la Hoja (Arriba) ") + textoMargen(m_c.margen));
    m_cargando = false;
    // Runs inside the constructor, so a day without records brings up its warning before the
    // window is shown.
    BuscarFecha();
}

void TFRM407::RadioGroup1Click()
{
    const bool fecha = RadioFecha->isChecked();
    PanelFecha->setVisible(fecha);
    PanelRango->setVisible(!fecha);
    // This goes one way: choosing a tab by hand does not change the radio buttons or the panels.
    PageControl1->setCurrentWidget(fecha ? TabSheet1 : TabSheet2);
    if (fecha)
        DateEdit1->setFocus();
    else
        Edit1->setFocus();
}

bool TFRM407::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::FocusIn) {
        // A range is typed afresh every time.
        auto* fe = static_cast<QFocusEvent*>(event);
        // Other reasons leave the text alone, among them coming back from another window, so a
        // range is not lost by switching programs. A plain setFocus() counts as OtherFocusReason,
        // which is why choosing "Por Rango" empties Edit1.
        if (fe->reason() == Qt::TabFocusReason || fe->reason() == Qt::BacktabFocusReason
            || fe->reason() == Qt::MouseFocusReason || fe->reason() == Qt::OtherFocusReason)
            static_cast<QLineEdit*>(watched)->clear();
    }
    if (watched == DateEdit1 && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            BuscarFecha();
            // Consumes the key, so the date box does not handle Enter as well.
            return true;
        }
    }
    // Enter in a calibration box moves on to the next one, as everywhere in the program.
    if (event->type() == QEvent::KeyPress
        && (watched == SpinEdit1 || watched == SpinEdit2 || watched == SpinEdit3 || watched == SpinEdit4)) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFRM407::BuscarFecha()
{
    if (!DMOdonto)
        return;
    kadmo::Dataset* d = DMOdonto->ExpxFecha;
    int n = 0;
    try {
        // Closed first so that the query runs again with the new centre and date.
        d->close();
        d->reopen({{QStringLiteral("CENTRO"), centroLogin()}, {QStringLiteral("FECHA"), DateEdit1->date()}});
        n = d->recordCount();
    } catch (const std::exception& e) {
        // A failed search must not leave the previous count or an enabled print button beside it.
        Label3->setText(QStringLiteral("0"));
        BitBtn1->setEnabled(false);
        Messages::failure(ErrorLectura, QString::fromUtf8(e.what()));
        return;
    }
    Label3->setText(QString::number(n));
    BitBtn1->setEnabled(n > 0);
    if (n == 0)
        Messages::warning(SinFecha);
}

void TFRM407::Edit1KeyEnter()
{
    Edit1->setText(rellenarRango(Edit1->text(), anio()));
    // The reason matters: it is one of those for which eventFilter clears the box, so the end of
    // the range starts empty.
    Edit2->setFocus(Qt::OtherFocusReason);
}

void TFRM407::Edit2KeyEnter()
{
    // Completed before the search, which reads the text of both boxes.
    Edit2->setText(rellenarRango(Edit2->text(), anio()));
    BuscarRango();
    DBGrid2->setFocus();
}

void TFRM407::BuscarRango()
{
    if (!DMOdonto)
        return;
    // The range boxes sit above the tabs and can be used from any page, so the results page is
    // brought forward, even when the search then fails.
    PageControl1->setCurrentWidget(TabSheet2);
    kadmo::Dataset* d = DMOdonto->ExpexRang;
    int n = 0;
    try {
        d->close();
        d->reopen({{QStringLiteral("CENTRO"), centroLogin()},
                   {QStringLiteral("EXPE1"), Edit1->text()},
                   {QStringLiteral("EXPE2"), Edit2->text()}});
        n = d->recordCount();
    } catch (const std::exception& e) {
        Label5->setText(QStringLiteral("0"));
        BitBtn2->setEnabled(false);
        Messages::failure(ErrorLectura, QString::fromUtf8(e.what()));
        return;
    }
    Label5->setText(QString::number(n));
    BitBtn2->setEnabled(n > 0);
    if (n == 0)
        Messages::warning(SinRango);
}

void TFRM407::BitBtn1Click()
{
    // The enabled button stands for "the last date search found rows"; checking it here also
    // covers a direct call to the slot.
    if (DMOdonto && BitBtn1->isEnabled())
        imprimir(DMOdonto->ExpxFecha, CheckBox1->isChecked());
}

void TFRM407::BitBtn2Click()
{
    if (DMOdonto && BitBtn2->isEnabled())
        imprimir(DMOdonto->ExpexRang, CheckBox2->isChecked());
}

// Straight to the workstation's printer; a workstation without one gets a PDF file of the
// sheets it can print elsewhere.
void TFRM407::imprimir(kadmo::Dataset* datos, bool preliminar)
{
    // Asks the dataset itself as well, since it is shared and may have been closed or reopened
    // since the search. isEmpty is only asked of an open one.
    if (!datos->active() || datos->isEmpty())
        return;
    kadmo::Report r;
    // Uses the calibration in memory, so a change applies to the next print even if writing it to
    // the file failed.
    informeEtiquetas(r, m_c);
    r.setDataset(datos);
    try {
        // Comes before the printer check, so a preview does not depend on having a printer.
        if (preliminar) {
            r.preview();
            return;
        }
        // While a RecordingSink is capturing, the print path is taken even with no printer
        // installed.
        if (kadmo::RecordingSink::capturing() || !QPrinterInfo::availablePrinterNames().isEmpty()) {
            r.print();
            return;
        }
        QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // mkpath also succeeds when the folder already exists; the program's own root is used only
        // if there is no documents folder or it cannot be created.
        if (carpeta.isEmpty() || !QDir().mkpath(carpeta))
            carpeta = kadmo::Paths::root();
        // The time has no colons, which Windows refuses in file names: 14:15:30 becomes "141530".
        // Two exports within the same second get the same name.
        const QString archivo = QDir(carpeta).filePath(
            QStringLiteral("Etiquetas %1.pdf").arg(kadmo::Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss"))));
        r.exportPdf(archivo);
        // Reached only if exportPdf did not throw, so the message never names a file that failed
        // to be written.
        Messages::information(QStringLiteral("Este equipo no tiene impresora: las etiquetas se guardaron en el "
                                             "archivo %1.")
                                  .arg(QDir::toNativeSeparators(archivo)));
    } catch (const kadmo::ReportError& e) {
        Messages::failure(ErrorImpresion, e.message());
    } catch (const std::exception& e) {
        Messages::failure(ErrorImpresion, QString::fromUtf8(e.what()));
    }
}

// ------------------------------------------------------------------ calibration

void TFRM407::guardar(const std::function<void()>& escritura)
{
    // The sample and the label follow m_c before anything is written, also while loading. If the
    // write fails, the new value stays in use on screen and for printing, and only the message
    // tells that it was not saved.
    Muestra->setCalibracion(m_c);
    LabelMargen->setText(QStringLiteral("Margen de la Hoja (Arriba) ") + textoMargen(m_c.margen));
    if (m_cargando)
        return;
    try {
        escritura();
    } catch (const std::exception& e) {
        Messages::failure(ErrorEscritura, QString::fromUtf8(e.what()));
    }
}

void TFRM407::SpinEdit1Change()
{
    // The field must be set before guardar, which redraws from m_c and whose callback writes from
    // it. The pairing of box, field and key has to match the one FormCreate loads with.
    m_c.alto = SpinEdit1->value();
    guardar([this] { escribir(QStringLiteral("alto"), m_c.alto); });
}

void TFRM407::SpinEdit2Change()
{
    m_c.ancho = SpinEdit2->value();
    guardar([this] { escribir(QStringLiteral("ancho"), m_c.ancho); });
}

void TFRM407::SpinEdit3Change()
{
    m_c.banda = SpinEdit3->value();
    guardar([this] { escribir(QStringLiteral("banda"), m_c.banda); });
}

void TFRM407::SpinEdit4Change()
{
    m_c.margen = SpinEdit4->value();
    // Written through its own function because the margin is a decimal value. Each change is saved
    // at once: going from 0.50 to 0.60 with the arrows takes two steps and writes twice.
    guardar([this] { escribirMargen(m_c.margen); });
}
