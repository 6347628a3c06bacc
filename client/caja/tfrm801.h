#pragma once
#include "client/caja/reparacion.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Recibos Incompletos": checks the login cash box's note counter against its highest
// registered note and repairs it (see caja::repararRecibos). Made at start-up, shown
// modally by its menu command; the highest note is read again at every activation.
class TFRM801 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM801(QWidget* parent = nullptr);

    // Gives start-up its factory and the menu's "Recibos Incompletos" its command.
    static void registrar();

    QLabel* Label5 = nullptr;       // H, under "Ultimo Folio Registrado:"
    QPushButton* BitBtn1 = nullptr; // "&Procesar Verificación"
    QPushButton* BitBtn2 = nullptr; // "&Cerrar Ventana" (also Esc)

    // The highest note shown (H).
    int UltimaNota = 0;
    // What the last verification did.
    const caja::ResultadoReparacion& resultado() const { return m_resultado; }

    // Reads H again and shows the dialog modally (kadmo::Modal).
    int mostrar();

public slots:
    void FormActivate();
    void BitBtn1Click();

protected:
    bool event(QEvent* e) override;

private:
    void mostrarUltima(int h);

    caja::ResultadoReparacion m_resultado;
    bool m_enMensaje = false; // a box of the dialog's own is up: coming back is no new activation
};

extern TFRM801* FRM801;
