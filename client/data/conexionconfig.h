#pragma once
#include <QString>

// The database account and the name of the institution's Informix server. They are
// installation settings kept outside kadmo.ini, in a file only its owner can read,
// because kadmo.ini is shown and edited by the control panel.
struct ConexionConfig {
    QString usuario = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("masterkey");
    QString servidorInformix = QStringLiteral("odontologia");

    // Empty when the file was read; else the Spanish sentence saying that it is missing or
    // cannot be read, so that whoever uses the defaults above says so instead of trying the
    // factory account as if it were the installation's.
    QString problema;

    // C:\KADMO\Ini\conexion.ini under the installation root.
    static QString fileName();
    // Missing file or keys keep the defaults above; a missing or unreadable file is told in
    // `problema`.
    static ConexionConfig load();
    void save() const;
};
