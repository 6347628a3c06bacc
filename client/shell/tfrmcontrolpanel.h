#pragma once
#include <QDialog>

class TDMConexion;

// The control panel and live settings. Created right after the data modules, before
// every other dialog: its creation checks that the clinic connection is open.
class TFRMControlPanel : public QDialog {
    Q_OBJECT
public:
    explicit TFRMControlPanel(QWidget* parent = nullptr);

    void FormCreate();

    // The start-up check: without an open clinic connection of the engine named in the
    // settings the client is asked to end (it ends when it reaches its message loop).
    static bool clinicConnectionOpen(const TDMConexion& conexion);
};

extern TFRMControlPanel* FRMControlPanel;
