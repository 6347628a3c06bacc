#pragma once
#include "client/caja/destinos.h"
#include "platform/currency.h"
#include "platform/ui/datasetmodel.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariant>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;
class TFRMAlumnos;
class TFRM401_5;

namespace kadmo {
class Dataset;
}

// A look-up combo over a dataset: the drop-down lists the chosen columns of every row,
// the box shows one of them, and choosing a row moves the dataset to it. closeUp() is
// emitted when the user chooses a row from the list. A filter hides the rows of the
// drop-down whose shown columns do not contain a text; the dataset itself is not filtered.
class LkComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LkComboBox(QWidget* parent = nullptr);

    void setListSource(kadmo::Dataset* dataset, const QString& keyField, const QString& listField,
                       const QList<kadmo::DatasetModel::Column>& columns);
    kadmo::Dataset* dataset() const;
    kadmo::DatasetModel* datasetModel() const { return m_model; }
    QTableView* listView() const { return m_view; }

    // The key of the chosen row; null while nothing is chosen.
    QVariant keyValue() const;
    bool hasChoice() const { return currentIndex() >= 0; }
    // Chooses the row with that key and moves the dataset there, as a choice from the list
    // would (closeUp() is not emitted); false when no row has it.
    bool selectKey(const QVariant& key);
    void clearChoice();
    // Moves the dataset to the chosen row; false when nothing is chosen.
    bool posicionar();

    void setFilterText(const QString& text);
    QString filterText() const { return m_filter; }
    // Rows of the drop-down the filter leaves shown.
    int visibleRows() const;

signals:
    void closeUp();

private:
    void applyFilter();
    void restoreChoice();

    kadmo::DatasetModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QString m_keyField;
    QString m_filter;
    QVariant m_key;
};

// "   Apertura de Expedientes": the cashier picks an authorised admission and the patient
// class (with its employee) for the sale of a patient file (service class AE).
//
// The live setting [Expedientes] guardar, read at each showing, picks the mode:
//  - assign (off): the choice is handed to the calling window (DestinoApertura) and left
//    for the payment registration: DMOdonto.AdmisionesAU on the chosen admission,
//    DMIngresosCaja.PrestacionSB on the chosen class, and the employee accessors below;
//  - generate (on): the file is registered at once with no payment note, with the
//    student's loan and the carried-over balance, all in one transaction.
//
// Created once at start-up and shown through kadmo::Modal::exec after setDestino() (given
// again at every showing: closing forgets it); it refuses to run without a caller. The reset runs once per showing (showEvent calls
// FormShow(); a test that drives the dialog through a Modal::Script calls FormShow()).
// It is itself the student picker's caller while the picker is open from here.
class TFRM401_1 : public QDialog, public DestinoAlumno {
    Q_OBJECT
public:
    explicit TFRM401_1(QWidget* parent = nullptr);

    // ---- public fields
    bool Continuar = false;    // the birth date was accepted: the focus moves on to the class
    bool ContPrestamo = false; // the student may receive one more lent file

    // ---- whole-run dialogs this one opens, set by start-up; while unset their
    // step answers that the list is not available
    TFRMAlumnos* alumnos = nullptr;
    TFRM401_5* prestados = nullptr;

    void setDestino(DestinoApertura* destino) { m_destino = destino; }
    DestinoApertura* destino() const { return m_destino; }

    // ---- controls
    LkComboBox* LkComboBox1 = nullptr;   // DMOdonto.AdmisionesAU, key FOLIO
    LkComboBox* LkComboBox2 = nullptr;   // DMIngresosCaja.PrestacionSB, key PRESTACION
    QToolButton* SpeedButton1 = nullptr; // the admission list's filter row on/off
    QLineEdit* EditFiltro = nullptr;     // the filter row
    QGroupBox* GroupBoxEmpleado = nullptr;
    QLineEdit* Edit3 = nullptr;             // "No.Empleado"
    QLineEdit* Edit4 = nullptr;             // "Nombre"
    QLabel* Label6 = nullptr;               // "Dependencia"
    QLabel* Label7 = nullptr;               // unit key, one blank, unit description
    QGroupBox* GroupBoxMatricula = nullptr; // "Matricula"
    QLineEdit* Edit6 = nullptr;             // the student's matrícula
    QLineEdit* Edit7 = nullptr;             // the student's full name
    QGroupBox* GroupBoxSaldo = nullptr;     // "Saldo Sistema Externo"
    QLineEdit* CEdit1 = nullptr;            // "Saldo Anterior"
    QPushButton* BitBtn1 = nullptr;         // "Asignar Admisión" / "Generar Expediente"
    QPushButton* BitBtn2 = nullptr;         // "&Cerrar Ventana"

    // ---- what the payment registration reads after an assign
    int folioAdmision() const;              // the chosen admission's FOLIO (0 none)
    int edadAdmision() const;               // its EDAD
    int prestacion() const;                 // the chosen class (0 none)
    QString empleadoNumero() const;         // Edit3
    int numEmpleado() const;                // Edit3 as a number, 0 when empty
    QString empleadoNombre() const;         // Edit4
    QString dependencia() const;            // Label7: unit key, blank, description
    QString dependenciaDescripcion() const; // the unit description alone (empty: no employee)
    bool empleadoValidado() const { return m_empleadoValido; }
    bool alumnoAceptado() const { return m_alumnoAceptado; }

    // The mode as the last showing read it.
    bool generar() const { return m_generar; }
    bool educativo() const { return m_educativo; }

    // The balance box's amount; nothing for text that is not an amount of 0 or more.
    std::optional<kadmo::Currency> saldo() const;

    // ---- operations
    void Limpiar();
    void Nulos();
    // The birth-date check of the chosen admission's patient; sets Continuar.
    void ValidaNombre(const QString& paterno, const QString& materno, const QString& nombre, const QDate& fechaNac);
    // The loan-limit check of a student; sets ContPrestamo and returns it.
    bool ValidaPrestamo(int matricula, const QString& alumno);

    // Whether an employee of that type may take that patient class: classes 2, 3, 4 and 11
    // take types 1 and 3, classes 5, 6, 7 and 12 types 2 and 3, any other class above 1 type 3.
    static bool TipoEmpleadoAceptado(int prestacion, int tipoEmpleado);

    // Refuses (message, Rejected) when no caller was given; otherwise the real modal loop.
    int exec() override;
    // Closing forgets the caller.
    void done(int r) override;

    // DestinoAlumno: the picker's chosen student.
    void asignarAlumno(const QString& nombre) override;

    // Texts the dialog shows.
    static const QString Titulo;
    static const QString SinDestino;
    static const QString SinAlumnos;
    static const QString SinPrestados;
    static const QString MatriculaNoNumerica;
    static const QString SaldoInvalido;
    static const QString ErrorGenerar;
    static const QString EmpleadoNoCorresponde;
    static const QString MatriculaNoRegistrada;
    static const QString PreguntaPrestamo;

public slots:
    void FormShow();
    void FormActivate();
    void SpeedButton1Click();
    void LkComboBox1CloseUp();
    void LkComboBox2CloseUp();
    void Edit3KeyEnter();
    void Edit6KeyEnter();
    void CEdit1KeyEnter();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construirAdmision(QVBoxLayout* raiz);
    void construirEmpleado(QVBoxLayout* raiz);
    void construirAlumno(QVBoxLayout* raiz);
    void construirSaldo(QVBoxLayout* raiz);
    void construirBotones(QVBoxLayout* raiz);
    void conectar();
    void enlazar();
    bool conDestino();
    void limpiarEmpleado();
    void limpiarAlumno();
    void aceptarAlumno(const QString& nombre, int matricula);
    void alumnoListo();
    bool listoParaGenerar(QString* motivo) const;
    void asignar();

    // A generated file: the chosen admission, class, student and balance, and the year and
    // campus of its number.
    struct DatosApertura {
        int folio = 0;
        QString centro, centroDesc;
        QString paterno, materno, paciente, nombrePaciente;
        int clase = 0;
        kadmo::Currency importe;
        QString alumno;
        int matricula = 0;
        int anio = 0;
        QString cd, cent;
    };
    DatosApertura datosApertura();
    void generarExpediente();
    bool preguntarSalida(const DatosApertura& d);
    void canalizarAdmision(const DatosApertura& d);
    void registrarExpediente(const DatosApertura& d, const QString& expediente, qint32 folExp);
    void registrarSaldo(const DatosApertura& d, const QString& expediente);
    void Prestamo(const QString& expediente, int matricula);
    void terminar(int clase, const QString& centro, const QString& centroDesc);
    int anioTrabajo() const;

    DestinoApertura* m_destino = nullptr;
    bool m_generar = false;
    bool m_educativo = false;
    bool m_conSaldo = false;
    bool m_empleadoValido = false;
    bool m_alumnoAceptado = false;
    int m_matricula = 0;
    QString m_dependenciaDesc;
    bool m_filtro = false;
    bool m_darSalida = false;
    bool m_enPicker = false;
    QString m_nombrePicker;
};

extern TFRM401_1* FRM401_1;
