#pragma once
#include "platform/fixedtext.h"
#include "platform/report/reportprovider.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kadmo {
class Dataset;
class Report;
} // namespace kadmo

namespace usuarios {

// One check box of the rights panel: the groups it sits in (outer first), its column of
// usuarios_m and its caption.
struct Casilla {
    QString grupo;
    QString subgrupo; // empty: directly in the group
    QString columna;
    QString texto;
};
// The check boxes in the panel's order.
const QList<Casilla>& casillas();

// The rights columns of a rights row: every column but ORIGEN, CENTRO, USUARIO and ACCESO.
QStringList columnasDeDerechos(const kadmo::Dataset& derechos);

// Whether any user's name begins with `nombre` (so "ana" is taken when "anabel" exists).
// Runs on the scratch query with the name as a parameter, in the engine's own words.
bool nombreOcupado(kadmo::Dataset& qry000, const QString& nombre);

// The new rights row of a user: USUARIO, and "N" in every rights column but B12A, E3 and
// J3, which stay empty. The dataset must already be inserting or editing the row.
void llenarDerechosNuevos(kadmo::Dataset& derechos, const QString& nombre);

// The texts a user sees.
inline const QString kUsuarioExiste = QStringLiteral("El usuario ya existe vuelva a intentar");
inline const QString kCampusVacio = QStringLiteral("El Campo Campus se encuentra vacío, favor de llenarlo");
inline const QString kConfirmarGrabar = QStringLiteral("¿La Información es Correcta?");
// An arrow key while a user is being written: what was typed goes only when the user says so.
inline const QString kConfirmarAbandonar
    = QStringLiteral("¿Desea abandonar la captura de este usuario? Lo que escribió no se guardará.");
inline const QString kConfirmarBorrar = QStringLiteral("¿Desea borrar esta Información?");
inline const QString kFaltaNombre = QStringLiteral("Escriba el nombre del usuario.");
inline const QString kFaltaContrasena = QStringLiteral("Escriba la contraseña del nuevo usuario.");
// %1: the name as typed; %2: how many characters it has.
inline const QString kNombreLargo = QStringLiteral(
    "El nombre de usuario «%1» tiene %2 caracteres y se admiten 8 como máximo; escriba uno más corto.");
// %1: what is missing, "Caja", "Centro", "Turno", "Acceso" joined with commas and "y".
inline const QString kFaltanDatos
    = QStringLiteral("Falta capturar %1 del usuario; sin esos datos no podría ingresar al sistema. No se guardó nada.");

// The captions of the columns a user needs to log in (box, centre, shift, access level) that
// the row leaves empty, in the grid's order.
QStringList datosFaltantes(const kadmo::Dataset& usuario);
// "Caja", "Caja y Turno", "Caja, Centro y Turno".
QString enumerar(const QStringList& partes);

// The users list as the grid shows it. The password column never shows what the database
// holds (a hash): it reads empty, a password typed now shows as asterisks and goes to the
// row as its hash at once, and leaving the box empty keeps the stored hash. The user name
// and the password are written in small letters, the name in capitals.
class ModeloUsuarios : public kadmo::DatasetModel {
    Q_OBJECT
public:
    using kadmo::DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A password was typed for the row being edited.
    bool contrasenaEscrita() const { return m_escrita; }
    void olvidarContrasena() { m_escrita = false; }
    // A user name longer than its column, as typed: it is never cut to fit, the row keeps
    // no name until a shorter one is typed.
    const QString& nombreLargo() const { return m_nombreLargo; }
    void olvidarNombreLargo() { m_nombreLargo.clear(); }

private:
    bool m_escrita = false;
    QString m_nombreLargo;
};

// The editors of the users grid: the user name is taken whole, so a longer one than the
// column holds can be refused instead of cut while typing.
class EditoresUsuarios : public kadmo::DBGridDelegate {
    Q_OBJECT
public:
    using kadmo::DBGridDelegate::DBGridDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The users grid: while the window edits, Tab goes on as Enter does (running the same checks)
// and Shift+Tab goes back a cell, the up and down arrows ask before they abandon the edit,
// and the row cannot be changed by clicking or paging.
class GridUsuarios : public kadmo::DBGrid {
    Q_OBJECT
public:
    using kadmo::DBGrid::DBGrid;
    bool editando = false;
    std::function<void()> alAbandonar;
    // Whether Tab on the cell is to act as Enter (the cell has a check of its own).
    std::function<bool(const QModelIndex&)> tabComoEnter;
    // Hands the open editor's value to the dataset and closes it.
    void tomarEdicion();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void tabular();
    void tabularAtras();
};

} // namespace usuarios

// "Control de Usuarios": the users of the logged user's campus (controlusuarios) and each
// one's rights row (usuarios_m), with the user list report. A work window: one at a time,
// freed on close.
//
// A save writes the user row and the rights row in one transaction of the clinic
// connection, the rights row taking the user's name, origin, centre and access level; a
// failure writes neither, and the window stays in edit mode with what was typed.
class TFRMControlUsuarios : public QWidget, public kadmo::ReportProvider {
    Q_OBJECT
public:
    explicit TFRMControlUsuarios(QWidget* parent);
    ~TFRMControlUsuarios() override;

    // ---- Window fields
    bool Ban = false;            // edit mode
    kadmo::FixedText<8> Usuario; // the user being saved or left

    // ---- Controls
    QLabel* Header = nullptr;
    usuarios::GridUsuarios* DBGrid1 = nullptr;
    usuarios::ModeloUsuarios* Modelo = nullptr;
    QWidget* DBNavigator1 = nullptr;
    QList<QToolButton*> NavButtons; // first, prior, next, last
    QPushButton* BitBtn1 = nullptr; // "&Insertar"
    QPushButton* BitBtn2 = nullptr; // "&Borrar"
    QPushButton* BitBtn3 = nullptr; // "&Grabar"
    QPushButton* BitBtn4 = nullptr; // "&Cancelar"
    QWidget* PanelDerechos = nullptr;
    QMap<QString, QCheckBox*> Derechos; // by rights column

    // ---- Handlers
    void FormCreate();
    void Refrescar();
    void NoEditar();
    void Editar();
    // Click on a cell in browse mode: the rights row of the clicked user.
    void DBGrid1CellClick();
    // Double click: edit the selected user and its rights row.
    void DBGrid1DblClick();
    void BitBtn1Click(); // insert
    void BitBtn2Click(); // delete
    void BitBtn3Click(); // save
    void BitBtn4Click(); // cancel
    // Enter on a grid cell while editing; false keeps the focus on the cell.
    bool DBGrid1Enter(const QModelIndex& index);
    // Enter in the "Usuario" column of a new row: the duplicate probe, then the new
    // user's rights row. True when the name was accepted.
    bool AceptarUsuario();

    // The grid column of a field.
    int columna(const QString& field) const;
    // What leaving now would lose: the user row in edit, by its name; empty in browse mode.
    QString capturaPendiente() const;

    // ---- The user list
    kadmo::Report& QuickRep1();
    void previewReport() override;
    bool printerSetup() override;
    const kadmo::ReportPrinterSettings* printerSettings() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void construir();
    void construirDerechos();
    void construirReporte();
    void cargarGlifos();
    void mostrarDerechos();
    void casillaCambiada(const QString& columna, bool marcada);
    void abrirDerechos();
    void rechazarNombreLargo();
    void ajustarListas();
    void modoEdicion(bool on);
    bool grabarEnTransaccion();
    void recuperarEdicion(const QVariantMap& usuario, bool usuarioNuevo, const QString& llave,
                          const QVariantMap& derechos, bool derechosNuevos);
    void soltarDatasets();

    std::unique_ptr<kadmo::Report> m_reporte;
    // The shared datasets, as long as they live (the window may outlive the data module).
    QPointer<kadmo::Dataset> m_usuarios;
    QPointer<kadmo::Dataset> m_derechos;
    bool m_nombreAceptado = false;
    bool m_cargando = false;
    bool m_autoApplyUsuarios = true;
    bool m_autoApplyDerechos = true;
};

extern TFRMControlUsuarios* FRMControlUsuarios;
