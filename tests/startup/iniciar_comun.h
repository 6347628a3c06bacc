#pragma once
#include "queryrows.h"
#include "tiniciar.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "client/shell/asistente.h"

namespace iniciar {

// What a database holds, one text per row, through a connection of its own.
inline QStringList filas(const QString& archivo, const QString& sql)
{
    static int n = 0;
    kadmo::Connection c(QStringLiteral("iniciar%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(), sql);
}

inline QString ajuste(const char* seccion, const char* clave)
{
    return kadmo::IniFile(kadmo::Paths::settingsFile()).readString(QLatin1String(seccion), QLatin1String(clave));
}

// The installer's part: password and origin, the shutdown time, the engine, "&Finalizar".
// Returns the boxes shown.
inline QStringList configurar(const QString& password, const QString& origen, const QTime& apagado, int motor)
{
    kadmo::Messages::Script cajas;
    TIniciar w;
    w.Edit4a->setText(password);
    w.Edit6->setText(origen);
    w.TimeEdit1->setTime(apagado);
    w.WControl1->setCurrentPage(4);
    if (motor >= 0)
        w.ComboBox2->setCurrentIndex(motor);
    w.WControl1->Finalizar->click();
    return cajas.texts();
}

} // namespace iniciar
