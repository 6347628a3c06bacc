#pragma once
#include <QDialog>
#include <QString>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace kadmo {
class DBRadioGroup;
}

// "Registrar Admisiones": an authorised admission without a cashier's note. The front desk
// types the patient's surnames, name, birth date and gender; Enter in "Nombre" warns of a
// probable duplicate, leaving the birth date computes the age, and "&Generar Admisión"
// registers the admission with its general data and empty history in one transaction, then
// offers to open the questionnaire on the new folio.
//
// Created once at start-up, shown by its menu command on top of the other windows without
// being modal. Every activation starts a new entry (the boxes the user typed are cleared),
// except the return from the window's own message boxes and a patient typed and not yet
// registered: that one is kept, and closing the window with it asks first.
class TFRM403 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM403(QWidget* parent = nullptr);

    // Gives start-up its factory and the menu's "Registrar Pacientes" its command.
    static void registrar();

    QString TipoPaciente; // "I" or "A", from the age

    QLineEdit* Edit1 = nullptr; // "Paterno"
    QLineEdit* Edit2 = nullptr; // "Materno"
    QLineEdit* Edit3 = nullptr; // "Nombre"
    QDateEdit* DateEdit1 = nullptr;
    QLineEdit* Edit4 = nullptr; // "Edad", read-only
    // "Género": its arrows choose, as the questionnaire's groups do; RadioGroup2 holds its
    // buttons.
    kadmo::DBRadioGroup* Genero = nullptr;
    QRadioButton* Femenino = nullptr;
    QRadioButton* Masculino = nullptr;
    QButtonGroup* RadioGroup2 = nullptr;
    QLabel* Panel1 = nullptr;       // the registered folio
    QPushButton* BitBtn1 = nullptr; // "&Generar Admisión"
    QPushButton* BitBtn2 = nullptr; // "&Cerrar Ventana"

    // The folio of the last admission registered here (0 none).
    int folio() const { return m_folio; }

    // "&Generar Admisión" enabled when "Materno", "Nombre" and a non-zero age are there and a
    // gender is chosen.
    void Nulos();
    // Shows the window as its menu command does: a new entry, on top, not modal.
    void mostrar();

    static const QString FechaNoMenor;
    static const QString FueraDeRango;
    static const QString PreguntaLlenar;
    static const QString ErrorRegistro;
    static const QString PreguntaCerrar;

    // A patient typed and not registered yet (names or a birth date other than today's).
    bool capturaPendiente() const;

public slots:
    void FormActivate();
    void Edit3KeyDown(); // Enter in "Nombre": the duplicate check
    void DateEdit1Exit();
    void RadioGroup2Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // Esc: closes as "&Cerrar Ventana" does.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limpiar();
    // The birth date, checked; false (with its message, the age emptied and the button
    // disabled) when it is not before today or gives an age out of range.
    bool fechaValida(bool avisar);
    QString sexo() const;
    void entregarAlCuestionario(int folio);
    // The window's own boxes: their coming and going does not count as leaving the window.
    void aviso(const QString& texto);
    bool pregunta(const QString& texto);
    // False when the user chose to keep a typed patient rather than close.
    bool puedeCerrar();

    QStringList captura() const;

    int m_folio = 0;
    // What was on screen when the last admission was registered: that patient is not lost.
    QStringList m_registrado;
    int m_propios = 0;
    bool cajaPropia() const; // the active window is a box opened over this one
    bool m_volverDePropio = false;
    bool m_revisandoFecha = false;
};

extern TFRM403* FRM403;
