#pragma once
#include "platform/report/report.h"
#include "platform/report/reportprovider.h"

#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kadmo {
class Dataset;
class DatasetModel;
class StoredProc;
class DBGrid;
} // namespace kadmo

// "Prestamo de Expedientes": clinic staff look up a student or a file, lend the paper file
// to the student, take it back, and print the loan reports and the blank clinical-history
// form of a lent file. Lives for the whole run; the menu command sets Ban to false and
// shows it modally. The main window's printer set-up uses its centre report when no cash
// cut is open.
class TFRM503 : public QDialog, public kadmo::ReportProvider {
    Q_OBJECT
public:
    explicit TFRM503(QWidget* parent = nullptr);
    ~TFRM503() override;

    // ---- public fields
    bool Ban = false;      // a report preview is open: showing the dialog again keeps its boxes
    bool Encontro = false; // the last rules found exactly the maximum of open loans

    // ---- controls
    QLabel* Label1 = nullptr;         // "Prestamo de Expedientes"
    QGroupBox* RadioGroup1 = nullptr; // "Buscar por"
    QRadioButton* RadioMatricula = nullptr;
    QRadioButton* RadioExpediente = nullptr;
    QWidget* FilaMatricula = nullptr;
    QWidget* FilaExpediente = nullptr;
    QLineEdit* Edit6 = nullptr;          // matrícula
    QLineEdit* Edit7 = nullptr;          // student's name (read-only)
    QLineEdit* Edit2 = nullptr;          // file number
    QToolButton* SpeedButton1 = nullptr; // the file picker
    QLineEdit* Edit3 = nullptr;          // paternal surname
    QLineEdit* Edit4 = nullptr;          // maternal surname
    QLineEdit* Edit5 = nullptr;          // given names
    QWidget* PanelSelector = nullptr;    // the file picker, hidden at first
    QToolButton* SpeedButton2 = nullptr; // the picker's filter row on/off
    QLineEdit* EditFiltro = nullptr;
    kadmo::DBGrid* GridSelector = nullptr;
    kadmo::DBGrid* DBGrid1 = nullptr; // the loans found (DMOdonto.PrestamoExp2)
    QPushButton* BitBtn1 = nullptr;   // "Prestar Exp."
    QPushButton* BitBtn2 = nullptr;   // "Regresar Exp."
    QPushButton* BitBtn3 = nullptr;   // "Imprimir H.C."
    QPushButton* BitBtn4 = nullptr;   // "H.C. Alumno"
    QPushButton* BitBtn5 = nullptr;   // "&Expedientes Prestados"
    QPushButton* BitBtn6 = nullptr;   // "&Limpiar Campos"
    QLabel* Label9 = nullptr;         // the red banner

    bool porExpediente() const;
    void setPorExpediente(bool expediente);
    // Whether the last file look-up found the file in the box (lending needs it).
    bool expedienteHallado() const { return m_hallado; }
    kadmo::DatasetModel* modeloPrestamos() const { return m_modelo; }
    kadmo::DatasetModel* modeloSelector() const { return m_modeloSelector; }

    // ---- ReportProvider: the centre's loans
    void previewReport() override;
    bool printerSetup() override;
    const kadmo::ReportPrinterSettings* printerSettings() const override { return &m_impresora; }

    // Texts the dialog shows.
    static const QString Banner;
    static const QString PreguntaPrestar;
    static const QString Prestado;
    static const QString PreguntaDevuelto;
    // The return's question as it is asked, naming the loan's file and patient.
    static QString preguntaDevuelto(const QString& expediente, const QString& paciente);
    static const QString SinPrestamos;
    static const QString ExpedienteInvalido;
    static const QString MatriculaInvalida;
    static const QString MatriculaNoRegistrada;
    static const QString ErrorLectura;
    static const QString ErrorPrestar;
    static const QString ErrorRegresar;
    static const QString ErrorInforme;
    static const QString YaDevuelto;
    static const QString YaPrestado;
    static const QString SinLimite;

public slots:
    void Limpiar();          // the reset
    void RadioGroup1Click(); // a change of the search mode
    void Edit6KeyEnter();
    void Edit2KeyEnter();
    void SpeedButton1Click(); // the picker (F5 in the file box)
    void SpeedButton2Click(); // the picker's filter
    void SelectorElegir();    // the picker's current row chosen
    void DBGrid1CellClick();
    void BitBtn1Click(); // lend
    void BitBtn2Click(); // return
    void BitBtn3Click(); // clinical-history form
    void BitBtn4Click(); // the student's history
    void BitBtn5Click(); // the centre's loans
    void BitBtn6Click(); // "&Limpiar Campos"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    void enlazar();
    void ordenarFilas();
    // Each returns false when it stopped with a message.
    bool BuscarAlumno();
    bool BuscarExpediente(bool desdeReglas);
    // `trasRegreso`: run after a file came back, when nobody is asking to lend one, so the
    // reason a loan could not be made is not told.
    void ReglasPrestamo(bool trasRegreso = false);
    void abrirPrestamos(bool institucion);
    int maximo() const;
    void previsualizar(kadmo::Report& report);
    bool leer(const std::function<void()>& paso);
    int matricula() const; // 0 when the box holds no number

    QVBoxLayout* m_filas = nullptr;
    kadmo::Dataset* m_expe = nullptr;   // the file look-up, by number and campus
    kadmo::Dataset* m_cambio = nullptr; // the statement of a return
    // The dialog's own reads of what the work windows also read (the questionnaire edits the
    // general data, the payment window keeps its file picker and the registry look-ups).
    kadmo::StoredProc* m_selector = nullptr; // the centre's files (F5)
    kadmo::Dataset* m_abierto = nullptr;     // a file's open loan
    kadmo::Dataset* m_expedienteHC = nullptr;
    kadmo::Dataset* m_generales = nullptr;
    kadmo::Dataset* m_centro = nullptr;
    kadmo::StoredProc* m_padron = nullptr;
    kadmo::Dataset* m_posgrado = nullptr;
    kadmo::Dataset* m_unidades = nullptr;
    kadmo::DatasetModel* m_modelo = nullptr;
    kadmo::DatasetModel* m_modeloSelector = nullptr;
    kadmo::ReportPrinterSettings m_impresora;
    bool m_hallado = false;
    bool m_porTecleo = false; // the box's file was typed after a row of the grid was chosen
    bool m_filtro = false;
};

extern TFRM503* FRM503;
