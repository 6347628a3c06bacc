#pragma once
#include "update/actualizador.h"

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;

namespace kadmo {
class IniFile;
}

// The updater's one window: the progress of the update, which it runs once, at its first
// activation. It closes itself when the client has been started; after a stop it stays
// open with its message, and closing it starts the client again.
class TLauncher : public QWidget {
    Q_OBJECT
public:
    explicit TLauncher(kadmo::actualizacion::Entorno entorno, QWidget* parent = nullptr);
    ~TLauncher() override;

    QLabel* Label0 = nullptr; // headline
    QLabel* Label1 = nullptr; // detail
    QLabel* Label2 = nullptr; // "Espere mientras se actualizan todos los archivos"
    QLabel* Image1 = nullptr; // the product's logo
    QProgressBar* Barra = nullptr;
    QString skintheme; // at most 40
    int Year = 0;

    void FormCreate();
    void FormActivate();
    // A transfer's progress: the bar in KiB, repainted at once.
    void FTPWork(int kib);

    kadmo::actualizacion::Actualizador& actualizador() { return *m_actualizador; }
    bool procedimientoCorrido() const { return m_corrido; }

    // The pauses of the real program: the time passes with the window answering.
    static void esperarAtendiendo(int milisegundos);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<kadmo::IniFile> m_ini;
    std::unique_ptr<kadmo::actualizacion::Actualizador> m_actualizador;
    bool m_corrido = false;
    bool m_enCurso = false;
};

extern TLauncher* Launcher;
