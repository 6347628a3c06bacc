/*
 * Runs a modal picker over the enrolment rows of a student-registry dataset and hands the chosen
 * student's full name to a destination window. The caller sets the destination and then calls
 * exec(), which refuses to open without one; done() forgets it again. Showing the dialog binds the
 * grid on first need and sets the assign button from the current row. The button and a double
 * click meet in asignar(), which checks the row's validity and then its faculty before passing on
 * the name and closing.
 */
#include "client/caja/tfrmalumnos.h"

#include "client/caja/destinos.h"
#include "client/data/tdmescolares.h"
#include "platform/data/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFRMAlumnos* FRMAlumnos = nullptr;

using kadmo::Messages;

namespace caja {

bool FacultadAceptada(int unidadClave) { return unidadClave == 220 || unidadClave == 240 || unidadClave == 334; }

QString AvisoFacultad(const QString& unidadDesc)
{
    return QStringLiteral("El Alumno pertenece a la Facultad: ") + unidadDesc.trimmed()
           + QStringLiteral(". Verifique la información con Servicios Escolares.");
}

QString NombreAlumno(const QString& paterno, const QString& materno, const QString& nombres)
{
    // The two separators are put in whatever the parts hold: "PEREZ ", "LOPEZ" and " ANA" give
    // "PEREZ LOPEZ ANA", while an empty maternal surname leaves two blanks between the others.
    return paterno.trimmed() + QLatin1Char(' ') + materno.trimmed() + QLatin1Char(' ') + nombres.trimmed();
}

} // namespace caja

const QString TFRMAlumnos::SinDestino
    = QStringLiteral("No hay una ventana que reciba al alumno seleccionado; no se asignó ningún alumno.");
const QString TFRMAlumnos::NoVigente
    = QStringLiteral("El registro seleccionado no está vigente (ACTIVO); seleccione un registro vigente.");

TFRMAlumnos::TFRMAlumnos(kadmo::Dataset* padron, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_padron(padron)
{
    setObjectName(QStringLiteral("FRMAlumnos"));
    setWindowTitle(QStringLiteral("KADMO"));

    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Datos Alumno"), this);
    titulo->setObjectName(QStringLiteral("LabelTitulo"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    titulo->setFont(f);
    raiz->addWidget(titulo);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    raiz->addWidget(Label1);

    auto* grupo = new QGroupBox(QStringLiteral("Encontrados"), this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    auto* lg = new QVBoxLayout(grupo);
    DBGrid1 = new kadmo::DBGrid(grupo);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("Seleccione con Doble Click"));
    lg->addWidget(DBGrid1);
    raiz->addWidget(grupo);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("Asignar Matricula"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    raiz->addLayout(botones);

    connect(BitBtn1, &QPushButton::clicked, this, &TFRMAlumnos::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMAlumnos::BitBtn2Click);
    connect(DBGrid1, &QAbstractItemView::clicked, this, &TFRMAlumnos::DBGrid1CellClick);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TFRMAlumnos::DBGrid1DblClick);

    resize(520, 300);
    // Binds at once when the dataset already exists; otherwise FormActivate() tries again at each
    // showing.
    enlazar();
}

kadmo::Dataset* TFRMAlumnos::padron() const
{
    if (m_padron)
        return m_padron;
    // The data module may not exist yet when the dialog is built, so the fallback is looked up at
    // each call until enlazar() stores it.
    return DMEscolares ? DMEscolares->MatriculaPadron : nullptr;
}

void TFRMAlumnos::enlazar()
{
    // The model doubles as the "already bound" mark: once it is made, the grid stays on that
    // dataset for the dialog's life.
    if (m_modelo)
        return;
    if (!m_padron)
        m_padron = padron();
    if (!m_padron)
        return;
    m_modelo = new kadmo::DatasetModel(m_padron, this);
    m_modelo->setReadOnly(true);
    m_modelo->setColumns(
        {kadmo::DatasetModel::Column::of(QStringLiteral("UNIDAD_CLAVE"), QStringLiteral("Facultad"), 70),
         kadmo::DatasetModel::Column::of(QStringLiteral("UNIDAD_DESC"), QStringLiteral("Descripción"), 280),
         kadmo::DatasetModel::Column::of(QStringLiteral("VIGENCIA_DESC"), QStringLiteral("Vigencia"), 100)});
    DBGrid1->setDatasetModel(m_modelo);
}

void TFRMAlumnos::setEncabezado(const QString& texto) { Label1->setText(texto); }

int TFRMAlumnos::exec()
{
    // Checked before the modal loop starts, so the user never picks a student that nobody would
    // receive.
    if (!m_destino) {
        Messages::warning(SinDestino);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void TFRMAlumnos::done(int r)
{
    QDialog::done(r);
    // Cleared last: asignar() has already used the pointer by the time accept() leads here, and a
    // later exec() without a new setDestino() is refused instead of calling a window that may be
    // gone.
    m_destino = nullptr;
}

void TFRMAlumnos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

bool TFRMAlumnos::filaActiva() const
{
    kadmo::Dataset* ds = padron();
    if (!ds || !ds->active() || ds->isEmpty())
        return false;
    // Blanks around the value are trimmed, but the comparison is exact and case-sensitive: "ACTIVO
    // " passes, "Activo" does not.
    return ds->fieldByName(QStringLiteral("VIGENCIA_DESC")).asString().trimmed() == QLatin1String("ACTIVO");
}

void TFRMAlumnos::FormActivate()
{
    enlazar();
    BitBtn1->setEnabled(filaActiva());
}

// The click may have moved the current row, so the button is judged again for the new one.
void TFRMAlumnos::DBGrid1CellClick() { BitBtn1->setEnabled(filaActiva()); }

void TFRMAlumnos::BitBtn1Click() { asignar(); }

void TFRMAlumnos::DBGrid1DblClick() { asignar(); }

// A row that is not current is refused on both ways in (the button is disabled on
// it; a double click must not get round that).
void TFRMAlumnos::asignar()
{
    if (!m_destino) {
        Messages::warning(SinDestino);
        return;
    }
    kadmo::Dataset* ds = padron();
    // With no list or no rows there is nothing to refuse or assign, so it ends without a message
    // and the dialog stays open.
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    if (!filaActiva()) {
        BitBtn1->setEnabled(false);
        Messages::warning(NoVigente);
        return;
    }
    // A current row can still belong to another faculty: 240 goes on to the assignment, 250 gets
    // the notice and leaves the dialog open for another choice.
    if (!caja::FacultadAceptada(ds->fieldByName(QStringLiteral("UNIDAD_CLAVE")).asInteger())) {
        Messages::warning(caja::AvisoFacultad(ds->fieldByName(QStringLiteral("UNIDAD_DESC")).asString()));
        return;
    }
    const QString nombre = caja::NombreAlumno(ds->fieldByName(QStringLiteral("NOMBRE_PATERNO")).asString(),
                                              ds->fieldByName(QStringLiteral("NOMBRE_MATERNO")).asString(),
                                              ds->fieldByName(QStringLiteral("NOMBRE_NOM")).asString());
    // The name is delivered before accept(), because closing runs done(), which drops the
    // destination.
    m_destino->asignarAlumno(nombre);
    accept();
}

void TFRMAlumnos::BitBtn2Click() { reject(); }
