/*
 * Builds and previews the consent form of an admission in two layouts. Model A is an off-screen
 * widget page, Panel1, made from the questionnaire's own tab pages plus a plan or urgent block and
 * the signatures; model B is a pair of text reports joined in one composite. Both are built once
 * in the constructor and take their data later: FormActivate links and refreshes the widgets for
 * model A, while a before-print hook fills the labels of model B. Previsualizar checks the access
 * level, runs FormActivate and then previews the model that the settings select. Folio and date
 * come from the open questionnaire, the rest from DMOdonto's datasets and the live settings.
 */
#include "client/admisiones/tfrm301r.h"

#include "client/admisiones/tfrm301.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reportitems.h"
#include "platform/ui/dbcontroles.h"
#include "ui_tfrm301.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Set by the factory in registrar() and put back to null by the destructor, so it never outlives
// the window it points to.
TFRM301R* FRM301R = nullptr;

using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;
using kadmo::ReportMemo;

namespace admisiones {

// With "Odontología" and 5 March 2024 this gives "Odontología Valdoria a 5 de Marzo del 2024". The
// day is not padded, while the year is padded to four digits. An invalid date ends the line after
// "a ".
QString lineaFechaConsentimiento(const QString& facultad, const QDate& fecha)
{
    // Indexed by month() - 1, so the order matters. The names are plain ASCII, which is what lets
    // fromLatin1 read them; an accented text here would need fromUtf8.
    static const char* const meses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                        "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    QString out = facultad + QStringLiteral(" Valdoria a ");
    // month() is 0 for an invalid date, so without this check the index into meses would be -1.
    if (fecha.isValid())
        out += QString::number(fecha.day()) + QStringLiteral(" de ") + QString::fromLatin1(meses[fecha.month() - 1])
               + QStringLiteral(" del ") + QStringLiteral("%1").arg(fecha.year(), 4, 10, QLatin1Char('0'));
    return out;
}

// The two separating spaces are put in even when a part is empty: "Ana", "Ruiz", "" gives "Ana
// Ruiz " with a space at the end, and three empty parts give two spaces. The caller trims the
// result for this reason.
QString nombreConsentimiento(const QString& paciente, const QString& paterno, const QString& materno)
{
    return paciente.trimmed() + QLatin1Char(' ') + paterno.trimmed() + QLatin1Char(' ') + materno.trimmed();
}

} // namespace admisiones

namespace {

// ASCII only, as it is read with fromLatin1; the accented texts below go through fromUtf8.
const char* const kTituloA = "Consentimiento Validamente Informado";

// Model A's consent: what the patient declares over the three signatures.
const char* const kDeclaracionA
    = "Declaro que la información que he proporcionado sobre mi estado de salud y mis antecedentes es verídica y "
      "completa. Autorizo que se me tomen las radiografías y fotografías necesarias para mi diagnóstico y "
      "tratamiento, que se me aplique anestesia local y que se me administren los medicamentos que mi tratamiento "
      "requiera, y acepto los riesgos que se me han explicado de cada uno de ellos. Reconozco, en su caso, la "
      "necesidad de recibir un tratamiento de urgencia. Declaro que la explicación que se me ha dado es clara y "
      "satisfactoria, y que se me han resuelto las dudas que he planteado.";

// One entry per heading line of model B; the loop in crearModeloB reads exactly three.
const char* const kInstitucion[]
    = {"UNIVERSIDAD AUTÓNOMA DE VALDORIA", "FACULTAD DE ODONTOLOGÍA", "CAMPUS VALDORIA - CLÍNICAS DE ENSEÑANZA"};

// Each array entry becomes one line of the memo, and "" prints as an empty line. Neighbouring
// literals without a comma between them join into one paragraph, so a lost comma would run two
// clauses together.
const char* const kTextoB1[] = {
    "De conformidad con la Norma Oficial Mexicana NOM-004-SSA3-2012, Del expediente clínico, capítulo 10.1, "
    "relativo a las cartas de consentimiento bajo información, otorgo el presente consentimiento, que tendrá una "
    "vigencia de 5 años a partir de la fecha de su firma.",
    "",
    "DECLARO",
    "",
    "1. Que se me ha abierto un expediente clínico único y que antes de iniciar cualquier tratamiento se me "
    "elaborará un plan de tratamiento; que las respuestas que he dado al cuestionario de salud son verídicas.",
    "2. Que he recibido de los alumnos y de los profesores de la clínica la información sobre mi diagnóstico, el "
    "tratamiento que se me propone, sus alternativas y su costo.",
    "3. Que se me han explicado los riesgos y las complicaciones que puede tener el tratamiento dental: dolor, "
    "inflamación, sangrado, infección, reacciones a la anestesia o a los medicamentos, sensibilidad, fractura de "
    "dientes o de restauraciones, lesión de tejidos vecinos y, en tratamientos quirúrgicos, adormecimiento "
    "temporal o permanente de labios, lengua o mentón.",
    "4. Que entiendo que el plan de tratamiento puede cambiar según lo que se encuentre durante su realización.",
    "5. Que pueden requerirse tratamientos complementarios, dentro o fuera de las clínicas, para lograr el "
    "resultado esperado.",
    "6. Que sé que seré atendido por alumnos en formación bajo la supervisión de profesores con la experiencia "
    "necesaria.",
    "7. Que consiento la aplicación de anestesia local cuando el tratamiento lo requiera.",
    "8. Que autorizo que los tejidos, radiografías, modelos y fotografías que resulten de mi tratamiento se "
    "conserven y se usen con fines de enseñanza e investigación, protegiendo en todo momento mis datos "
    "personales.",
};

// Continues the numbering of kTextoB1, which stops at 8, and is printed by the second report. A
// clause added to or removed from the first list means renumbering this one.
const char* const kTextoB2[] = {
    "9. Que pagaré cada tratamiento al iniciarlo, con su recibo oficial de pago.",
    "10. Que mis citas estarán sujetas a los horarios y calendarios de las clínicas.",
    "11. Que las recetas se expedirán en el formato oficial de la Facultad y sólo las firmará el personal "
    "docente.",
    "12. Que la Facultad no es responsable de los tratamientos que se me realicen fuera de sus clínicas.",
    "13. Que informaré a mis familiares o a mi representante del tratamiento que se me realizará.",
    "",
    "He leído el cuestionario de salud y lo he contestado con la verdad; he leído y comprendido este "
    "consentimiento y lo firmo de conformidad.",
};

// Laid out two per row in this order: patient and student above, teacher and witness below. The
// loop that reads them is fixed at four.
const char* const kFirmasB[] = {"Nombre y firma del paciente, padre o tutor", "Nombre y firma del alumno",
                                "Nombre y firma del profesor", "Nombre y firma del testigo"};

// With puntos at 0 the label keeps its default font size, since setPointSizeF needs a value above
// zero. The label belongs to padre, so callers never delete it.
QLabel* etiqueta(const QString& texto, QWidget* padre, bool negrita = false, double puntos = 0)
{
    auto* l = new QLabel(texto, padre);
    QFont f = l->font();
    f.setBold(negrita);
    if (puntos > 0)
        f.setPointSizeF(puntos);
    l->setFont(f);
    return l;
}

QLabel* seccion(const QString& texto, QWidget* padre) { return etiqueta(texto, padre, true, 11); }

// Only names the field; the dataset is attached later by enlazar(), which goes through the whole
// panel. A control made here shows no row until then.
kadmo::DBEdit* lectura(QWidget* padre, const QString& nombre, const QString& campo)
{
    auto* e = new kadmo::DBEdit(padre);
    e->setObjectName(nombre);
    e->setDataField(campo);
    e->setReadOnly(true);
    return e;
}

// A line to sign on, with its caption under it.
QWidget* firma(const QString& texto, QWidget* padre)
{
    auto* w = new QWidget(padre);
    auto* l = new QVBoxLayout(w);
    // The 30 at the top is the blank room above the line where the person signs.
    l->setContentsMargins(8, 30, 8, 0);
    auto* linea = new QFrame(w);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Plain);
    l->addWidget(linea);
    auto* t = etiqueta(texto, w);
    t->setAlignment(Qt::AlignHCenter);
    t->setWordWrap(true);
    l->addWidget(t);
    return w;
}

} // namespace

// The order counts: FormCreate links the controls and fills the heading labels, so both have to
// exist already. crearModeloA makes m_ui, PanelUrgencia, Image1 and the labels that it uses.
TFRM301R::TFRM301R(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM301R"));
    setWindowTitle(QStringLiteral("Admisión de Pacientes"));
    hide();
    crearModeloA();
    crearModeloB();
    FormCreate();
}

// Panel1 is a top-level widget with no parent, so Qt would not delete it along with this window.
// Deleting it also removes the tab pages that were moved into it.
TFRM301R::~TFRM301R()
{
    delete Panel1;
    if (FRM301R == this)
        FRM301R = nullptr;
}

// Builds nothing by itself: it hands over a factory. The window is made, and FRM301R set, when
// that factory is run with its parent widget.
void TFRM301R::registrar()
{
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM301R"), [](QWidget* principal) -> QObject* {
        FRM301R = new TFRM301R(principal);
        return FRM301R;
    });
}

// ---------------------------------------------------------------- model A

void TFRM301R::crearModeloA()
{
    // A window of its own, so it is laid out and styled as on screen when it prints.
    Panel1 = new QWidget(nullptr);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Lets Qt show the panel, and so polish it and lay it out, without a window appearing to the
    // user.
    Panel1->setAttribute(Qt::WA_DontShowOnScreen);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(6);

    auto* cabeza = new QHBoxLayout;
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(110, 75);
    // leerEncabezado scales the logo itself and keeps its proportions; scaled contents would
    // stretch it to fill 110 x 75.
    Image1->setScaledContents(false);
    Image1->setAlignment(Qt::AlignCenter);
    cabeza->addWidget(Image1);
    auto* titulos = new QVBoxLayout;
    LabelCliente = etiqueta(QString(), Panel1, true, 14);
    LabelCliente->setObjectName(QStringLiteral("LabelCliente"));
    LabelFacultad = etiqueta(QString(), Panel1, true, 11);
    LabelFacultad->setObjectName(QStringLiteral("LabelFacultad"));
    QLabel* caption = etiqueta(QStringLiteral("Concentimiento Valido"), Panel1, true, 12);
    // A long client or faculty name takes more lines, never more width than the paper's.
    for (QLabel* l : {LabelCliente, LabelFacultad, caption}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        titulos->addWidget(l);
    }
    // The stretch of 1 gives the titles all the width left over between the logo and the folio
    // grid.
    cabeza->addLayout(titulos, 1);
    auto* folio = new QGridLayout;
    folio->addWidget(etiqueta(QStringLiteral("Admisión"), Panel1, true), 0, 0);
    LabelFolio = etiqueta(QString(), Panel1, false, 11);
    LabelFolio->setObjectName(QStringLiteral("LabelFolio"));
    folio->addWidget(LabelFolio, 0, 1);
    folio->addWidget(etiqueta(QStringLiteral("Fecha"), Panel1, true), 1, 0);
    LabelFecha = etiqueta(QString(), Panel1, false, 11);
    LabelFecha->setObjectName(QStringLiteral("LabelFecha"));
    folio->addWidget(LabelFecha, 1, 1);
    cabeza->addLayout(folio);
    v->addLayout(cabeza);

    // The questionnaire's own tabs 1 to 6, one under the other, as they are filled in.
    m_origen = new QWidget(this);
    // Stays hidden for good. It is only the host that setupUi needs; the pages are taken out of it
    // below and the remains go with this window.
    m_origen->hide();
    // A second copy of the questionnaire's form, with controls of its own, so linking and
    // unlinking them here leaves the controls on the user's screen alone.
    m_ui = std::make_unique<Ui::TFRM301>();
    m_ui->setupUi(m_origen);
    m_ui->BitBtnGuia->hide();
    // Sets the printing order. An empty title adds no section heading, because the page's own
    // group box already carries one.
    const QList<std::pair<QWidget*, QString>> pestanas = {
        {m_ui->TabSheet1, QStringLiteral("Datos del Paciente")},
        {m_ui->TabSheet2, QString()}, // its group is "Motivo de la Consulta"
        {m_ui->TabSheet3, QString()}, // its group is "Recomendado por"
        {m_ui->TabSheet4, QStringLiteral("Antecedentes")},
        {m_ui->TabSheet5, QStringLiteral("Antecedentes Generales")},
        {m_ui->TabSheet6, QStringLiteral("Información de la Cavidad Bucal")},
    };
    for (const auto& [hoja, titulo] : pestanas) {
        // The index is looked up each time, as it shifts when a page leaves. removeTab only
        // detaches the page and does not delete it, so it can be given to Panel1 afterwards.
        m_ui->PageControl1->removeTab(m_ui->PageControl1->indexOf(hoja));
        if (!titulo.isEmpty())
            v->addWidget(seccion(titulo, Panel1));
        hoja->setParent(Panel1);
        // setParent hides a widget, and pages behind the current tab were hidden already, so each
        // one has to be shown explicitly or it would print as nothing.
        hoja->show();
        v->addWidget(hoja);
    }
    // The copies keep their names apart from the questionnaire's own controls.
    for (QWidget* w : Panel1->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && w->objectName().startsWith(QLatin1String("DB")))
            w->setObjectName(QStringLiteral("A_") + w->objectName());
    // On paper the required captions are not told apart.
    for (QLabel* l : Panel1->findChildren<QLabel*>())
        l->setStyleSheet(QString());

    // The heading goes to the page its plan or urgent case starts on.
    auto* tratamiento = new QWidget(Panel1);
    tratamiento->setObjectName(QStringLiteral("PanelTratamiento"));
    tratamiento->setProperty("keepTogether", true);
    auto* tv = new QVBoxLayout(tratamiento);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(6);
    tv->addWidget(seccion(QStringLiteral("Plan de Tratamiento"), tratamiento));
    // PanelPlan and PanelUrgencia sit in the same block, and FormActivate shows exactly one of
    // them.
    PanelPlan = new QWidget(tratamiento);
    PanelPlan->setObjectName(QStringLiteral("PanelPlan"));
    auto* pv = new QVBoxLayout(PanelPlan);
    pv->setContentsMargins(0, 0, 0, 0);
    // Starts without rows; llenarPlan fills it at every activation.
    GridPlan = new QTableWidget(0, 3, PanelPlan);
    GridPlan->setObjectName(QStringLiteral("GridPlan"));
    GridPlan->setHorizontalHeaderLabels(
        {QStringLiteral("Prioridad"), QStringLiteral("Especialidad"), QStringLiteral("Tratamiento")});
    GridPlan->verticalHeader()->hide();
    // Paper cannot be scrolled, so llenarPlan makes the grid tall enough for all its rows instead.
    GridPlan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridPlan->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridPlan->setWordWrap(true);
    GridPlan->setColumnWidth(0, 80);
    GridPlan->setColumnWidth(1, 260);
    // The first two columns take 80 + 260 = 340; "Tratamiento" gets the rest of the width.
    GridPlan->horizontalHeader()->setStretchLastSection(true);
    pv->addWidget(GridPlan);
    tv->addWidget(PanelPlan);

    PanelUrgencia = new QWidget(tratamiento);
    PanelUrgencia->setObjectName(QStringLiteral("PanelUrgencia"));
    auto* g = new QGridLayout(PanelUrgencia);
    g->setContentsMargins(0, 0, 0, 0);
    // These controls are created after the loop that puts "A_" before the names of the copied
    // ones, so they keep their plain DB names.
    DBSignosVitales = lectura(PanelUrgencia, QStringLiteral("DBSignosVitales"), QStringLiteral("SIGNOSVITALES"));
    DBNivelGlucosa = lectura(PanelUrgencia, QStringLiteral("DBNivelGlucosa"), QStringLiteral("NIVELGLUCOSA"));
    DBHora = lectura(PanelUrgencia, QStringLiteral("DBHora"), QStringLiteral("HORA"));
    DBFechaUrgencia = new kadmo::DBDateEdit(PanelUrgencia);
    DBFechaUrgencia->setObjectName(QStringLiteral("DBFechaUrgencia"));
    DBFechaUrgencia->setDataField(QStringLiteral("FECHA"));
    DBFechaUrgencia->setReadOnly(true);
    RadioTipoUrgencia = new kadmo::DBRadioGroup(PanelUrgencia);
    RadioTipoUrgencia->setObjectName(QStringLiteral("RadioTipoUrgencia"));
    RadioTipoUrgencia->setTitle(QStringLiteral("Tipo de Urgencia"));
    RadioTipoUrgencia->setItems({QStringLiteral("Quirúrgico"), QStringLiteral("Endodóntico")});
    // Matched with the items by position: "0" is Quirúrgico and "1" Endodóntico, the same codes
    // that the urgent-case dialog keeps in TIPOURGENCIA. Reordering one list alone would print the
    // wrong type.
    RadioTipoUrgencia->setValues({QStringLiteral("0"), QStringLiteral("1")});
    RadioTipoUrgencia->setColumns(2);
    RadioTipoUrgencia->setDataField(QStringLiteral("TIPOURGENCIA"));
    // The authorisation the urgent-case dialog keeps, in the urgent row as the treatment.
    DBAutorizacion = lectura(PanelUrgencia, QStringLiteral("DBAutorizacion"), QStringLiteral("AUTORIZACION"));
    DBTratamiento = new kadmo::DBMemo(PanelUrgencia);
    DBTratamiento->setObjectName(QStringLiteral("DBTratamiento"));
    DBTratamiento->setDataField(QStringLiteral("TRATAMIENTO"));
    DBTratamiento->setReadOnly(true);
    DBTratamiento->setFixedHeight(64);
    DBTratamiento->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->addWidget(etiqueta(QStringLiteral("T/A "), PanelUrgencia), 0, 0);
    g->addWidget(DBSignosVitales, 0, 1);
    g->addWidget(etiqueta(QStringLiteral("Nivel de Glucosa"), PanelUrgencia), 0, 2);
    g->addWidget(DBNivelGlucosa, 0, 3);
    g->addWidget(etiqueta(QStringLiteral("Hora"), PanelUrgencia), 1, 0);
    g->addWidget(DBHora, 1, 1);
    g->addWidget(etiqueta(QStringLiteral("Fecha"), PanelUrgencia), 1, 2);
    g->addWidget(DBFechaUrgencia, 1, 3);
    // Spans rows 0 and 1 in the fifth column, beside the two rows of short fields; the
    // authorisation and the treatment below span columns 1 to 4.
    g->addWidget(RadioTipoUrgencia, 0, 4, 2, 1);
    g->addWidget(etiqueta(QStringLiteral("Autorización"), PanelUrgencia), 2, 0);
    g->addWidget(DBAutorizacion, 2, 1, 1, 4);
    g->addWidget(etiqueta(QStringLiteral("Tratamiento"), PanelUrgencia), 3, 0, Qt::AlignTop);
    g->addWidget(DBTratamiento, 3, 1, 1, 4);
    tv->addWidget(PanelUrgencia);
    v->addWidget(tratamiento);

    auto* consentimiento = new QWidget(Panel1);
    consentimiento->setObjectName(QStringLiteral("PanelConsentimiento"));
    // The same mark as on the treatment block; here it covers the declaration together with its
    // three signature lines.
    consentimiento->setProperty("keepTogether", true);
    auto* cv = new QVBoxLayout(consentimiento);
    cv->setContentsMargins(0, 8, 0, 0);
    cv->addWidget(seccion(QStringLiteral("Consentimiento"), consentimiento));
    QLabel* declaracion = etiqueta(QString::fromUtf8(kDeclaracionA), consentimiento);
    declaracion->setWordWrap(true);
    declaracion->setAlignment(Qt::AlignJustify);
    cv->addWidget(declaracion);
    auto* firmas = new QHBoxLayout;
    for (const char* t : {"Nombre y firma de testigo", "Nombre y firma de testigo",
                          "Nombre y firma del paciente o su representante legal"})
        firmas->addWidget(firma(QString::fromUtf8(t), consentimiento), 1);
    cv->addLayout(firmas);
    v->addWidget(consentimiento);
    // Takes up any spare height at the bottom, so the blocks above are not spread apart.
    v->addStretch(1);

    ComponentPrinter1Link1.setTitle(QString::fromLatin1(kTituloA));
    ComponentPrinter1Link1.setWidget(Panel1);
    ComponentPrinter1Link1.setDesignWidth(940);
    ComponentPrinter1Link1.setMargins(QMarginsF(10, 10, 10, 10));
    ComponentPrinter1Link1.previewOptions().maximized = true;
}

// ---------------------------------------------------------------- model B

void TFRM301R::crearModeloB()
{
    // Letter is 215.9 mm wide; less 20 mm of margins that leaves 195.9 mm, or about 7.71 in, and
    // 7.71 x 96 is about 740. A change of paper or margins means working this out again.
    constexpr double ancho = 740; // letter less 10 mm margins, in 1/96 inch
    // The height of 16 is only a start: setWrapAndGrow lets the memo grow with its text. The memo
    // is returned so that the caller can set its alignment.
    auto texto = [](ReportBand* b, const QString& nombre, const QStringList& lineas, double top, double puntos,
                    bool negrita = false) {
        ReportMemo* m = b->addMemo(nombre, QRectF(0, top, ancho, 16));
        m->setLines(lineas);
        m->setWrapAndGrow();
        m->setPointSize(puntos);
        m->setBold(negrita);
        return m;
    };

    QuickRep1 = std::make_unique<Report>(QStringLiteral("Consentimiento Informado"));
    Report& r1 = *QuickRep1;
    r1.setPageSize(QPageSize(QPageSize::Letter));
    r1.setOrientation(QPageLayout::Portrait);
    ReportBand* cab = r1.addBand(ReportBandType::PageHeader, 150);
    cab->addImage(QStringLiteral("QRImage1"), QRectF(0, 0, 110, 80));
    // The first line is printed larger: the lines below it start lower.
    for (int i = 0; i < 3; ++i) {
        // Tops are 0, 24 and 44, so the last line ends at 62, above the title at 76. Leaving 120
        // free on both sides keeps the text clear of the 110-wide logo and centred on the page.
        ReportLabel* l
            = cab->addLabel(QStringLiteral("QRLabelInstitucion%1").arg(i + 1), QString::fromUtf8(kInstitucion[i]),
                            QRectF(120, i == 0 ? 0 : 4 + i * 20, ancho - 240, i == 0 ? 22 : 18));
        l->setAlignment(Qt::AlignHCenter);
        l->setBold(i == 0);
        l->setPointSize(i == 0 ? 12 : 10);
    }
    ReportLabel* titulo = cab->addLabel(QStringLiteral("QRLabelTitulo"), QStringLiteral("CONSENTIMIENTO INFORMADO"),
                                        QRectF(120, 76, ancho - 240, 22));
    titulo->setAlignment(Qt::AlignHCenter);
    titulo->setBold(true);
    titulo->setPointSize(13);
    ReportLabel* folio = cab->addLabel(QStringLiteral("QRLabelFolio"), QStringLiteral("Folio Admisión: "),
                                       QRectF(ancho - 220, 110, 220, 18));
    folio->setAlignment(Qt::AlignRight);
    folio->setBold(true);
    // The hook on the header also fills the date and name labels of the summary band. The header
    // is printed before the summary, so they have their text in time.
    cab->setBeforePrint([this](ReportBand& band) { return PageHeaderBand1BeforePrint(band); });

    ReportBand* det = r1.addBand(ReportBandType::Detail, 20);
    QStringList lineas;
    for (const char* t : kTextoB1)
        lineas << QString::fromUtf8(t);
    texto(det, QStringLiteral("QRMemoDeclaro"), lineas, 0, 10)->setAlignment(Qt::AlignJustify);
    // The date, the line and the name follow the declarations however long they run.
    ReportBand* pie = r1.addBand(ReportBandType::Summary, 110);
    // The place and date, and the name under the line, are read whole: a long faculty or
    // name takes another line (the date's room reaches down to the line).
    ReportLabel* fecha = pie->addLabel(QStringLiteral("QRLabelFecha"), QString(), QRectF(0, 10, ancho, 60));
    fecha->setAlignment(Qt::AlignRight);
    fecha->setWordWrap(true);
    pie->addShape(QStringLiteral("QRShapeFirma"), kadmo::ReportShape::Shape::HorizontalLine,
                  QRectF(ancho / 2 - 170, 80, 340, 4));
    ReportLabel* nombre = pie->addLabel(QStringLiteral("QRLabelNombre"), QString(), QRectF(0, 88, ancho, 18));
    nombre->setAlignment(Qt::AlignHCenter);
    nombre->setBold(true);
    // Starts at 88, just under the signature line at 80, and grows downwards when the name wraps.
    nombre->setWrapAndGrow();

    // The second report has no page header, so the logo, the folio and the title belong to the
    // first one only.
    QuickRep2 = std::make_unique<Report>(QStringLiteral("Consentimiento Informado"));
    Report& r2 = *QuickRep2;
    r2.setPageSize(QPageSize(QPageSize::Letter));
    r2.setOrientation(QPageLayout::Portrait);
    ReportBand* det2 = r2.addBand(ReportBandType::Detail, 20);
    // The list is used again; without clearing it, clauses 1 to 8 would be printed a second time
    // here.
    lineas.clear();
    for (const char* t : kTextoB2)
        lineas << QString::fromUtf8(t);
    texto(det2, QStringLiteral("QRMemoDeclaro2"), lineas, 20, 10)->setAlignment(Qt::AlignJustify);
    ReportBand* firmas = r2.addBand(ReportBandType::Summary, 260);
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2, an integer division, the row. The four places are (30,
        // 80), (400, 80), (30, 190) and (400, 190), each 310 wide; the last captions start at 198,
        // inside the band's 260.
        const double x = (i % 2) * (ancho / 2) + 30;
        const double y = 80 + (i / 2) * 110;
        firmas->addShape(QStringLiteral("QRShapeFirma%1").arg(i + 1), kadmo::ReportShape::Shape::HorizontalLine,
                         QRectF(x, y, ancho / 2 - 60, 4));
        ReportLabel* l = firmas->addLabel(QStringLiteral("QRLabelFirma%1").arg(i + 1), QString::fromUtf8(kFirmasB[i]),
                                          QRectF(x, y + 8, ancho / 2 - 60, 18));
        l->setAlignment(Qt::AlignHCenter);
    }

    QRCompositeReport1.setTitle(QStringLiteral("Consentimiento Informado"));
    QRCompositeReport1.setAddReports([this](kadmo::CompositeReport&) { QRCompositeReport1AddReports(); });
}

void TFRM301R::QRCompositeReport1AddReports()
{
    // Emptied first, so a repeated call does not add the two reports again. The composite gets
    // plain pointers, while QuickRep1 and QuickRep2 keep the ownership.
    QRCompositeReport1.clear();
    QRCompositeReport1.add(QuickRep1.get());
    QRCompositeReport1.add(QuickRep2.get());
}

// Reads settings, questionnaire and patient at print time, so the reports built once serve
// whichever folio is loaded. Items are found by name: renaming one in crearModeloB means changing
// it here too.
bool TFRM301R::PageHeaderBand1BeforePrint(ReportBand& band)
{
    Report* r = band.report();
    r->itemAs<kadmo::ReportImage>(QStringLiteral("QRImage1"))
        ->setFile(liveSettings().text(QStringLiteral("Cliente"), QStringLiteral("img_empresa")));
    // Null when there is no questionnaire; the folio then stays blank after its caption, and the
    // date line ends after "a ".
    TFRM301* w = cuestionario();
    r->itemAs<ReportLabel>(QStringLiteral("QRLabelFolio"))
        ->setText(QStringLiteral("Folio Admisión: ") + (w ? w->Edit1->text() : QString()));
    QString nombre;
    // A patient table that is missing, closed or empty leaves the name blank, and the form still
    // prints its signature line.
    if (DMOdonto && DMOdonto->DatosGenerales1 && DMOdonto->DatosGenerales1->active()
        && !DMOdonto->DatosGenerales1->isEmpty()) {
        kadmo::Dataset* d = DMOdonto->DatosGenerales1;
        nombre = admisiones::nombreConsentimiento(d->fieldByName(QStringLiteral("PACIENTE")).asString(),
                                                  d->fieldByName(QStringLiteral("PATERNO")).asString(),
                                                  d->fieldByName(QStringLiteral("MATERNO")).asString());
    }
    r->itemAs<ReportLabel>(QStringLiteral("QRLabelNombre"))->setText(nombre.trimmed());
    r->itemAs<ReportLabel>(QStringLiteral("QRLabelFecha"))
        ->setText(admisiones::lineaFechaConsentimiento(
            liveSettings().text(QStringLiteral("Cliente"), QStringLiteral("facultad")),
            w ? w->DateEdit1->fecha() : QDate()));
    return true;
}

// ---------------------------------------------------------------- both

void TFRM301R::FormCreate()
{
    // FormActivate repeats both steps, so a data module or a setting that was not there yet at
    // creation is picked up before a preview.
    enlazar();
    leerEncabezado();
}

void TFRM301R::leerEncabezado()
{
    const LiveSettings& s = liveSettings();
    const QPixmap logo(kadmo::Paths::resolve(s.text(QStringLiteral("Cliente"), QStringLiteral("img_empresa"))));
    // Clearing matters on later calls: if the file can no longer be read, the earlier logo would
    // otherwise stay.
    if (logo.isNull())
        Image1->clear();
    else
        Image1->setPixmap(logo.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    LabelCliente->setText(s.text(QStringLiteral("Cliente"), QStringLiteral("nombre")));
    LabelFacultad->setText(s.text(QStringLiteral("Cliente"), QStringLiteral("facultad")) + QLatin1Char(' ')
                           + s.text(QStringLiteral("Usuario"), QStringLiteral("ciudad")));
}

void TFRM301R::enlazar()
{
    // Without the data module the controls stay unlinked; the next activation tries again.
    if (!DMOdonto)
        return;
    for (QWidget* t : {m_ui->TabSheet1, m_ui->TabSheet2, m_ui->TabSheet3})
        kadmo::enlazarControles(t, DMOdonto->DatosGenerales1);
    for (QWidget* t : {m_ui->TabSheet4, m_ui->TabSheet5, m_ui->TabSheet6})
        kadmo::enlazarControles(t, DMOdonto->Antecedentes1);
    // Also restores the links that FormActivate cuts when the urgent row belongs to another folio.
    // That is why enlazar() has to run before that check, not after it.
    kadmo::enlazarControles(PanelUrgencia, DMOdonto->AdmisionUrgente1);
}

// Gives null both when FRM301 is null and when it is some other class, so every caller tests the
// result.
TFRM301* TFRM301R::cuestionario() const { return qobject_cast<TFRM301*>(FRM301); }

void TFRM301R::llenarPlan()
{
    // Drops the rows of the previous folio along with their items. If the plan is missing or
    // closed, only the column headings remain.
    GridPlan->setRowCount(0);
    kadmo::Dataset* plan = DMOdonto ? DMOdonto->PlanTratamiento1 : nullptr;
    if (plan && plan->active()) {
        const int n = plan->recordCount();
        GridPlan->setRowCount(n);
        for (int i = 0; i < n; ++i) {
            // Records are counted from 1 and grid rows from 0, hence i + 1.
            const QStringList celdas = {plan->valueAt(i + 1, QStringLiteral("PRIORIDAD")).toString(),
                                        plan->valueAt(i + 1, QStringLiteral("ESPECILIDAD")).toString().trimmed(),
                                        plan->valueAt(i + 1, QStringLiteral("TRATAMIENTO")).toString().trimmed()};
            for (int c = 0; c < celdas.size(); ++c)
                GridPlan->setItem(i, c, new QTableWidgetItem(celdas.at(c)));
        }
    }
    // Has to come before the sum below, which would otherwise add up row heights from before the
    // text was wrapped.
    GridPlan->resizeRowsToContents();
    // The exact height of the full grid. With a heading of 25, a frame of 1 and rows of 30 and 45
    // it is 25 + 2 + 30 + 45 = 102.
    int alto = GridPlan->horizontalHeader()->sizeHint().height() + 2 * GridPlan->frameWidth();
    for (int i = 0; i < GridPlan->rowCount(); ++i)
        alto += GridPlan->rowHeight(i);
    GridPlan->setFixedHeight(alto);
}

// Brings model A up to date. Links are renewed first, then cut if the urgent row is not this
// folio's, and the refresh comes last so that it works on the final links.
void TFRM301R::FormActivate()
{
    leerEncabezado();
    enlazar();
    TFRM301* w = cuestionario();
    // 1.
    LabelFolio->setText(w ? w->Edit1->text() : QString());
    const QDate fecha = w ? w->DateEdit1->fecha() : QDate();
    LabelFecha->setText(fecha.isValid() ? QLocale().toString(fecha, QLocale::ShortFormat) : QString());
    // 2.
    kadmo::Dataset* adm = DMOdonto ? DMOdonto->Admision1 : nullptr;
    const bool cargada = adm && adm->active() && !adm->isEmpty();
    // With no admission loaded the plan is shown, and so it is for type "N"; any other type shows
    // the urgent block. Testing cargada first keeps adm from being used when it is null or has no
    // row.
    const bool normal = !cargada || adm->fieldByName(QStringLiteral("TIPOADMISION")).asString() == QLatin1String("N");
    PanelPlan->setVisible(normal);
    PanelUrgencia->setVisible(!normal);
    llenarPlan();
    // 3. The urgent block shows the urgent row of this folio only; another folio's row, or
    // none, prints blank.
    kadmo::Dataset* urg = DMOdonto ? DMOdonto->AdmisionUrgente1 : nullptr;
    // For example, with admission 120 loaded and the urgent dataset still on folio 119 this is
    // false, and the block prints empty instead of another patient's data.
    const bool urgenteDelFolio = cargada && urg && urg->active() && !urg->isEmpty()
                                 && urg->fieldByName(QStringLiteral("FOLIO")).asInteger()
                                        == adm->fieldByName(QStringLiteral("FOLIO")).asInteger();
    // Each control is unlinked before it is emptied, so the emptying is not tied to the row and
    // the refresh at the end has no row to bring back. The next activation links them again.
    if (!urgenteDelFolio) {
        for (auto* e : PanelUrgencia->findChildren<kadmo::DBEdit*>()) {
            e->enlazar(nullptr);
            e->clear();
        }
        DBFechaUrgencia->enlazar(nullptr);
        DBFechaUrgencia->setFecha(QDate());
        RadioTipoUrgencia->enlazar(nullptr);
        // -1 leaves both options unmarked.
        RadioTipoUrgencia->setItemIndex(-1);
        DBTratamiento->enlazar(nullptr);
        DBTratamiento->clear();
    }
    // Every control shows the rows as they are now.
    kadmo::refrescarControles(Panel1);
}

// 0 selects model A and any other number model B. The setting is read at each call, so a change
// takes effect without rebuilding anything.
bool TFRM301R::modeloA()
{
    return liveSettings().number(QStringLiteral("Admisiones"), QStringLiteral("consentimiento")) == 0;
}

// An exact, case-sensitive match: "MA" and "CA" pass, while "ma" or an empty level does not.
bool TFRM301R::puedeImprimir(const QString& acceso)
{
    return acceso == QLatin1String("MA") || acceso == QLatin1String("CA");
}

void TFRM301R::Previsualizar()
{
    // Returns without a message when the level does not allow printing, and before any data is
    // touched.
    if (!puedeImprimir(TFRM301::acceso()))
        return;
    // Model A depends on this call for its contents; model B fills its own labels in the header
    // hook while it prints.
    FormActivate();
    if (modeloA())
        ComponentPrinter1Link1.preview();
    else
        QRCompositeReport1.preview();
}

// Chooses by the same setting as Previsualizar, so the printer options go to the model that will
// be previewed, and passes on that model's result.
bool TFRM301R::ConfigurarImpresora()
{
    return modeloA() ? ComponentPrinter1Link1.printerSetup(this) : QRCompositeReport1.printerSetup(this);
}
