#include "testinstallation.h"

#include "huellainstalacion.h"

#include "client/data/tdmconexion.h"
#include "platform/data/connection.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <stdexcept>

namespace kadmo::test {

namespace {

// KADMO_PRUEBAS_SIN_PLANTILLAS set: every installation made by the installer, as before
// the templates (to compare the two, or to rule the templates out).
bool g_fromTemplate = !qEnvironmentVariableIsSet("KADMO_PRUEBAS_SIN_PLANTILLAS");

QString templatesFolder() { return QStringLiteral(KADMO_PLANTILLAS_DIR); }

// The template of one kind of installation: what made it (the scripts and the installer,
// by their fingerprint), the day (the demo's rows are dated today) and the options.
QString templateName(const Installation::Options& o)
{
    return QStringLiteral("%1-%2-%3%4%5")
        .arg(QStringLiteral(KADMO_HUELLA_INSTALACION).left(16),
             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QLatin1String(o.demo ? "d" : "n"),
             QLatin1String(o.recorrido ? "r" : "n"), QLatin1String(o.producto ? "p" : "n"));
}

const QString kUsers = QStringLiteral("usuarios-de-prueba.txt");

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw std::runtime_error(QStringLiteral("no se pudo crear %1").arg(target).toStdString());
        } else if (info.fileName() != kUsers) {
            // QFile::copy keeps the permissions: the settings and account files stay the owner's.
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::copy(source, target))
                throw std::runtime_error(QStringLiteral("no se pudo copiar %1").arg(source).toStdString());
        }
    }
}

void writeUsers(const QString& file, const QList<Installation::Usuario>& users)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("no se pudo escribir la lista de usuarios de la plantilla");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTextStream out(&f);
    for (const Installation::Usuario& u : users)
        out << u.usuario << '\t' << u.password << '\t' << u.acceso << '\t' << u.nombre << '\n';
}

QList<Installation::Usuario> readUsers(const QString& file)
{
    QList<Installation::Usuario> users;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("falta la lista de usuarios de la plantilla");
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList c = in.readLine().split(QLatin1Char('\t'));
        if (c.size() == 4)
            users.append({c.at(0), c.at(1), c.at(2), c.at(3)});
    }
    return users;
}

// The template's folder, made by the installer when this run has none yet. Another test
// program making the same one at the same time waits for it.
QString templateFor(const Installation::Options& options, const QString& root)
{
    const QString folder = templatesFolder();
    QDir().mkpath(folder);
    const QString made = folder + QLatin1Char('/') + templateName(options);
    QLockFile lock(made + QStringLiteral(".lock"));
    // Only a lock whose program died is taken over; making a template may take long.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("no se pudo tomar el candado de la plantilla");
    if (!QFileInfo::exists(made + QLatin1Char('/') + kUsers)) {
        QDir(made).removeRecursively();
        const QString work = made + QStringLiteral(".haciendo");
        QDir(work).removeRecursively();
        if (!QDir().mkpath(work))
            throw std::runtime_error("no se pudo crear la carpeta de la plantilla");
        Paths::setRoot(work);
        try {
            const QList<Installation::Usuario> users = Installation::create(options);
            writeUsers(work + QLatin1Char('/') + kUsers, users);
        } catch (...) {
            Paths::setRoot(root);
            QDir(work).removeRecursively();
            throw;
        }
        Paths::setRoot(root);
        if (!QDir().rename(work, made))
            throw std::runtime_error("no se pudo guardar la plantilla");
    }
    return made;
}

} // namespace

void TestInstallation::setFromTemplate(bool on) { g_fromTemplate = on; }

TestInstallation::TestInstallation(bool demo, bool recorrido, bool producto)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    m_previousRoot = qEnvironmentVariable("KADMO_ROOT");
    Installation::Options options;
    options.demo = demo;
    options.recorrido = demo && recorrido;
    options.artwork = false;
    options.producto = !demo && producto;
    if (!g_fromTemplate) {
        Paths::setRoot(m_dir.path());
        m_users = Installation::create(options);
        return;
    }
    const QString made = templateFor(options, m_dir.path());
    copyTree(made, m_dir.path());
    m_users = readUsers(made + QLatin1Char('/') + kUsers);
    Paths::setRoot(m_dir.path());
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
        // The fault point got its body from another attachment: the statements the modules
        // keep prepared still call it as it was, as a workstation does until it restarts after
        // an update of the schema.
        if (DMConexion)
            for (Connection* c : {DMConexion->FBOdonto, DMConexion->FBFinanzas})
                if (c)
                    c->dropKeptStatements();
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
