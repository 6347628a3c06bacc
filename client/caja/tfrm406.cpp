/*
 * Lets the cashier consult a patient file, choose one of its advances and register a payment
 * against it. Limpiar empties the window and reads the box's next note into m_nota; Edit2KeyEnter
 * fills m_anticipos and, once it holds rows, m_expediente; recalcular redraws the two labels from
 * the chosen row and the typed amounts. BitBtn1Click depends on all three fields: it checks them
 * with the amounts, builds a caja::NotaPago and hands it to caja::registrarNota together with two
 * functions that supply the receipt's data. After a successful registration Limpiar runs again, so
 * the next payment starts from a freshly read note number.
 */
#include "client/caja/tfrm406.h"

#include "platform/ui/iconos.h"

#include "client/caja/contexto.h"
#include "client/caja/edocta_comun.h"
#include "client/caja/edocta_ventana.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/registropago.h"
#include "client/caja/textos.h"
#include "client/data/dmsupport.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::Messages;

const QString TFRM406::kSinAnticipos = QStringLiteral("El expediente %1 no tiene anticipos con saldo pendiente.");
const QString TFRM406::kSinExpediente
    = QStringLiteral("Capture el expediente y presione Enter para ver sus anticipos.");
const QString TFRM406::kSinAnticipo = QStringLiteral("Seleccione el anticipo al que se abona.");
const QString TFRM406::kImporteInvalido = QStringLiteral("El importe del abono debe ser una cantidad mayor que cero.");
// Filled with the two-argument arg(), which replaces both marks in one pass, so the text of the
// first amount is not searched for a "%2".
const QString TFRM406::kImporteMayor
    = QStringLiteral("El importe del abono (%1) es mayor que el saldo del anticipo (%2).");
const QString TFRM406::kPagoInsuficiente = QStringLiteral("El pago recibido (%1) no cubre el importe del abono (%2).");
const QString TFRM406::kTarjetaMayor
    = QStringLiteral("El pago con tarjeta no puede ser mayor que el importe del abono.");
const QString TFRM406::kPagoInvalido = QStringLiteral("Las cantidades del pago deben ser números no negativos.");
const QString TFRM406::kConfirmar = QStringLiteral("¿La Información es Correcta?");

using caja::edocta::casilla;
using caja::edocta::imagen;
using caja::edocta::protegido;

namespace {

// The layout matters: BitBtn1Click takes left(2), "AB", as the note's code and mid(5), "ABONO A
// CUENTA", as its name, because "AB - " is five characters long. The receipt gets the whole text.
const QString kServicio = QStringLiteral("AB - ABONO A CUENTA");

// An amount as the cashier types it: "1,250.50", "$ 300" or empty (0). Nothing for text
// that is no amount.
std::optional<Currency> importe(QString texto)
{
    // Spaces go first, so "$ 300" is parsed as "$300" and a box holding only spaces counts as 0.
    // The caller that needs an amount above zero has to test for it, since an empty box is a valid
    // result here.
    texto.remove(QLatin1Char(' '));
    return texto.isEmpty() ? Currency() : Currency::fromString(texto);
}

// The caller owns the opened dataset, which closes with the unique_ptr. Both methods that use it
// call it inside protegido, because opening can fail with a database error.
std::unique_ptr<Dataset> consulta(kadmo::Connection* c, const QString& sql,
                                  const QList<std::pair<QString, QVariant>>& valores)
{
    auto d = caja::sentencia(c, sql, valores, QStringLiteral("Abono406"));
    d->open();
    return d;
}

// What the registration and the receipt need of the advance chosen.
struct Anticipo {
    // Copied out of the grid's row at the start of BitBtn1Click, so the later steps work on one
    // fixed set of values.
    QString campus, recibo, tratamiento;
    Currency saldo;
    int caja = 0, nota = 0; // the note that opened it; 0 for a balance carried over
    int prestacion = 1;
};

} // namespace

// The order counts: the dataset gets its SQL and money fields, construir then builds the grid over
// it, and Limpiar comes last because it touches nearly every control. Without DMOdonto the window
// still opens, but the dataset has no connection and Edit2KeyEnter returns at once.
TFRM406::TFRM406(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM406"));
    setWindowTitle(QStringLiteral("Abono a Cuenta"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_anticipos = std::make_unique<Dataset>(QStringLiteral("AnticiposAbono"));
    if (DMOdonto)
        m_anticipos->setConnection(DMOdonto->SaldosxExpediente->connection());
    m_anticipos->setSql(QStringLiteral("select * from KDSALDOSXEXPEDIENTE(:P_EXPEDIENTE, :P_CAMPUS, 0, 0, 2)"));
    // Before the grid's model hears of the opening, so the grid shows money.
    dm::moneyFields(m_anticipos.get(), {QStringLiteral("IMPORTE_TOT"), QStringLiteral("SALDO")});
    construir();
    // Enter goes on to the next box, as in every window where amounts are typed; the file
    // box consults the file, and an amount the advance cannot take stops where it was typed.
    kadmo::EnterComoTab::instalar(this, [this](QWidget* control) {
        // Returning true means the key has been dealt with and the focus does not move on.
        // Edit2KeyEnter sets the focus itself, and a refused amount stays in CEdit1 because
        // abonoAdmitido's answer is negated.
        if (control == Edit2) {
            Edit2KeyEnter();
            return true;
        }
        if (control == CEdit1)
            return !abonoAdmitido();
        return false;
    });
    Limpiar();
}

// DBGrid1 is a child widget, destroyed by the QWidget base after the members, m_anticipos among
// them, are gone. Detaching the model first keeps the view from reaching a dataset that no longer
// exists.
TFRM406::~TFRM406()
{
    if (DBGrid1)
        DBGrid1->setModel(nullptr);
}

// Creates the controls and their connections once, from the constructor. The layouts belong to the
// window through col, and the widgets are its children, so nothing here needs deleting.
void TFRM406::construir()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->addWidget(caja::edocta::titulo(this, QStringLiteral("Abono a Cuenta")));

    caja::edocta::casillasExpediente(this, Edit2, SpeedButton1, Edit3, Edit4, Edit5);
    SpeedButton1->setIcon(imagen(QStringLiteral("10.bmp")));
    auto* datos = new QGridLayout;
    datos->addWidget(new QLabel(QStringLiteral("Nota"), this), 0, 0);
    Edit1 = casilla(this, "Edit1", 110, true);
    datos->addWidget(Edit1, 0, 1);
    datos->addWidget(new QLabel(QStringLiteral("Expediente"), this), 1, 0);
    datos->addWidget(Edit2, 1, 1);
    datos->addWidget(SpeedButton1, 1, 2);
    datos->addWidget(new QLabel(QStringLiteral("Apellido Paterno"), this), 2, 0);
    datos->addWidget(new QLabel(QStringLiteral("Apellido Materno"), this), 2, 2);
    datos->addWidget(new QLabel(QStringLiteral("Nombre(s)"), this), 2, 3);
    datos->addWidget(Edit3, 3, 0, 1, 2);
    datos->addWidget(Edit4, 3, 2);
    datos->addWidget(Edit5, 3, 3);
    datos->setColumnStretch(3, 1);
    col->addLayout(datos);

    Panel2 = caja::edocta::panelDeLista(this);
    DBGrid2
        = caja::edocta::gridDeLaLista(Panel2, "DBGrid2", caja::edocta::columnasDeLaLista(QStringLiteral("Expediente")),
                                      this, [this] { elegirExpediente(); });
    DBGrid2->setMinimumHeight(160);
    Panel2->hide();
    col->addWidget(Panel2);

    col->addWidget(new QLabel(QStringLiteral("Anticipos con saldo pendiente"), this));
    DBGrid1 = kadmo::DBGrid::soloLectura(
        this, "DBGrid1", m_anticipos.get(),
        {kadmo::DatasetModel::Column::of(QStringLiteral("RECIBO_ANTICIPO"), QStringLiteral("Recibo"), 110),
         kadmo::DatasetModel::Column::of(QStringLiteral("NOMBRETRATAMIENTO"), QStringLiteral("Tratamiento"), 380),
         kadmo::DatasetModel::Column::of(QStringLiteral("IMPORTE_TOT"), QStringLiteral("Importe Total"), 110),
         kadmo::DatasetModel::Column::of(QStringLiteral("SALDO"), QStringLiteral("Saldo"), 110)});
    DBGrid1->setMinimumHeight(120);
    // A click changes the balance the labels are worked out from, so they are recalculated
    // although no amount was typed.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { recalcular(); });
    col->addWidget(DBGrid1, 1);

    auto* pago = new QGridLayout;
    pago->addWidget(new QLabel(QStringLiteral("Importe del Abono"), this), 0, 0);
    CEdit1 = casilla(this, "CEdit1", 110, false);
    pago->addWidget(CEdit1, 0, 1);
    pago->addWidget(new QLabel(QStringLiteral("Saldo después del abono"), this), 0, 2);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    pago->addWidget(Label1, 0, 3);
    pago->addWidget(new QLabel(QStringLiteral("Efectivo"), this), 1, 0);
    CEdit2 = casilla(this, "CEdit2", 110, false);
    pago->addWidget(CEdit2, 1, 1);
    pago->addWidget(new QLabel(QStringLiteral("Cambio"), this), 1, 2);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    pago->addWidget(Label2, 1, 3);
    pago->addWidget(new QLabel(QStringLiteral("Tarjeta"), this), 2, 0);
    CEdit3 = casilla(this, "CEdit3", 110, false);
    pago->addWidget(CEdit3, 2, 1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Débito"), QStringLiteral("Crédito")});
    pago->addWidget(ComboBox1, 2, 2);
    pago->setColumnStretch(3, 1);
    col->addLayout(pago);
    // Connected after the labels, the grid and the three boxes exist, because recalcular uses all
    // of them. From here on, setting or clearing a box from code also triggers it when the text
    // changes.
    for (QLineEdit* e : {CEdit1, CEdit2, CEdit3})
        connect(e, &QLineEdit::textChanged, this, &TFRM406::recalcular);

    auto* botones = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Registrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Registering saves, as the payment window's button shows; closing is the door.
    BitBtn1->setIcon(imagen(QStringLiteral("36.bmp")));
    BitBtn3 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIcon(kadmo::iconos::icono(QStringLiteral("ImageList1/38")));
    for (QPushButton* b : {BitBtn1, BitBtn3}) {
        b->setAutoDefault(true);
        botones->addWidget(b);
    }
    // Inserted at position 0, before the buttons, so the free space pushes them to the right.
    botones->insertStretch(0);
    col->addLayout(botones);

    connect(SpeedButton1, &QPushButton::clicked, this, &TFRM406::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM406::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    setMinimumSize(720, 420);
    resize(780, 560);
}

// The focus moves after the warning has been shown, so the cashier lands in the control to
// correct. A null foco leaves the focus alone.
void TFRM406::aviso(const QString& texto, QWidget* foco)
{
    Messages::warning(texto, QStringLiteral("Abono a Cuenta"));
    if (foco)
        foco->setFocus();
}

void TFRM406::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Those, and later shows, leave the focus where the cashier had it; only the first
    // show by the program puts it in the file box.
    if (!event->spontaneous() && !m_mostrada) {
        m_mostrada = true;
        Edit2->setFocus();
    }
}

// Gives atenderTecla the window's three reactions: toggling the list, consulting the file, and
// closing the list with the focus back on the file box. Events it does not take go on to the base
// class.
bool TFRM406::eventFilter(QObject* watched, QEvent* event)
{
    const caja::edocta::Teclas teclas{[this] { SpeedButton1Click(); }, [this] { Edit2KeyEnter(); },
                                      [this] {
                                          Panel2->hide();
                                          Edit2->setFocus();
                                      }};
    if (caja::edocta::atenderTecla(watched, event, Edit2, DBGrid2, teclas))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFRM406::Limpiar()
{
    m_expediente.clear();
    // Closed before the boxes are cleared: each clear() may run recalcular, which finds no active
    // dataset and simply leaves the labels empty.
    m_anticipos->close();
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, CEdit1, CEdit2, CEdit3})
        e->clear();
    ComboBox1->setCurrentIndex(0);
    Label1->clear();
    Label2->clear();
    Panel2->hide();
    // Set to zero before the read, so a failed read, an empty result or an absent DMIngresosCaja
    // leaves no old number behind and the register button stays disabled.
    m_nota = 0;
    Edit1->clear();
    if (DMIngresosCaja) {
        protegido(
            [this] {
                Dataset* dc = DMIngresosCaja->DatosCaja1;
                dc->reopen({{QStringLiteral("CAJA"), int(caja::login().Caja)}});
                if (!dc->isEmpty())
                    m_nota = dc->fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
            },
            QStringLiteral("No se pudieron leer los datos de la caja."));
    }
    if (m_nota > 0)
        Edit1->setText(QString::number(m_nota));
    BitBtn1->setEnabled(m_nota > 0);
    Edit2->setFocus();
}

// Works as a toggle: with the list open it closes it and returns to the file box. Otherwise the
// list is read first and shown only if that succeeds, so a failed read does not open an empty
// panel.
void TFRM406::SpeedButton1Click()
{
    if (Panel2->isVisible()) {
        Panel2->hide();
        Edit2->setFocus();
        return;
    }
    if (!DMOdonto)
        return;
    if (!protegido([] { caja::edocta::leerLista(QStringLiteral("Expedientes"), QStringLiteral("verexp")); },
                   caja::edocta::kListaIlegible))
        return;
    Panel2->show();
    DBGrid2->setFocus();
}

void TFRM406::elegirExpediente()
{
    Dataset* d = DMOdonto ? DMOdonto->edoctaxclinica : nullptr;
    if (!d || !d->active() || d->isEmpty())
        return;
    // Grid rows count from 0 and dataset records from 1, so row 4 is record 5. With no current row
    // in the grid, the dataset's own position is used.
    const int fila = DBGrid2->currentIndex().isValid() ? DBGrid2->currentIndex().row() + 1 : d->recNo();
    Edit2->setText(d->valueAt(fila, QStringLiteral("EXPEDIENTE")).toString().trimmed());
    Panel2->hide();
    Edit2->setFocus();
    // A file picked from the list goes through the same consultation as a typed one, so names,
    // advances and m_expediente are set in one place.
    Edit2KeyEnter();
}

void TFRM406::Edit2KeyEnter()
{
    if (!DMOdonto)
        return;
    // What belonged to the previous file is dropped before anything is read. If the consultation
    // then stops halfway, m_expediente is empty and BitBtn1Click refuses, instead of charging the
    // earlier file.
    m_expediente.clear();
    m_anticipos->close();
    for (QLineEdit* e : {Edit3, Edit4, Edit5})
        e->clear();
    recalcular();
    if (Edit2->text().trimmed().isEmpty()) {
        aviso(kSinExpediente, Edit2);
        return;
    }
    QString expediente;
    // Tells two endings of the protected block apart: an early return because the typed text named
    // no file leaves it false, while a completed read sets it. A failure is the third case, and
    // protegido's false result covers it.
    bool leido = false;
    const LoginContext& l = caja::login();
    if (!protegido(
            [&] {
                // The short forms every window takes ("3", "3/26") name the same file here.
                const std::optional<QString> tecleado = caja::edocta::expedienteTecleado(Edit2->text());
                if (!tecleado)
                    return;
                leido = true;
                expediente = *tecleado;
                Edit2->setText(expediente);
                m_anticipos->reopen(
                    {{QStringLiteral("P_EXPEDIENTE"), expediente}, {QStringLiteral("P_CAMPUS"), QString(l.Cd)}});
                Dataset* e = DMOdonto->Expedientes1a;
                e->close();
                e->reopen({{QStringLiteral("EXP"), expediente}, {QStringLiteral("CENTRO"), QString(l.Cent)}});
                QString pat = caja::edocta::texto(e, "PATERNO"), mat = caja::edocta::texto(e, "MATERNO"),
                        nom = caja::edocta::texto(e, "PACIENTE");
                // The surname and given name must both be missing before the advances table is
                // asked, and only when the file has advances. The maternal surname alone does not
                // decide, since it may be blank in a valid record.
                if (pat.isEmpty() && nom.isEmpty() && !m_anticipos->isEmpty()) {
                    // A file of another centre: the names its advances were opened with.
                    auto a = consulta(
                        m_anticipos->connection(),
                        QStringLiteral("select first 1 paterno, materno, paciente from anticipos "
                                       "where campus = :campus and expediente = :expediente "
                                       "order by recibo_anticipo"),
                        {{QStringLiteral("CAMPUS"), QString(l.Cd)}, {QStringLiteral("EXPEDIENTE"), expediente}});
                    pat = caja::edocta::texto(a.get(), "PATERNO");
                    mat = caja::edocta::texto(a.get(), "MATERNO");
                    nom = caja::edocta::texto(a.get(), "PACIENTE");
                }
                Edit3->setText(pat);
                Edit4->setText(mat);
                Edit5->setText(nom);
            },
            QStringLiteral("No se pudieron leer los anticipos del expediente.")))
        return;
    if (!leido) {
        // The user has been told why; the box is there to type it again.
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    if (m_anticipos->isEmpty()) {
        aviso(kSinAnticipos.arg(expediente), Edit2);
        return;
    }
    // Set last, and only when there are rows, so a non-empty m_expediente means a file whose
    // advances were read. Registration uses this value and not the text of Edit2, which the
    // cashier may have edited since.
    m_expediente = caja::edocta::texto(m_anticipos.get(), "EXPEDIENTE");
    // Choosing the row from code emits no clicked signal, hence the explicit recalcular. With the
    // first advance chosen at once, the cashier can type the amount straight away.
    DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    recalcular();
    CEdit1->setFocus();
}

// Needs an open, non-empty dataset as well as a valid row; otherwise there is no balance, which
// callers must keep apart from a balance of zero.
std::optional<Currency> TFRM406::saldoElegido() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    if (!m_anticipos->active() || m_anticipos->isEmpty() || !i.isValid())
        return std::nullopt;
    // The field arrives as a double, and rounding to four decimals keeps binary residue out of the
    // comparisons. BitBtn1Click converts the balance in the same way, so both checks compare the
    // same figure.
    return Currency::fromDouble(m_anticipos->valueAt(i.row() + 1, QStringLiteral("SALDO")).toDouble()).roundTo(4);
}

// Runs when Enter is pressed in CEdit1. With a balance of 500.00, typing 600 warns and returns
// false with the text selected for retyping, while 500 passes because paying the whole balance is
// allowed.
bool TFRM406::abonoAdmitido()
{
    const auto saldo = saldoElegido();
    // With no advance chosen there is nothing to compare against, so Enter moves on; BitBtn1Click
    // reports the missing choice later.
    if (!saldo)
        return true;
    const auto abono = importe(CEdit1->text());
    if (!abono || *abono <= Currency() || CEdit1->text().trimmed().isEmpty()) {
        aviso(kImporteInvalido, CEdit1);
        CEdit1->selectAll();
        return false;
    }
    if (*abono > *saldo) {
        aviso(kImporteMayor.arg(abono->format(), saldo->format()), CEdit1);
        CEdit1->selectAll();
        return false;
    }
    return true;
}

// Clears both labels first, so an unreadable amount leaves them blank instead of showing an old
// result. With a balance of 1000, an amount of 300 and 500 in cash, the labels show 700 left and
// 200 change. It never interrupts the typing with a message.
void TFRM406::recalcular()
{
    Label1->clear();
    Label2->clear();
    const auto saldo = saldoElegido();
    if (!saldo)
        return;
    const auto abono = importe(CEdit1->text());
    const auto efectivo = importe(CEdit2->text());
    const auto tarjeta = importe(CEdit3->text());
    // A balance below zero is no balance: the amount is over it, and "&Registrar" says so.
    if (abono && *abono > *saldo)
        Label1->setText(QStringLiteral("mayor que el saldo (%1)").arg(saldo->format()));
    else if (abono)
        Label1->setText((*saldo - *abono).format());
    // Change is shown only when cash and card together exceed the amount; an exact or short
    // payment leaves the label empty. An empty cash or card box counts as 0.
    if (abono && efectivo && tarjeta && *efectivo + *tarjeta > *abono)
        Label2->setText((*efectivo + *tarjeta - *abono).format());
}

// Runs in four stages: checks that stop at the first problem, reads that complete the note, the
// confirmation, and the registration. Nothing is handed over for writing until the last one. The
// amount is checked again here because the cashier can reach the button without pressing Enter in
// CEdit1.
void TFRM406::BitBtn1Click()
{
    if (m_expediente.isEmpty()) {
        aviso(kSinExpediente, Edit2);
        return;
    }
    if (!m_anticipos->active() || m_anticipos->isEmpty()) {
        aviso(kSinAnticipos.arg(m_expediente), Edit2);
        return;
    }
    const QModelIndex i = DBGrid1->currentIndex();
    if (!i.isValid()) {
        aviso(kSinAnticipo, DBGrid1);
        return;
    }
    const int fila = i.row() + 1;
    auto valor = [this, fila](const char* f) { return m_anticipos->valueAt(fila, QLatin1String(f)); };
    Anticipo ant;
    ant.campus = valor("CAMPUS").toString().trimmed();
    ant.recibo = valor("RECIBO_ANTICIPO").toString().trimmed();
    // The treatment's name without what its opening note added to it.
    ant.tratamiento = valor("NOMBRETRATAMIENTO").toString().trimmed();
    // Cuts only when the mark is found after the first character, so a name without it, or one
    // that starts with it, is kept whole.
    if (const int corte = ant.tratamiento.indexOf(QStringLiteral(" (PAGO DE ANTICIPO")); corte > 0)
        ant.tratamiento = ant.tratamiento.left(corte);
    ant.saldo = Currency::fromDouble(valor("SALDO").toDouble()).roundTo(4);
    ant.caja = valor("NUM_CAJA").toInt();
    ant.nota = valor("NOTA_VTA").toInt();
    // A null, zero or negative value becomes 1, and 3 stays 3.
    ant.prestacion = valor("PRESTACION").isNull() ? 1 : std::max(1, valor("PRESTACION").toInt());

    const auto abono = importe(CEdit1->text());
    if (!abono || *abono <= Currency() || CEdit1->text().trimmed().isEmpty()) {
        aviso(kImporteInvalido, CEdit1);
        return;
    }
    if (*abono > ant.saldo) {
        aviso(kImporteMayor.arg(abono->format(), ant.saldo.format()), CEdit1);
        return;
    }
    const auto efectivo = importe(CEdit2->text());
    const auto tarjeta = importe(CEdit3->text());
    if (!efectivo || !tarjeta || *efectivo < Currency() || *tarjeta < Currency()) {
        // Cash is tested first, so when both amounts are wrong the focus goes to the cash box.
        aviso(kPagoInvalido, !efectivo || *efectivo < Currency() ? CEdit2 : CEdit3);
        return;
    }
    // Keeps the change within the cash received. For an amount of 300 with 200 by card and 150 in
    // cash, the change is 50; a card payment of 350 would mean handing back cash for money charged
    // to the card.
    if (*tarjeta > *abono) {
        aviso(kTarjetaMayor, CEdit3);
        return;
    }
    if (*efectivo + *tarjeta < *abono) {
        aviso(kPagoInsuficiente.arg((*efectivo + *tarjeta).format(), abono->format()), CEdit2);
        return;
    }

    const LoginContext& l = caja::login();
    caja::NotaPago n;
    caja::LineaNota linea;
    QString area;
    QString tipoServ;
    QString campusCaja;
    kadmo::Connection* c = m_anticipos->connection();
    // All the reads are grouped so that one failure ends the click before the note is built. The
    // lambda fills linea, area, tipoServ and campusCaja by reference, and they are used only when
    // protegido returns true.
    if (!protegido(
            [&] {
                // The note's line is the treatment's own code, from the note that opened the
                // advance; a balance carried over takes the first code of an area of the
                // centre that takes advances.
                auto d = ant.caja > 0
                             ? consulta(c,
                                        QStringLiteral("select first 1 codigo, tipo_prod, cve_prod, prog, "
                                                       "subsubcta from detallevtas where num_caja = :caja "
                                                       "and nota_vta = :nota order by codigo"),
                                        {{QStringLiteral("CAJA"), ant.caja}, {QStringLiteral("NOTA"), ant.nota}})
                             : nullptr;
                // Reached with no dataset when the advance has no box number, or with an empty one
                // when its opening note has no lines. The ordering makes the choice repeatable:
                // lowest tipo_prod, then lowest codigo.
                if (!d || d->isEmpty())
                    d = consulta(c,
                                 QStringLiteral("select first 1 l.codigo, l.tipo_prod, l.cve_prod, l.prog, l.subsubcta "
                                                "from listaprecios l join serviciosxctro s on s.tipo_prod = "
                                                "l.tipo_prod join clasifservicios k on k.tipo_prod = l.tipo_prod "
                                                "where s.centro = :centro and k.aplica_anticipo = 'S' "
                                                "order by l.tipo_prod, l.codigo"),
                                 {{QStringLiteral("CENTRO"), QString(l.Cent)}});
                // Thrown inside the protected block, so a missing concept ends the click by the
                // same path as a failed query.
                if (d->isEmpty())
                    throw kadmo::DbError(QStringLiteral("No hay un concepto de un área que acepte anticipos para "
                                                        "registrar el abono."));
                linea.CODIGO = d->fieldByName(QStringLiteral("CODIGO")).asInteger();
                linea.TIPO_PROD = d->fieldByName(QStringLiteral("TIPO_PROD")).asInteger();
                linea.CVE_PROD = d->fieldByName(QStringLiteral("CVE_PROD")).asInteger();
                linea.PROG = d->fieldByName(QStringLiteral("PROG")).asString().trimmed();
                linea.SUBSUBCTA = d->fieldByName(QStringLiteral("SUBSUBCTA")).asInteger();
                auto a = consulta(c, QStringLiteral("select descr from areaventa where tipo_prod = :tipo"),
                                  {{QStringLiteral("TIPO"), linea.TIPO_PROD}});
                area = caja::edocta::texto(a.get(), "DESCR");
                auto e = consulta(c,
                                  QStringLiteral("select first 1 tipo_serv from estadocuenta where campus = :campus "
                                                 "and expediente = :expediente and recibo = :recibo and tipo_mov = "
                                                 "'1' order by consec"),
                                  {{QStringLiteral("CAMPUS"), ant.campus},
                                   {QStringLiteral("EXPEDIENTE"), m_expediente},
                                   {QStringLiteral("RECIBO"), ant.recibo}});
                tipoServ = caja::edocta::texto(e.get(), "TIPO_SERV");
                // Read again because the number Limpiar found may be out of date if the box has
                // registered other notes while this window was open.
                Dataset* dc = DMIngresosCaja->DatosCaja1;
                dc->reopen({{QStringLiteral("CAJA"), int(l.Caja)}});
                if (!dc->isEmpty()) {
                    m_nota = dc->fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
                    campusCaja = dc->fieldByName(QStringLiteral("CAMPUS")).asString().trimmed();
                }
            },
            QStringLiteral("No se pudo preparar el abono.")))
        return;
    // When the advance has no such statement row, or the row has no service type, the description
    // of the line's area stands in.
    if (tipoServ.isEmpty())
        tipoServ = area;

    // Limited to 200 characters and trimmed afterwards, because the cut may fall just after a
    // space and an empty treatment name leaves one at the end.
    const QString descripcion
        = (QStringLiteral("ABONO A CUENTA RECIBO ") + ant.recibo + QLatin1Char(' ') + ant.tratamiento)
              .left(200)
              .trimmed();
    linea.DESCRIPCION = descripcion;
    // The payment is a single line of quantity 1, so price and total are both the amount paid and
    // the note's total matches importeTotalVentana.
    linea.CANT = 1;
    linea.PRECIO = *abono;
    linea.TOTAL = *abono;

    n.Nota = m_nota;
    n.campusCaja = campusCaja;
    n.MP = QString(l.Mpio);
    n.Dirigidoa = kServicio.left(2);
    n.TipoServ = kServicio.mid(5);
    n.prestacion = ant.prestacion;
    n.expediente = m_expediente;
    n.paterno = Edit3->text();
    n.materno = Edit4->text();
    n.nombre = Edit5->text();
    n.tipoProd = linea.TIPO_PROD;
    n.importeTotalVentana = *abono;
    n.lineas = {linea};
    ValoresFormaPago& fp = n.formaPago;
    fp.aceptado = true;
    fp.importeTotal = *abono;
    fp.importePagar = *abono;
    fp.pesos = *efectivo;
    fp.tarjeta = *tarjeta;
    // The combo's index, 0 for debit and 1 for credit, counts only when something is paid by card;
    // -1 marks a payment without one.
    fp.tipoTarjeta = *tarjeta > Currency() ? ComboBox1->currentIndex() : -1;
    fp.subtotal = *efectivo + *tarjeta;
    // Cannot be negative, since a payment that falls short of the amount was refused above.
    fp.cambio = *efectivo + *tarjeta - *abono;
    n.abono = caja::AbonoNota{ant.campus, ant.recibo, tipoServ};

    // Worked out now and captured by value: the receipt's function takes the balance from here and
    // needs neither the grid nor m_anticipos when it runs.
    const Currency saldoDespues = ant.saldo - *abono;
    const QString expediente = m_expediente;
    // Fills the receipt from the note passed to it, so the number, names and payment printed are
    // the ones that note carries. An exchange rate that is not set becomes 0.
    auto datos = [area, saldoDespues](const caja::NotaPago& nota) {
        caja::DatosRecibo d;
        d.caja = caja::login().Caja;
        d.nota = nota.Nota;
        d.tipoCambio = nota.tipoCambio ? *nota.tipoCambio : Currency();
        d.servicio = kServicio;
        d.centro = caja::capitalizada(QString(caja::login().Centro));
        d.clasificacion = area;
        d.areaAnticipo = true;
        d.expediente = nota.expediente;
        d.paterno = nota.paterno;
        d.materno = nota.materno;
        d.nombre = nota.nombre;
        d.matricula = QStringLiteral("0");
        d.subtotalLineas = nota.subtotal();
        d.importeTotal = nota.subtotal();
        d.formaPago = nota.formaPago;
        d.abonoImporte = nota.subtotal();
        d.abonoSaldo = saldoDespues;
        d.cajero = caja::login().NombreCorto;
        return d;
    };
    auto lineas = [](const caja::NotaPago& nota) {
        QList<QVariantMap> filas;
        for (const caja::LineaNota& x : nota.lineas)
            filas.append({{QStringLiteral("NOMENCLATURA"), QString()},
                          {QStringLiteral("CANT"), x.CANT},
                          {QStringLiteral("DESCRIPCION"), x.DESCRIPCION},
                          {QStringLiteral("TOTAL"), x.TOTAL.toDouble()},
                          {QStringLiteral("DESC_ADIC"), QString()}});
        return filas;
    };
    // The last look before the payment is written, as in every window that registers.
    if (!Messages::question(kConfirmar)) {
        CEdit1->setFocus();
        return;
    }
    // Disabled before the call so that a second press cannot register the same payment again while
    // the first is still being processed.
    BitBtn1->setEnabled(false);
    const caja::ResultadoRegistro r = caja::registrarNota(n, caja::accionesConRecibo(datos, lineas));
    // Success empties the window, and Limpiar decides from the new note number whether the button
    // is enabled. After a failure the typed data stays, and the button returns so the cashier can
    // try again.
    if (r.registrado)
        Limpiar();
    else
        BitBtn1->setEnabled(m_nota > 0);
}

// The factory creates the window without a parent; WA_DeleteOnClose, set in the constructor, frees
// it when it closes.
void TFRM406::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM406"), [] { return static_cast<QWidget*>(new TFRM406(nullptr)); });
}
