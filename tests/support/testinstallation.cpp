#include "testinstallation.h"

#include "platform/data/connection.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace kadmo::test {

TestInstallation::TestInstallation(bool demo, bool recorrido, bool producto)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    m_previousRoot = qEnvironmentVariable("KADMO_ROOT");
    Paths::setRoot(m_dir.path());
    Installation::Options options;
    options.demo = demo;
    options.recorrido = demo && recorrido;
    options.artwork = false;
    options.producto = !demo && producto;
    m_users = Installation::create(options);
}

TestInstallation::~TestInstallation() { Paths::setRoot(QString()); }

void TestInstallation::setSetting(const QString& section, const QString& key, const QString& value)
{
    IniFile(Paths::settingsFile()).writeString(section, key, value);
}

void TestInstallation::removeSetting(const QString& section, const QString& key)
{
    IniFile(Paths::settingsFile()).deleteKey(section, key);
}

void TestInstallation::failProcedure(const QString& databaseFile, const QString& procedure)
{
    if (!m_faultsReady) {
        Installation::runScript(Installation::clinicDatabase(), QStringLiteral("test_fallas"));
        Installation::runScript(Installation::financeDatabase(), QStringLiteral("test_fallas"));
        m_faultsReady = true;
    }
    exec(databaseFile, QStringLiteral("insert into kadmo_fallas (procedimiento) values (?)"), {procedure.toUpper()});
}

void TestInstallation::exec(const QString& databaseFile, const QString& sql, const QVariantList& values)
{
    Connection c(QStringLiteral("prueba"), DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + databaseFile, QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    QSqlQuery q(c.database());
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

} // namespace kadmo::test
