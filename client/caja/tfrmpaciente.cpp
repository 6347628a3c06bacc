/*
 * Asks for the type of patient and, for every type but 1, for an employee number that must belong
 * to a current employee. FormShow() resets the dialog at each showing, closing the combo decides
 * whether the employee row is needed, and Enter in Edit3 looks the employee up. "Continuar" is the
 * only place that sets Ban. The answer is then read through prestacion(), numEmpleado(),
 * empleado() and dependencia(), which take it from the dataset's current row, the boxes and
 * m_dependencia, so it holds until the next showing.
 */
#include "client/caja/tfrmpaciente.h"

#include "client/caja/tfrm401_1.h"
#include "client/data/dmsupport.h"
#include "client/data/tdmingresoscaja.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

using kadmo::Messages;

TFRMPaciente* FRMPaciente = nullptr;

namespace {

QString campo(kadmo::Dataset* d, const char* nombre) { return d->fieldByName(QLatin1String(nombre)).asString(); }

} // namespace

TFRMPaciente::TFRMPaciente(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRMPaciente"));
    setWindowTitle(QStringLiteral("KADMO"));
    setModal(true);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 6);
    col->setSpacing(4);
    auto* cabecera = new QLabel(QStringLiteral("Datos de Paciente"), this);
    QFont f = cabecera->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    cabecera->setFont(f);
    col->addWidget(cabecera);
    col->addWidget(new QLabel(QStringLiteral("Seleccione Tipo de Paciente."), this));

    auto* grupo = new QGroupBox(QStringLiteral("Tipo de Paciente"), this);
    auto* g = new QVBoxLayout(grupo);
    g->setContentsMargins(6, 4, 6, 4);
    auto* filaClase = new QHBoxLayout;
    filaClase->addWidget(new QLabel(QStringLiteral("Paciente"), grupo));
    LkComboBox1 = new LkComboBox(grupo);
    LkComboBox1->setObjectName(QStringLiteral("LkComboBox1"));
    LkComboBox1->setMinimumWidth(300);
    filaClase->addWidget(LkComboBox1, 1);
    g->addLayout(filaClase);

    PanelEmpleado = new QWidget(grupo);
    auto* filaEmpleado = new QHBoxLayout(PanelEmpleado);
    filaEmpleado->setContentsMargins(0, 0, 0, 0);
    filaEmpleado->addWidget(new QLabel(QStringLiteral("No.Empleado"), PanelEmpleado));
    Edit3 = new QLineEdit(PanelEmpleado);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // Keeps letters and negative numbers out and caps the value at the largest int, so that
    // toInt() can take what was accepted.
    Edit3->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), Edit3));
    Edit3->setMaximumWidth(90);
    filaEmpleado->addWidget(Edit3);
    filaEmpleado->addWidget(new QLabel(QStringLiteral("Nombre"), PanelEmpleado));
    Edit4 = new QLineEdit(PanelEmpleado);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setReadOnly(true);
    filaEmpleado->addWidget(Edit4, 1);
    g->addWidget(PanelEmpleado);

    auto* filaDependencia = new QHBoxLayout;
    Label6 = new QLabel(QStringLiteral("Dependencia"), grupo);
    Label7 = new QLabel(grupo);
    Label7->setObjectName(QStringLiteral("Label7"));
    filaDependencia->addWidget(Label6);
    filaDependencia->addWidget(Label7, 1);
    g->addLayout(filaDependencia);
    col->addWidget(grupo);
    col->addStretch(1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("<< Regresar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // In a QDialog an auto-default button answers Enter. Both buttons give that up, because Enter
    // in Edit3 has to mean the employee lookup.
    BitBtn2->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("Continuar >>"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    botones->addWidget(BitBtn2);
    botones->addWidget(BitBtn1);
    col->addLayout(botones);

    connect(LkComboBox1, &LkComboBox::closeUp, this, [this] { LkComboBox1CloseUp(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Edit3->installEventFilter(this);
    setFixedWidth(520);
}

// The height is fixed, not a minimum, so the dialog grows and shrinks between AltoSinEmpleado and
// AltoConEmpleado as the employee row comes and goes.
void TFRMPaciente::altoCliente(int alto) { setFixedHeight(alto); }

// Only hides; the callers clear the boxes and m_dependencia themselves.
void TFRMPaciente::ocultarEmpleado()
{
    PanelEmpleado->hide();
    Label6->hide();
    Label7->hide();
}

void TFRMPaciente::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show coming from the window system, such as restoring the window, must not wipe what the
    // user has already entered.
    if (!event->spontaneous())
        FormShow();
}

kadmo::Dataset* TFRMPaciente::clases()
{
    // Made at first need and then kept in m_clases, with this dialog passed as owner. It is null
    // while DMIngresosCaja does not exist, and a later call tries again.
    if (!m_clases && DMIngresosCaja)
        m_clases = dm::propio(*DMIngresosCaja->PrestacionSB, this, QStringLiteral("ClasesPaciente"));
    return m_clases;
}

kadmo::StoredProc* TFRMPaciente::empleados()
{
    if (!m_empleados && DMIngresosCaja)
        m_empleados = dm::propio(*DMIngresosCaja->consulta_empleado_p, this, QStringLiteral("EmpleadoPaciente"));
    return m_empleados;
}

void TFRMPaciente::FormShow()
{
    // Cleared first, so that leaving by "Regresar" or Esc cannot keep the true of an earlier
    // showing.
    Ban = false;
    if (DMIngresosCaja) {
        try {
            kadmo::Dataset* p = clases();
            // Closed and opened again at each showing, so the list carries the types as they are
            // now.
            p->close();
            p->open();
            // The combo is bound to its dataset once; later showings only reread the same dataset.
            if (!LkComboBox1->datasetModel())
                LkComboBox1->setListSource(
                    p, QStringLiteral("PRESTACION"), QStringLiteral("DESCRIPCION"),
                    {kadmo::DatasetModel::Column::of(QStringLiteral("PRESTACION"), QStringLiteral("Clave"), 50),
                     kadmo::DatasetModel::Column::of(QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción"),
                                                     300)});
            p->first();
        } catch (const std::exception& e) {
            // A failed read is told to the user and the reset below still runs, so nothing of the
            // previous patient stays on show.
            Messages::failure(QStringLiteral("No se pudo leer la lista de tipos de paciente."),
                              QString::fromUtf8(e.what()));
        }
    }
    altoCliente(AltoSinEmpleado);
    ocultarEmpleado();
    Edit3->clear();
    Edit4->clear();
    Label7->clear();
    m_dependencia.clear();
    LkComboBox1->clearChoice();
    BitBtn1->setEnabled(true);
    LkComboBox1->setFocus();
}

void TFRMPaciente::LkComboBox1CloseUp()
{
    // Has to come before prestacion(), which reads the dataset's current row and not the combo's
    // text.
    LkComboBox1->posicionar();
    // The list was closed without a choice, so the form stays as it was.
    if (LkComboBox1->currentText().isEmpty())
        return;
    // Type 1 needs no employee. What an earlier choice left is cleared as well, so after switching
    // from another type to 1 numEmpleado() gives 0 and empleado() and dependencia() are empty.
    if (prestacion() == 1) {
        altoCliente(AltoSinEmpleado);
        ocultarEmpleado();
        Edit3->clear();
        Edit4->clear();
        Label7->clear();
        m_dependencia.clear();
        BitBtn1->setEnabled(true);
        BitBtn1->setFocus();
        return;
    }
    altoCliente(AltoConEmpleado);
    PanelEmpleado->show();
    // Off until Edit3KeyEnter() finds a current employee, which makes the lookup compulsory for
    // these types.
    BitBtn1->setEnabled(false);
    Edit3->setFocus();
}

void TFRMPaciente::Edit3KeyEnter()
{
    // The row is copied into locals inside the try and the form is touched only afterwards, so an
    // error halfway through the fields cannot leave one employee's name beside another's unit.
    bool encontrado = false;
    QString mensaje, nombre, unidad, descripcion;
    try {
        kadmo::StoredProc* p = empleados();
        // An empty box gives 0 through toInt(), and the procedure is then asked for employee 0.
        p->reopen({{QStringLiteral("P_NUMEMPL"), Edit3->text().trimmed().toInt()}});
        encontrado = !p->isEmpty();
        if (encontrado) {
            mensaje = campo(p, "MENSAJE").trimmed();
            nombre = campo(p, "NOMBRE").trimmed();
            unidad = QString::number(p->fieldByName(QStringLiteral("CVE_UNIDA")).asInteger());
            descripcion = campo(p, "DESCRIPCION");
        }
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudo consultar el empleado."), QString::fromUtf8(e.what()));
        return;
    }
    // A returned row is not enough: the procedure's own message must be exactly this text once
    // trimmed. Any other message counts as a refusal and is what the user is shown.
    if (encontrado && mensaje == QLatin1String("EMPLEADO VIGENTE")) {
        Edit4->setText(nombre.toUpper());
        // Kept as it came from the field, while the label gets the unit number and the trimmed
        // text: unit 12 with "CIRUGIA " shows "12 CIRUGIA".
        m_dependencia = descripcion;
        Label7->setText(unidad + QLatin1Char(' ') + descripcion.trimmed());
        Label6->show();
        Label7->show();
        BitBtn1->setEnabled(true);
        BitBtn1->setFocus();
        return;
    }
    // Name, unit and m_dependencia go before the message appears, so a refused number cannot keep
    // the data of an employee accepted earlier.
    Edit4->clear();
    Label7->clear();
    m_dependencia.clear();
    Label6->hide();
    Label7->hide();
    BitBtn1->setEnabled(false);
    Messages::information(mensaje + QStringLiteral(". "));
}

void TFRMPaciente::BitBtn1Click()
{
    // Set before accept(), so code that runs on the dialog's closing already finds it true.
    Ban = true;
    accept();
}

bool TFRMPaciente::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit3 && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Edit3KeyEnter();
            // The key is consumed here, so Enter in the number box runs the lookup and goes no
            // further to the box or the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TFRMPaciente::prestacion() const
{
    // Uses m_clases directly because clases() may create the dataset, which a const reader must
    // not do. Without an open list or rows the answer is 0.
    kadmo::Dataset* p = m_clases;
    if (!p || !p->active() || p->isEmpty())
        return 0;
    return p->fieldByName(QStringLiteral("PRESTACION")).asInteger();
}

// An empty box gives 0, which is also the value for a patient of type 1.
int TFRMPaciente::numEmpleado() const { return Edit3->text().trimmed().toInt(); }

QString TFRMPaciente::empleado() const { return Edit4->text(); }

QString TFRMPaciente::dependencia() const { return m_dependencia; }
