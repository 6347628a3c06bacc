#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// What a command shows while the window it opens is not part of this version yet: the
// command still runs its own steps (closing the open work window, the admission filter)
// and tells the user, in place of the window, that the function is not available.
class TFRMPendiente : public QWidget {
    Q_OBJECT
public:
    static const QString Aviso; // "Esta función aún no está disponible en esta versión de KADMO."

    // `funcion`: the caption of the command, shown as the window's title.
    explicit TFRMPendiente(const QString& funcion, QWidget* parent = nullptr);

    QString funcion() const { return m_funcion; }

    QLabel* Label1 = nullptr;       // the notice
    QPushButton* BitBtn1 = nullptr; // "&Cerrar"

private:
    QString m_funcion;
};

// The work-window stand-in that is open, or null; cleared when it closes.
extern TFRMPendiente* FRMPendiente;

namespace pendiente {

// The notice as a message box, for the dialogs the menu shows (login re-entry, students
// list, file loans...) while they are not available; `funcion` is the box's caption.
void avisar(const QString& funcion);

} // namespace pendiente
