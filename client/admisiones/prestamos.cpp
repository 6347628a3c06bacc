/*
 * Builds the SQL that finds file loans and files for two database engines, and lays out three
 * printed reports: the loans of a centre, the loans of a student and the clinical-history form.
 * The two lists share one routine that places column titles and detail fields; prepare hooks then
 * rewrite the header labels from texts read when the hook runs. The form is a single tall band,
 * filled from top to bottom by a running vertical position. Text that may be long is measured
 * first: the student's name makes its band taller, while a value on the form is printed smaller.
 */
#include "client/admisiones/prestamos.h"

#include "client/data/expedientetecleado.h"

#include "platform/report/report.h"
#include "platform/report/reportdocument.h"
#include "platform/report/reportheader.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace prestamos {

using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;

std::optional<QString> normalizarExpediente(const QString& tecleado)
{
    return expedientetecleado::normalizar(tecleado);
}

// The pieces join in a fixed order: number or matrícula, then scope, then status, then the order.
// For Firebird, Matricula with Centro gives "matricula = :mat and centro starting with cast(:cent
// as varchar(2)) and status starting with ...". The caller must bind just the parameters that its
// combination names.
QString sqlPrestamos(Motor motor, Busqueda busqueda, Alcance alcance)
{
    // A prefix is compared as the text typed, not blank-padded to the column's width.
    auto compara = [motor](const char* columna, const char* parametro, int ancho) {
        // Informix gets plain equality, so there a number typed without its year does not act as a
        // prefix.
        if (motor == Motor::Informix)
            return QLatin1String(columna) + QStringLiteral(" = :") + QLatin1String(parametro);
        // The cast gives the parameter a varchar type of the stated width, so no padding blanks
        // join the prefix. "00012/" therefore matches "00012/24", and an empty text would match
        // every non-null value.
        return QLatin1String(columna) + QStringLiteral(" starting with cast(:") + QLatin1String(parametro)
               + QStringLiteral(" as varchar(%1))").arg(ancho);
    };
    QString sql = QStringLiteral("select * from prestamo_exp where ");
    if (busqueda == Busqueda::Expediente)
        sql += compara("expediente", "exp", 8);
    else
        sql += QStringLiteral("matricula = :mat");
    // Institucion falls through both branches and adds no condition, so neither :cd nor :cent
    // exists in that statement.
    if (alcance == Alcance::Campus)
        sql += QStringLiteral(" and ") + compara("campus", "cd", 3);
    else if (alcance == Alcance::Centro)
        sql += QStringLiteral(" and ") + compara("centro", "cent", 2);
    sql += QStringLiteral(" and ") + compara("status", "status", 2) + QStringLiteral(" order by consec");
    return sql;
}

QString sqlExpediente(Motor motor)
{
    // The joins are inner ones: a file without its general data, its admission or its care centre
    // gives no row. The trailing blank in each piece keeps the words apart once they are joined.
    const QString base = QStringLiteral(
        "select e.expediente, e.folio, e.prestacion, e.centro, e.num_empl, e.empleado, e.dependencia, e.status, "
        "d.paterno, d.materno, d.paciente, d.edad, d.tipopaciente, d.fecha_nac, a.canalizadoa, a.nombre, c.descr "
        "from expedientes e join datosgenerales d on d.folio=e.folio join admision a on a.folio=e.folio "
        "join ctroatencion c on c.centro=e.centro ");
    // Only the file number differs between the engines; the campus is compared with equality on
    // both. With "00012/" Firebird returns both "00012/23" and "00012/24", and the descending
    // order puts "00012/24" first.
    return base
           + (motor == Motor::Firebird ? QStringLiteral(
                  "where e.expediente starting with cast(:expediente as varchar(10)) and e.campus = :cd ")
                                       : QStringLiteral("where e.expediente = :expediente and e.campus = :cd "))
           + QStringLiteral("order by e.expediente desc");
}

QString nombreCompleto(const QString& paterno, const QString& materno, const QString& nombres)
{
    // The two separating blanks are added even when a part is empty, so a missing materno leaves
    // two blanks in a row.
    return paterno.trimmed() + QLatin1Char(' ') + materno.trimmed() + QLatin1Char(' ') + nombres.trimmed();
}

namespace {

// Text is measured as the layout measures it.
const QPaintDevice* medida() { return kadmo::reportMeasureDevice(); }

// Lines the text takes at that width, broken as the layout breaks them.
int renglones(const QString& texto, const QFont& font, double ancho)
{
    // Callers must pass the font and width that the label will really have, or the count will not
    // match what is printed.
    return int(kadmo::reportWrapLines(texto, font, ancho).size());
}

// QString::toUpper would also raise accented letters and ñ; this leaves them for the callers,
// which each raise one more letter.
QString mayusculasAscii(const QString& texto)
{
    QString r = texto;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

} // namespace

QString mayusculasCliente(const QString& texto)
{
    // "Administración" becomes "ADMINISTRACIÓN", while "Clínica" becomes "CLíNICA", since í is not
    // replaced here.
    return mayusculasAscii(texto).replace(QStringLiteral("ó"), QStringLiteral("Ó"));
}

QString mayusculasFacultad(const QString& texto)
{
    // "Odontología" becomes "ODONTOLOGÍA", while an ó stays small.
    return mayusculasAscii(texto).replace(QStringLiteral("í"), QStringLiteral("Í"));
}

QString espaciado(const QString& texto)
{
    // The result is exactly twice as long as the text, so one reservation is enough. It ends in a
    // blank, and a blank in the text becomes two.
    QString r;
    r.reserve(texto.size() * 2);
    for (const QChar c : texto) {
        r += c;
        r += QLatin1Char(' ');
    }
    return r;
}

QString direccionCentro(const QString& domicilio, const QString& colonia, const QVariant& cp, const QString& telefono)
{
    // A null number in a QVariant can convert to "0", so null is turned into an empty text first.
    // The fixed words stay, and the address then reads "... CP , Tel....".
    const QString codigo = cp.isNull() ? QString() : cp.toString();
    return domicilio.trimmed() + QStringLiteral(", ") + colonia.trimmed() + QStringLiteral(" CP ") + codigo
           + QStringLiteral(", Tel.") + telefono.trimmed();
}

// ------------------------------------------------------------------ the lists

namespace {

// One column of a list. The title is read as UTF-8 because it may carry accents; the field name is
// read as Latin-1 and serves as both the label's name and the data field. Left edge and width
// apply to title and value alike, which keeps them aligned.
struct Columna {
    const char* titulo;
    const char* campo;
    double izquierda;
    double ancho;
};

// Adds the title band and the detail band, so it must be called once per report. The caller
// chooses the title band's height and may use the space above the titles for labels of its own.
void columnas(Report& report, double altoEncabezado, const QList<Columna>& lista)
{
    ReportBand* titulos = report.addBand(ReportBandType::ColumnHeader, altoEncabezado);
    ReportBand* detalle = report.addBand(ReportBandType::Detail, 16);
    // Titles hang from the bottom of the band, so extra height opens up above them. A height of 22
    // puts them at 4 and the rule at 19; a height of 44 puts them at 26 and the rule at 41.
    const double base = altoEncabezado - 18;
    for (const Columna& c : lista) {
        // The prefix keeps the title's name apart from that of the field below it.
        ReportLabel* t = titulos->addLabel(QStringLiteral("T_") + QLatin1String(c.campo), QString::fromUtf8(c.titulo),
                                           QRectF(c.izquierda, base, c.ancho, 16));
        t->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
        ReportLabel* f
            = detalle->addField(QLatin1String(c.campo), QLatin1String(c.campo), QRectF(c.izquierda, 0, c.ancho, 16));
        f->setFont(QFont(QStringLiteral("Arial"), 8));
    }
    titulos->addShape(QStringLiteral("LineaTitulos"), kadmo::ReportShape::Shape::HorizontalLine,
                      QRectF(0, altoEncabezado - 3, 740, 2));
}

} // namespace

void informeCentro(Report& report, const QString& clinica)
{
    report.setTitle(QStringLiteral("Expedientes Prestados"));
    report.setPageSize(QPageSize(QPageSize::Letter));
    report.setOrientation(QPageLayout::Portrait);
    const kadmo::StandardHeader h = kadmo::addStandardHeader(report, kTituloCentro);
    // The hook captures this text by value, so it does not depend on the caller's string when it
    // runs later.
    const QString clinicaDe = clinica;
    kadmo::ReportLabel* facultad = h.facultyName;
    // The faculty's line names the clinic too.
    report.addPrepareHook([facultad, clinicaDe](Report&) {
        facultad->setText(kadmo::reportHeaderTexts().facultyName + QLatin1Char(' ') + clinicaDe);
    });
    // Each column starts 4 units after the last one ends, and the final one ends at 536 + 204 =
    // 740, the length of the rule under the titles.
    columnas(report, 22,
             {{"Expediente", "EXPEDIENTE", 0, 80},
              {"Paciente", "NOMBRE", 84, 240},
              {"Fecha de Prestamo", "FECHA_PRESTAMO", 328, 120},
              {"Matricula", "MATRICULA", 452, 80},
              {"Alumno", "ALUMNO", 536, 204}});
}

void informeAlumno(Report& report, const QVariant& matricula, const QString& alumno)
{
    report.setTitle(QStringLiteral("H.C. Alumno"));
    report.setPageSize(QPageSize(QPageSize::Letter));
    report.setOrientation(QPageLayout::Portrait);
    kadmo::StandardHeaderOptions opciones;
    const kadmo::StandardHeader h = kadmo::addStandardHeader(report, kTituloAlumno, opciones);
    kadmo::ReportLabel* cliente = h.clientName;
    kadmo::ReportLabel* facultad = h.facultyName;
    kadmo::ReportLabel* producto = h.product;
    // The labels are rewritten in the hook, from texts read at that moment, so the capitals apply
    // to the names current when the report is prepared.
    report.addPrepareHook([cliente, facultad, producto](Report&) {
        const kadmo::ReportHeaderTexts t = kadmo::reportHeaderTexts();
        cliente->setText(mayusculasCliente(t.clientName));
        facultad->setText(mayusculasFacultad(t.facultyName));
        producto->setText(kPieFijo);
    });
    // The student's whole name, on as many lines as it takes above the column titles.
    const QFont letra(QStringLiteral("Arial"), 9);
    // The font and the width of 572 must stay equal to those of the "Alumno" label below, or the
    // space reserved will not fit the lines printed.
    const double alto = renglones(alumno, letra, 572) * QFontMetricsF(letra, medida()).lineSpacing();
    // The first 16 units are already part of the band's 44. If two lines measure 28.4, the sum is
    // 29 - 16 = 13: the band becomes 57 high, the name 29, and the titles move from 26 to 39. A
    // single line that fits in 16 adds nothing.
    const double extra = std::max(0.0, std::ceil(alto) - 16);
    columnas(report, 44 + extra,
             {{"Expediente", "EXPEDIENTE", 0, 80},
              {"Paciente", "NOMBRE", 84, 270},
              {"Fecha de Prestamo", "FECHA_PRESTAMO", 360, 120},
              {"Fecha Devolución", "FECHA_DEVOLUCION", 490, 120},
              {"Estatus", "STATUS", 620, 60}});
    // This is the band that columnas has just added, so these labels must come after that call.
    ReportBand* titulos = report.band(ReportBandType::ColumnHeader);
    ReportLabel* m
        = titulos->addLabel(QStringLiteral("MatriculaTitulo"), QStringLiteral("Matricula"), QRectF(0, 2, 70, 16));
    m->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    ReportLabel* mv = titulos->addLabel(QStringLiteral("Matricula"), matricula.toString(), QRectF(74, 2, 90, 16));
    mv->setFont(QFont(QStringLiteral("Arial"), 9));
    ReportLabel* a = titulos->addLabel(QStringLiteral("Alumno"), alumno, QRectF(168, 2, 572, 16 + extra));
    a->setFont(letra);
    a->setWordWrap(true);
}

// ------------------------------------------------------------------ the form

namespace {

// A printed form has no room to grow: a value too long for its place is printed smaller,
// on one line while it reads at `minimoLinea` points, then on the lines the place holds,
// down to five points. Only what does not fit even so is cut.
void ajustar(ReportLabel* l, double puntos, double minimoLinea)
{
    // Text, width and height are read from the label, so they must be set before this is called;
    // the font's family and weight are kept and only its size changes.
    const QString texto = l->text();
    QFont f = l->font();
    // With 9 and 7 this tries 9, 8.5, 8, 7.5 and 7 points. Halves are exact in floating point, so
    // the lower limit itself is tried too.
    for (double p = puntos; p >= minimoLinea; p -= 0.5) {
        f.setPointSizeF(p);
        if (renglones(texto, f, l->width()) == 1) {
            l->setFont(f);
            return;
        }
    }
    l->setWordWrap(true);
    // The smaller of the two sizes is the start, so wrapping never prints larger than the size
    // asked for. With 9 and 7 it tries 7 down to 5, and the first size whose lines fit the label's
    // height wins.
    for (double p = std::min(puntos, minimoLinea); p >= 5; p -= 0.5) {
        f.setPointSizeF(p);
        // The font is set before the test so that the label is left at five points when no size
        // fits.
        l->setFont(f);
        if (renglones(texto, f, l->width()) * QFontMetricsF(f, medida()).lineSpacing() <= l->height())
            return;
    }
}

// A frame for hand writing with its caption at the top and, when given, the value the
// system fills in below it.
class Formulario {
public:
    // The band is borrowed: it belongs to the report and must outlive this object.
    explicit Formulario(ReportBand* banda) : m_banda(banda) {}

    // An empty name means a frame to be filled in by hand: no value label is added and `valor` is
    // ignored. The lines in `renglones` are printed in either case.
    void caja(const QString& nombre, const QRectF& r, const QString& titulo, const QString& valor = QString(),
              const QStringList& renglones = {})
    {
        // The frame and its caption share one number, so the first call makes "Caja1" and
        // "Titulo1".
        m_banda->addShape(QStringLiteral("Caja") + QString::number(++m_n), kadmo::ReportShape::Shape::Rectangle, r);
        ReportLabel* t = m_banda->addLabel(QStringLiteral("Titulo") + QString::number(m_n), titulo,
                                           QRectF(r.left() + 3, r.top() + 2, r.width() - 6, 11));
        t->setFont(QFont(QStringLiteral("Arial"), 6, QFont::Bold));
        // The caption takes from 2 to 13 units below the top, so what follows starts at 14.
        double y = r.top() + 14;
        if (!nombre.isEmpty()) {
            // The value has the rest of the frame.
            const double alto = std::max(15.0, r.bottom() - 1 - y);
            ReportLabel* v = m_banda->addLabel(nombre, valor, QRectF(r.left() + 6, y, r.width() - 12, alto));
            v->setFont(QFont(QStringLiteral("Arial"), 9));
            ajustar(v, 9, 7);
            y += 15;
        }
        // Here `renglones` is the parameter, which hides the line-counting function of that name.
        // Nothing stops the lines at the frame's edge, so the caller must give enough height:
        // three lines end at 14 + 2 * 13 + 12 = 52.
        for (const QString& renglon : renglones) {
            ReportLabel* l = m_banda->addLabel(QStringLiteral("Renglon") + QString::number(++m_r), renglon,
                                               QRectF(r.left() + 6, y, r.width() - 12, 12));
            l->setFont(QFont(QStringLiteral("Arial"), 7));
            y += 13;
        }
    }

private:
    ReportBand* m_banda;
    // Counters that run for the whole form, so generated names do not repeat between frames.
    int m_n = 0;
    int m_r = 0;
};

// Keeps a null number from being printed as "0"; the place stays blank instead.
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

} // namespace

void formaHistoriaClinica(Report& report, const FormaHistoria& d)
{
    report.setTitle(QStringLiteral("Historia Clínica"));
    report.setPageSize(QPageSize(QPageSize::Letter));
    report.setOrientation(QPageLayout::Portrait);
    report.setMargins(QMarginsF(10, 10, 10, 8));
    // Read after the paper, orientation and margins are set, because the frames at the right edge
    // take their width from it.
    const double ancho = report.contentRect().width();

    ReportBand* pie = report.addBand(ReportBandType::PageFooter, 18);
    ReportLabel* producto = pie->addLabel(QStringLiteral("KADMO"), kPieFijo, QRectF(0, 3, 200, 12));
    producto->setFont(QFont(QStringLiteral("Arial"), 7));

    // This height is provisional; the last line of the function replaces it with the height really
    // used.
    ReportBand* b = report.addBand(ReportBandType::Detail, 930);
    b->addImage(QStringLiteral("Logo"), QRectF(0, 0, 80, 60), d.logo1);
    b->addImage(QStringLiteral("Logo2"), QRectF(ancho - 80, 0, 80, 60), d.logo2);
    // Leaves 90 units on each side: 80 for the logo and 10 of air. Only the left edge and the
    // width are used; each line brings its own top and height.
    const QRectF centro(90, 0, ancho - 180, 18);
    const kadmo::ReportHeaderTexts t = kadmo::reportHeaderTexts();
    auto centrada
        = [&](const QString& nombre, const QString& txt, double top, double alto, double puntos, bool negrita) {
              ReportLabel* l = b->addLabel(nombre, txt, QRectF(centro.left(), top, centro.width(), alto));
              l->setFont(QFont(QStringLiteral("Arial"), int(puntos), negrita ? QFont::Bold : QFont::Normal));
              l->setAlignment(Qt::AlignHCenter);
              // The size may drop to 6 points on one line before the text wraps. The address
              // starts at 7, so it tries 7, 6.5 and 6, and then wraps from 6 down to 5.
              ajustar(l, puntos, std::min(puntos, 6.0));
              return l;
          };
    centrada(QStringLiteral("Cliente"), mayusculasCliente(t.clientName), 0, 18, 12, true);
    // The blanks go in last, after the capitals, and the doubled text is what gets measured and
    // shrunk.
    centrada(QStringLiteral("Facultad"), espaciado(mayusculasFacultad(t.facultyName)), 20, 16, 9, true);
    // The address may take two small lines, down to the title.
    centrada(QStringLiteral("Direccion"), d.direccionCentro, 37, 21, 7, false);
    centrada(QStringLiteral("Titulo"), kTituloForma, 58, 20, 13, true);

    ReportLabel* codigo = b->addLabel(QStringLiteral("Forma"), kCodigoForma, QRectF(ancho - 200, 64, 200, 12));
    codigo->setFont(QFont(QStringLiteral("Arial"), 7));
    codigo->setAlignment(Qt::AlignRight);
    // Code 39 can encode digits and "/", so a file number needs no translation. The same trimmed
    // text is printed below the bars for reading by eye.
    kadmo::ReportBarcode39* barras
        = b->addBarcode39(QStringLiteral("Codigo"), QRectF(0, 70, 200, 28), d.expediente.trimmed());
    // Wide bars are three times the narrow ones. With one-width gaps, eight characters plus start
    // and stop take 10 * 16 - 1 = 159 narrow widths.
    barras->setNarrowWidth(1);
    barras->setRatio(3);
    ReportLabel* numero = b->addLabel(QStringLiteral("CodigoTexto"), d.expediente.trimmed(), QRectF(0, 99, 200, 12));
    numero->setFont(QFont(QStringLiteral("Arial"), 8));

    Formulario f(b);
    const double w = ancho;
    // Top of the current row. After each row it grows by the frame's height plus 4, so a change to
    // a frame's height must be made in the step after it too.
    double y = 118;
    f.caja(QStringLiteral("Matricula"), QRectF(0, y, 130, 36), QStringLiteral("MATRICULA"), texto(d.matricula));
    f.caja({}, QRectF(130, y, 170, 36), QStringLiteral("NIVEL MÁXIMO DE ESTUDIOS"));
    f.caja({}, QRectF(300, y, 170, 36), QStringLiteral("IDENTIFICACIÓN DEL PACIENTE"));
    // The last frame of a row takes what is left of the width, so the rows end together at the
    // right edge.
    f.caja({}, QRectF(470, y, w - 470, 36), QStringLiteral("DCO. PROPIEDAD DE LA QUELMAR ANEXA RECIBO DE PAGO"));
    y += 40;
    f.caja(QStringLiteral("Paciente"), QRectF(0, y, 540, 36),
           QStringLiteral("APELLIDO PATERNO          APELLIDO MATERNO          NOMBRE(S)"), d.paciente.trimmed());
    f.caja(QStringLiteral("Expediente"), QRectF(540, y, w - 540, 36), QStringLiteral("NÚMERO DE EXPEDIENTE "),
           d.expediente.trimmed());
    y += 40;
    f.caja(QStringLiteral("Domicilio"), QRectF(0, y, 400, 36),
           QStringLiteral("DOMICILIO          CALLE                              NÚMERO"), d.domicilio.trimmed());
    f.caja(QStringLiteral("Colonia"), QRectF(400, y, w - 400, 36), QStringLiteral("COLONIA"), d.colonia.trimmed());
    y += 40;
    f.caja(QStringLiteral("Ciudad"), QRectF(0, y, 250, 36), QStringLiteral("CIUDAD"), d.ciudad.trimmed());
    f.caja(QStringLiteral("CP"), QRectF(250, y, 150, 36), QStringLiteral("CÓDIGO POSTAL"), texto(d.codigoPostal));
    // An invalid date leaves the place blank.
    f.caja(QStringLiteral("Fecha"), QRectF(400, y, 140, 36), QStringLiteral("FECHA"),
           d.fechaPrestamo.isValid() ? d.fechaPrestamo.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    f.caja({}, QRectF(540, y, w - 540, 36), QStringLiteral("USO EXCLUSIVO DE LA ADMINISTRACIÓN"));
    y += 40;
    f.caja({}, QRectF(0, y, 340, 36), QStringLiteral("EN CASO  DE URGENCIA LLAMAR          NOMBRE"));
    f.caja({}, QRectF(340, y, 150, 36), QStringLiteral("PARENTESCO"));
    f.caja({}, QRectF(490, y, w - 490, 36), QStringLiteral("TELÉFONO (S)"));
    y += 40;
    f.caja(QStringLiteral("Edad"), QRectF(0, y, 150, 36), QStringLiteral("EDAD          AÑOS / MESES"), texto(d.edad));
    f.caja({}, QRectF(150, y, 150, 36), QStringLiteral("SEXO: M (  ) F (  )"));
    f.caja({}, QRectF(300, y, 200, 36), QStringLiteral("ESTADO CIVIL"));
    f.caja({}, QRectF(500, y, w - 500, 36), QStringLiteral("OCUPACIÓN"));
    y += 40;
    f.caja({}, QRectF(0, y, w, 46), QStringLiteral("MOTIVO DE LA CONSULTA:"));
    y += 50;
    f.caja(QStringLiteral("Alumno"), QRectF(0, y, w, 36), QStringLiteral("ALUMNO"), d.alumno.trimmed());
    y += 40;
    f.caja({}, QRectF(0, y, w, 56), QStringLiteral("ANTECEDENTES PERSONALES PATOLÓGICOS"));
    y += 60;
    f.caja({}, QRectF(0, y, w, 46), QStringLiteral("ANTECEDENTES HEREDO-FAMILIARES"));
    y += 50;
    f.caja({}, QRectF(0, y, w, 46), QStringLiteral("ANTECEDENTES NO PATOLÓGICOS"));
    y += 50;
    // The empty braces stand for the name and the value, so only the caption and the three lines
    // are printed; the lines end at 52 of the 56 units.
    f.caja({}, QRectF(0, y, w, 56), QStringLiteral("CONSUMO DE SUSTANCIAS"), {},
           {QStringLiteral("TABACO:     CANTIDAD ____________   FRECUENCIA ____________   AÑOS ______"),
            QStringLiteral("ALCOHOL:    CANTIDAD ____________   FRECUENCIA ____________   AÑOS ______"),
            QStringLiteral("DROGAS:     CANTIDAD ____________   FRECUENCIA ____________   AÑOS ______")});
    y += 60;
    f.caja({}, QRectF(0, y, w, 44), QStringLiteral("SIGNOS VITALES AL INGRESO"), {},
           {QStringLiteral("TEMPERATURA ______   GLUCOSA ______   TALLA ______   PESO ______   ÍNDICE DE MASA "
                           "CORPORAL ______"),
            QStringLiteral("TENSIÓN ARTERIAL ______   FRECUENCIA CARDIACA ______   FRECUENCIA RESPIRATORIA ______   "
                           "ESTADO DE NUTRICIÓN ____________")});
    y += 48;
    f.caja({}, QRectF(0, y, w / 2, 36), QStringLiteral("ALERGIAS"));
    f.caja({}, QRectF(w / 2, y, w / 2, 36), QStringLiteral("ANTICONCEPTIVOS"));
    y += 40;
    // Six lines end at 14 + 5 * 13 + 12 = 91, inside the 100 units of the frame.
    f.caja({}, QRectF(0, y, w, 100), QStringLiteral("PADECIMIENTO ACTUAL"), {},
           {QStringLiteral("DIAGNÓSTICOS:"), QStringLiteral("ESTUDIOS:"), QStringLiteral("TRATAMIENTOS:"),
            QStringLiteral("COMPLICACIONES:"), QStringLiteral("MÉDICO TRATANTE:"),
            QStringLiteral("OTROS MEDICAMENTOS:")});
    y += 104;
    // The steps above add up to 860, which is 4 units below the last frame.
    b->setHeight(y);
}

} // namespace prestamos
