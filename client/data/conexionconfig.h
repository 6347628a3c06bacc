#pragma once
#include <QString>

// The database account and the name of the institution's Informix server. They are
// installation settings kept outside kadmo.ini, in a file only its owner can read,
// because kadmo.ini is shown and edited by the control panel.
struct ConexionConfig {
    QString usuario = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("masterkey");
    QString servidorInformix = QStringLiteral("odontologia");

    // C:\KADMO\Ini\conexion.ini under the installation root.
    static QString fileName();
    // Missing file or keys keep the defaults above.
    static ConexionConfig load();
    void save() const;
};
