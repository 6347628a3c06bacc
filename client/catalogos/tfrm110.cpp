/*
 * Edits the banks in the main grid and, in a panel that folds out, the one program each bank may
 * have. The base class runs the bank grid through alEnter, puedeGrabar and modoPropio, while the
 * program grid has its own small cycle: EditarPrograma opens an edit, BitBtn7Click saves it,
 * BitBtn8Click drops it, and NoEditarPrograma puts grid and buttons back to rest. Ban1 is set
 * while a program is being edited, and the bank grid is disabled for that time. Program changes
 * are held back until applyUpdates, so a refused save can be undone and put back on screen.
 */
#include "client/catalogos/tfrm110.h"
#include "client/data/tdmfinanzas.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

namespace {

// The program panel asks its save and delete questions with the texts of policy A, the one the
// bank grid is built on, so both grids speak alike.
const QString kPregunta = catalogos::Politica::A().preguntaGrabar;
const QString kBorrar = catalogos::Politica::A().preguntaBorrar;

catalogos::Politica politica110()
{
    catalogos::Politica p = catalogos::Politica::A();
    p.recargarTrasBorrar = false;
    return p;
}

// Both accessors give null while the data module does not exist, so a caller that may run that
// early has to test the result.
Dataset* bancos() { return DMFinanzas ? DMFinanzas->Bancos : nullptr; }
Dataset* programas() { return DMFinanzas ? DMFinanzas->BancoPrograma : nullptr; }

QStringList camposDelBanco()
{
    // A bank's account path goes one level deeper than the common one. The extra level is added at
    // the end because the path runs from the general to the particular.
    QStringList c = catalogos::camposDeCuenta();
    c << QStringLiteral("SUBSUBCTAID");
    return c;
}

} // namespace

const QStringList& TFRM110::monedas()
{
    static const QStringList l = {QStringLiteral("1 - Moneda Nacional"), QStringLiteral("2 - Moneda Extranjera")};
    return l;
}

// The order matters: construir makes the navigator, the main grid and the buttons used below, and
// the program panel must be complete before FormCreate starts the form.
TFRM110::TFRM110(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM110"), QStringLiteral("Bancos"), &FRM110, politica110(), parent)
{
    construir();

    BtnProgramas = new QToolButton(this);
    BtnProgramas->setObjectName(QStringLiteral("BtnProgramas"));
    BtnProgramas->setText(QStringLiteral("..."));
    BtnProgramas->setToolTip(QStringLiteral("Banco Programas"));
    BtnProgramas->setFixedWidth(39);
    // On the bank bar, after the navigator.
    for (int i = 0; i < layout()->count(); ++i)
        if (auto* barra = qobject_cast<QBoxLayout*>(layout()->itemAt(i)->layout());
            barra && barra->indexOf(DBNavigator1) >= 0) {
            barra->insertWidget(barra->indexOf(DBNavigator1) + 1, BtnProgramas);
            break;
        }

    const catalogos::PanelDetalle detalle
        = catalogos::panelDetalle(this, QStringLiteral("Banco Programas"), QStringLiteral("PanelProgramas"));
    PanelProgramas = detalle.panel;
    BitBtn5 = detalle.insertar;
    BitBtn6 = detalle.borrar;
    BitBtn7 = detalle.grabar;
    BitBtn8 = detalle.cancelar;
    DBGrid2 = detalle.grid;
    Modelo2 = new catalogos::ModeloCatalogo(programas(), this);
    Modelo2->setColumnas({Columna::busqueda(QStringLiteral("PROGRAMAID"), QStringLiteral("Programa"), 120,
                                            [] {
                                                return catalogos::opcionesDe(
                                                    DMFinanzas ? DMFinanzas->Programas : nullptr,
                                                    QStringLiteral("PROGRAMAID"), QStringLiteral("NOMBRE"));
                                            }),
                          Columna::texto(QStringLiteral("BANCOID"), QStringLiteral("Banco"), 60)});
    DBGrid2->setItemDelegate(new catalogos::EditoresCatalogo(DBGrid2));
    DBGrid2->setDatasetModel(Modelo2);
    // The bank number is filled in by BitBtn5Click and never typed, so its column is hidden. It
    // stays second in the model, which keeps the program at column 0, where the focusColumn(0)
    // calls below expect it.
    DBGrid2->setColumnHidden(1, true);
    DBGrid2->setEnterHandler([this](const QModelIndex& index) { return DBGrid2Enter(index); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Ban1)
            DBGrid2DblClick();
    });
    // Leaving the program grid in the middle of an edit counts as cancelling it.
    DBGrid2->alAbandonar = [this] { BitBtn8Click(); };
    cuerpo()->addWidget(PanelProgramas);

    connect(BtnProgramas, &QToolButton::clicked, this, [this] { ProgramasClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    // Choosing another bank changes which program buttons apply. During a program edit this must
    // not run, because NoEditarPrograma would end the edit.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this] {
        if (!Ban1)
            NoEditarPrograma();
    });
    // The program bar follows the bank the list is on.
    if (Dataset* p = programas())
        connect(p, &Dataset::afterOpen, this, [this] {
            if (!Ban1)
                NoEditarPrograma();
        });
    resize(1000, 560);
    FormCreate();
    const QList<QPushButton*> propios = {BitBtn1, BitBtn2, BitBtn3, BitBtn4};
    const QList<QPushButton*> delPrograma = {BitBtn5, BitBtn6, BitBtn7, BitBtn8};
    // Icons are paired by position, so both lists must keep the same order: insert, delete, save,
    // cancel.
    for (int i = 0; i < 4; ++i)
        delPrograma[i]->setIcon(propios[i]->icon());
}

void TFRM110::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM110"), [] { return new TFRM110(nullptr); });
}

Dataset* TFRM110::lista() const { return bancos(); }

QList<Columna> TFRM110::columnas() const
{
    return {
        Columna::texto(QStringLiteral("BANCOID"), QStringLiteral("Banco"), 50).centrada().clave(),
        Columna::texto(QStringLiteral("GENEROID"), QStringLiteral("Genero"), 50).centrada(),
        Columna::texto(QStringLiteral("GRUPOID"), QStringLiteral("Grupo"), 50).centrada(),
        Columna::texto(QStringLiteral("CGRUBROID"), QStringLiteral("Rubro"), 50).centrada(),
        Columna::texto(QStringLiteral("CUENTAID"), QStringLiteral("Cuenta"), 50).centrada(),
        Columna::texto(QStringLiteral("SUBCTAID"), QStringLiteral("Subcta"), 50).centrada(),
        Columna::texto(QStringLiteral("SUBSUBCTAID"), QStringLiteral("SubSubcta"), 70).centrada(),
        Columna::texto(QStringLiteral("NOMENCLATURA"), QStringLiteral("Nomenclatura"), 110),
        Columna::texto(QStringLiteral("DESCRIPCION"), QStringLiteral("Dedscripción"), 260).mayusculas(),
        Columna::lista(QStringLiteral("TIPOMONEDA"), QStringLiteral("Tipo Moneda"), 150, monedas(), 1),
    };
}

void TFRM110::abrir()
{
    Dataset* b = bancos();
    if (!b)
        return;
    // The dataset belongs to the data module, and a filter left on it would hide banks from this
    // list.
    b->setFiltered(false);
    b->reopen();
    if (DMFinanzas)
        DMFinanzas->Programas->reopen();
    programas()->close();
    // The bank's program is read last, when the banks and the program names are already open.
    // Opening it fires afterOpen, which sets the panel buttons unless an edit is under way.
    programas()->open();
}

TFRM110::Paso TFRM110::alEnter(const QString& campo)
{
    Dataset* d = lista();
    if (campo == QLatin1String("SUBSUBCTAID")) {
        // The sub-sub-account is the last part of the path, so by now the whole path can be
        // composed. Unlike a final column this one does not save: description and currency still
        // follow.
        catalogos::escribirNomenclatura(*d, camposDelBanco());
        Modelo->currentRowValuesChanged();
        return Paso::Siguiente;
    }
    if (campo == QLatin1String("BANCOID")) {
        const QVariant banco = d->fieldByName(campo).value();
        if (banco.isNull()) {
            rechazar(campo, QStringLiteral("Campo Obligatorio, vuelva a intentar"));
            return Paso::Quedarse;
        }
        if (!libre(*DMFinanzas->Qry000, campo, QStringLiteral("cg_banco"), {{QStringLiteral("bancoid"), banco.toInt()}},
                   QStringLiteral("El No. de Banco ya existe vuelva a intentar")))
            return Paso::Quedarse;
        // Saving is possible only after the number has proved present and free.
        BitBtn3->setEnabled(true);
    }
    return Paso::Siguiente;
}

bool TFRM110::puedeGrabar()
{
    // Spaces alone count as empty.
    if (lista()->fieldByName(QStringLiteral("DESCRIPCION")).asString().trimmed().isEmpty()) {
        Messages::warning(QStringLiteral("El Campo Descripción se encuentra vacío, favor de llenarlo"));
        DBGrid1->focusColumn(columna(QStringLiteral("DESCRIPCION")));
        return false;
    }
    return true;
}

void TFRM110::modoPropio(bool editando)
{
    // The programs wait while a bank is being edited.
    if (PanelProgramas)
        PanelProgramas->setEnabled(!editando);
}

// ---------------------------------------------------------------- programs

void TFRM110::ProgramasClick()
{
    catalogos::alternarPanel(PanelProgramas, DBGrid2, DBGrid1, [this] { NoEditarPrograma(); });
}

// Brings the program panel to rest and works out each button anew from the two datasets, so it can
// be called at any time to resynchronise them. For a bank without a program, insert is on and
// delete off; for a bank with one it is the reverse. While Ban is set both stay off.
void TFRM110::NoEditarPrograma()
{
    // An open editor is let go while Ban1 still tells that there is one; after the next line that
    // would be lost.
    if (Ban1)
        DBGrid2->soltarEdicion();
    Ban1 = false;
    DBGrid2->editando = false;
    DBGrid2->setRowLocked(false);
    Modelo2->setReadOnly(true);
    DBGrid2->setCellSelection(false);
    Dataset* p = programas();
    Dataset* b = bancos();
    if (p)
        p->setAutoApply(true);
    const bool hayBanco = b && b->active() && !b->isEmpty();
    const bool abierta = p && p->active();
    const bool hayPrograma = abierta && !p->isEmpty();
    // One program per bank.
    BitBtn5->setEnabled(!Ban && hayBanco && abierta && p->isEmpty());
    BitBtn6->setEnabled(!Ban && hayPrograma);
    BitBtn7->setEnabled(false);
    BitBtn8->setEnabled(false);
    DBGrid1->setEnabled(true);
    BitBtn1->setEnabled(!Ban);
    BitBtn2->setEnabled(!Ban && hayBanco);
    if (FRM000)
        if (QAction* a1 = FRM000->item(QStringLiteral("A1")))
            a1->setEnabled(hayPrograma);
}

// Puts the panel in edit mode but does not touch the row itself: BitBtn5Click appends it
// beforehand and DBGrid2DblClick calls edit afterwards.
void TFRM110::EditarPrograma()
{
    Ban1 = true;
    DBGrid2->editando = true;
    DBGrid2->setRowLocked(true);
    // From here a post stays pending until applyUpdates, which lets cancelUpdates take it back.
    // NoEditarPrograma turns automatic applying on again.
    programas()->setAutoApply(false);
    Modelo2->setReadOnly(false);
    Modelo2->setColumnReadOnly(QStringLiteral("BANCOID"), true);
    DBGrid2->setCellSelection(true);
    BitBtn5->setEnabled(false);
    BitBtn6->setEnabled(false);
    // Save starts disabled because a new row has no program yet; DBGrid2DblClick enables it right
    // after, as its row already has one.
    BitBtn7->setEnabled(false);
    BitBtn8->setEnabled(true);
    // The banks wait while a program is being edited.
    DBGrid1->setEnabled(false);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
}

void TFRM110::BitBtn5Click()
{
    Dataset* p = programas();
    Dataset* b = bancos();
    // The test for an empty dataset is what keeps a bank to a single program, whatever state the
    // button is in.
    if (Ban || Ban1 || !p || !p->active() || !p->isEmpty() || !b || b->isEmpty())
        return;
    try {
        p->append();
        // The user cannot type the bank, so the link to it has to be written here.
        p->fieldByName(QStringLiteral("BANCOID")).setValue(b->fieldByName(QStringLiteral("BANCOID")).value());
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo agregar el programa del banco."), e.message());
        BitBtn8Click();
        return;
    }
    EditarPrograma();
    Modelo2->currentRowValuesChanged();
    DBGrid2->focusColumn(0);
}

void TFRM110::DBGrid2DblClick()
{
    Dataset* p = programas();
    if (Ban || Ban1 || !p || !p->active() || p->isEmpty())
        return;
    EditarPrograma();
    p->edit();
    BitBtn7->setEnabled(true);
    DBGrid2->focusColumn(0);
}

// Enter on the program column checks the value and, if it is free, goes straight to the save
// without needing the save button. Every path returns false, and the moves of the cursor are made
// here.
bool TFRM110::DBGrid2Enter(const QModelIndex& index)
{
    if (!Ban1 || Modelo2->fieldName(index.column()) != QLatin1String("PROGRAMAID"))
        return false;
    Dataset* p = programas();
    const QVariant banco = p->fieldByName(QStringLiteral("BANCOID")).value();
    const QVariant programa = p->fieldByName(QStringLiteral("PROGRAMAID")).value();
    if (programa.isNull()) {
        Messages::information(QStringLiteral("Campo Obligatorio, vuelva a intentar"));
        return false;
    }
    // The pair is what must be unique, so the same program may serve several banks.
    bool taken = true;
    try {
        taken = catalogos::ocupado(
            *DMFinanzas->Qry000, QStringLiteral("cg_bancoporprograma"),
            {{QStringLiteral("bancoid"), banco.toInt()}, {QStringLiteral("programaid"), programa.toInt()}});
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar el programa del banco en la base de datos."),
                          e.message());
        return false;
    }
    if (taken) {
        Messages::information(QStringLiteral("Ya existe un registro para esta Banco/Programa, revise la información."));
        p->fieldByName(QStringLiteral("PROGRAMAID")).clear();
        Modelo2->currentRowValuesChanged();
        DBGrid2->focusColumn(0);
        return false;
    }
    BitBtn7Click();
    return false;
}

void TFRM110::BitBtn7Click()
{
    Dataset* p = programas();
    if (!Ban1 || !p)
        return;
    // Takes what is still in the open editor into the dataset; without it the values read below
    // would miss the last typing.
    DBGrid2->tomarEdicion();
    if (!Messages::question(kPregunta)) {
        BitBtn8Click();
        return;
    }
    const QVariant banco = p->fieldByName(QStringLiteral("BANCOID")).value();
    const QVariant programa = p->fieldByName(QStringLiteral("PROGRAMAID")).value();
    if (programa.isNull()) {
        Messages::warning(QStringLiteral("Falta la clave «Programa» del registro; escríbala antes de grabar."));
        DBGrid2->focusColumn(0);
        return;
    }
    // Both values must be read before the post, which ends the insert state and overwrites the old
    // program. The old one is needed to find the row again if the save is refused.
    const bool nueva = p->state() == DatasetState::Insert;
    const QVariant original = nueva ? QVariant() : p->valueAt(p->recNo(), QStringLiteral("PROGRAMAID"));
    try {
        p->post();
        p->applyUpdates();
    } catch (const DbError& e) {
        // The program stays on screen, in edit, to correct it or cancel it.
        p->cancelUpdates();
        try {
            if (nueva) {
                p->append();
                p->fieldByName(QStringLiteral("BANCOID")).setValue(banco);
            } else {
                p->locate(QStringLiteral("PROGRAMAID"), original);
                p->edit();
            }
            p->fieldByName(QStringLiteral("PROGRAMAID")).setValue(programa);
        } catch (const DbError&) {
        }
        Modelo2->currentRowValuesChanged();
        BitBtn7->setEnabled(true);
        Messages::failure(QStringLiteral("La base de datos no aceptó el programa del banco, no se guardó nada."),
                          e.message());
        return;
    }
    // Reading the list again can move the cursor, so the saved bank is looked up before
    // NoEditarPrograma sets the buttons for it. Ban1 is still set during the reading, which keeps
    // the afterOpen handler quiet.
    Refrescar();
    bancos()->locate(QStringLiteral("BANCOID"), banco);
    NoEditarPrograma();
}

void TFRM110::BitBtn6Click()
{
    Dataset* p = programas();
    if (Ban || Ban1 || !p || !p->active() || p->isEmpty())
        return;
    if (!Messages::question(kBorrar)) {
        BitBtn8Click();
        return;
    }
    try {
        p->remove();
        p->applyUpdates();
    } catch (const DbError& e) {
        // The removed row comes back on screen, since the database still has it.
        p->cancelUpdates();
        Messages::failure(QStringLiteral("La base de datos no permitió borrar el programa del banco."), e.message());
    }
    NoEditarPrograma();
}

void TFRM110::BitBtn8Click()
{
    Dataset* p = programas();
    Dataset* b = bancos();
    // The bank is noted before the reading below loses the position; with no bank there is nothing
    // to return to.
    const QVariant banco
        = b && b->active() && !b->isEmpty() ? b->fieldByName(QStringLiteral("BANCOID")).value() : QVariant();
    if (p) {
        // The editor is released here because Ban1 is cleared before NoEditarPrograma runs, and
        // that method releases it only while Ban1 is set.
        DBGrid2->soltarEdicion();
        // cancel drops the row being typed, and cancelUpdates drops what was posted but not yet
        // applied.
        p->cancel();
        p->cancelUpdates();
    }
    Ban1 = false;
    Refrescar();
    if (!banco.isNull())
        b->locate(QStringLiteral("BANCOID"), banco);
    NoEditarPrograma();
}
