#pragma once
#include <QDialog>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace kadmo {
class Dataset;
}

// How the urgent row keeps its time: always 24-hour "HH:mm", whatever the dialog shows.
namespace urgencia {

// "HH:mm" of a time (seconds dropped): 00:30, 13:05.
QString horaGuardada(const QTime& hora);
// A time as typed or shown in 12-hour form ("12:30 a.m.", "1:05 p.m.", "01:05 PM",
// "1:05 p. m.") or already in 24-hour form ("13:05"), as "HH:mm"; empty when it is not a time.
std::optional<QString> hora24(const QString& texto);
// A stored HORA ("HH:mm", or an old 12-hour text) as a time; invalid when it is none.
QTime horaDe(const QString& guardada);

} // namespace urgencia

// "Urgencias": the data of an urgent treatment (vital signs, glucose, date, time, type,
// treatment and authorisation) of the folio loaded in the questionnaire. It edits the row of
// DMOdonto->AdmisionUrgente1 (or the dataset it is given), which the questionnaire has open in
// edit or insert mode before it shows the dialog; the dialog writes nothing to the database:
// the questionnaire's "Registrar" or "Autorización" does. One instance lives for the whole run
// and is shown through kadmo::Modal::exec.
//
// "Continuar >>" runs what the questionnaire gave it (its Nulos and the buttons it enables)
// and closes; the dialog sets nothing of the questionnaire itself.
class TFRM301_3 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM301_3(QWidget* parent = nullptr, kadmo::Dataset* dataset = nullptr);
    ~TFRM301_3() override;

    void setDataset(kadmo::Dataset* dataset) { m_dataset = dataset; }
    kadmo::Dataset* dataset() const;

    // False at every activation; true once "Continuar >>" was pressed.
    bool Ban = false;

    // What "Continuar >>" runs in the questionnaire, after the row took the dialog's values:
    // `listaAlumnos` is true when the questionnaire's "Lista de Alumnos" is to be enabled
    // (access level "MA" with "[Admisiones] canalizado" on).
    std::function<void(bool listaAlumnos)> alContinuar;

    // The row's values shown in the controls (activation does it).
    void cargar();
    // The controls' values written to the row (pending edit); false (after a message) when
    // a value is not accepted or the row is not being edited.
    bool escribir();
    // Whether the row has the four values "Continuar >>" needs: a glucose level, vital
    // signs, a treatment and an authorisation.
    bool completo() const;

    static const QString Titulo;  // "Urgencias"
    static const QString Leyenda; // "Solo en caso de Tratamiento de URGENCIA, llenar lo siguiente"

    // ---- Controls
    QLabel* Label1 = nullptr;            // the legend
    QLineEdit* DBEdit36 = nullptr;       // "T/A " SIGNOSVITALES
    QLineEdit* DBEdit37 = nullptr;       // "Nivel de Glucosa" NIVELGLUCOSA
    QDateEdit* DBDateEdit1 = nullptr;    // "Fecha" FECHA
    QTimeEdit* DBTimeEdit1 = nullptr;    // "Hora" HORA, 12-hour display
    QRadioButton* Quirurgico = nullptr;  // TIPOURGENCIA "0"
    QRadioButton* Endodontico = nullptr; // TIPOURGENCIA "1"
    QPlainTextEdit* DBMemo1 = nullptr;   // "Tratamiento" TRATAMIENTO
    QLineEdit* DBEdit4 = nullptr;        // "Autorización" AUTORIZACION
    QPushButton* BitBtn1 = nullptr;      // "Continuar >>"

public slots:
    void FormActivate();
    void DBEdit36KeyDown(); // Enter in "T/A "
    void DBEdit37KeyDown(); // Enter in "Nivel de Glucosa"
    void DBEdit4KeyDown();  // Enter in "Autorización"
    void BitBtn1Click();    // "Continuar >>"
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kadmo::Dataset* m_dataset = nullptr;
    QButtonGroup* m_tipo = nullptr;
};

extern TFRM301_3* FRM301_3;
