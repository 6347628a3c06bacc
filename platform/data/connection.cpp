#include "platform/data/connection.h"

#include "platform/app/terminacion.h"
#include "platform/data/keptstatements.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <ibase.h>

namespace kadmo {

namespace {
std::atomic<int> g_serial{0};

QString keyOf(const QString& line) { return line.section(QLatin1Char('='), 0, 0).trimmed(); }
} // namespace

Connection::Connection(const QString& name, DriverKind kind, QObject* parent)
    : QObject(parent), m_name(name), m_kind(kind)
{
    m_qtName = QStringLiteral("%1#%2").arg(name).arg(++g_serial);
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(m_qtName))
        QSqlDatabase::removeDatabase(m_qtName);
}

QString Connection::param(const QString& key) const
{
    for (const QString& line : m_params)
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1);
    return {};
}

void Connection::setParam(const QString& key, const QString& value)
{
    for (QString& line : m_params) {
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
            line = key + QLatin1Char('=') + value;
            return;
        }
    }
    m_params.append(key + QLatin1Char('=') + value);
}

bool Connection::connected() const
{
    if (!QSqlDatabase::contains(m_qtName))
        return false;
    return QSqlDatabase::database(m_qtName, false).isOpen();
}

QString Connection::odbcConnectionString() const
{
    QStringList parts;
    const QString dsn = param(QStringLiteral("ODBCAdvanced"));
    if (!dsn.isEmpty())
        parts << QStringLiteral("DSN=") + dsn;
    const QString server = param(QStringLiteral("Server"));
    if (!server.isEmpty())
        parts << QStringLiteral("SERVER=") + server;
    const QString database = param(QStringLiteral("Database"));
    if (!database.isEmpty())
        parts << QStringLiteral("DATABASE=") + database;
    return parts.join(QLatin1Char(';'));
}

QString Connection::serverOf(const QString& database)
{
    const qsizetype dos = database.indexOf(QLatin1Char(':'));
    if (dos <= 1 || database.left(dos).contains(QLatin1Char('\\')) || database.left(dos).startsWith(QLatin1Char('/')))
        return {};
    return database.left(dos).toLower();
}

void Connection::open()
{
    if (connected())
        return;
    if (QSqlDatabase::contains(m_qtName))
        QSqlDatabase::removeDatabase(m_qtName);
    QSqlDatabase db;
    if (m_kind == DriverKind::Firebird) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_qtName);
        QString database = param(QStringLiteral("Database"));
        const QString server = param(QStringLiteral("Server"));
        if (!server.isEmpty())
            database = server + QLatin1Char(':') + database;
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_qtName);
        db.setDatabaseName(odbcConnectionString());
    }
    db.setUserName(param(QStringLiteral("User_Name")));
    db.setPassword(param(QStringLiteral("Password")));
    if (!db.isValid())
        throw DbError(QStringLiteral("No se encontró el controlador de base de datos de %1.").arg(m_name));
    const bool opened = db.open();
    // The engine's first attach, a failed one too, leaves its own SIGTERM and SIGINT handlers
    // in place of the program's, and under them the end of the session would be lost.
    terminacion::reponer();
    if (!opened) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_qtName);
        throw DbError::fromDriver(text);
    }
    m_inTransaction = false;
    m_attachmentId = 0;
    if (m_kind == DriverKind::Firebird) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select current_connection from rdb$database")) && q.next())
            m_attachmentId = q.value(0).toLongLong();
        // The driver runs such a read in a transaction of its own and commits it.
    }
    emit connectedChanged(true);
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_qtName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        // The engine refuses to detach an attachment with a transaction open.
        m_kept.reset();
        m_transactionStatements.reset();
        if (!db.isOpen())
            return;
        if (m_inTransaction)
            db.rollback();
        m_inTransaction = false;
        db.close();
    }
    emit connectedChanged(false);
}

QSqlDatabase Connection::database()
{
    ensureOpen();
    return QSqlDatabase::database(m_qtName, false);
}

unsigned Connection::attachmentHandle()
{
    if (m_kind != DriverKind::Firebird)
        return 0;
    QSqlDatabase db = database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return handle.value<isc_db_handle>();
}

fb::KeptStatements* Connection::keptStatements()
{
    if (m_kind != DriverKind::Firebird || !m_keepStatements)
        return nullptr;
    if (!m_kept) {
        const unsigned attachment = attachmentHandle();
        if (!attachment)
            return nullptr;
        // Enough for every look-up of the open windows; the oldest unused one goes first.
        m_kept = std::make_unique<fb::KeptStatements>(attachment, 64);
    }
    return m_kept.get();
}

void Connection::dropKeptStatements()
{
    m_kept.reset();
    m_transactionStatements.reset();
}

fb::KeptStatements* Connection::transactionStatements()
{
    if (m_kind != DriverKind::Firebird)
        return nullptr;
    if (!m_transactionStatements) {
        const unsigned attachment = attachmentHandle();
        if (!attachment)
            return nullptr;
        m_transactionStatements
            = std::make_unique<fb::KeptStatements>(attachment, 96, fb::KeptStatements::Kind::AnyStatement);
    }
    return m_transactionStatements.get();
}

void Connection::dropAttachment()
{
    const qint64 id = m_attachmentId;
    m_inTransaction = false;
    close();
    endAttachment(id);
}

void Connection::setKeepStatements(bool on)
{
    m_keepStatements = on;
    if (!on)
        m_kept.reset();
}

void Connection::startTransaction()
{
    QSqlDatabase db = database();
    if (inTransaction())
        throw DbError(QStringLiteral("Ya hay una transacción abierta en %1.").arg(m_name));
    if (!db.transaction()) {
        if (!lostAttachment(db.lastError()))
            throw DbError::fromDriver(db.lastError().text());
        db = QSqlDatabase(); // the old handle must not outlive the reconnection
        reconnect();
        db = database();
        if (!db.transaction())
            throw DbError::fromDriver(db.lastError().text());
    }
    m_inTransaction = true;
}

void Connection::commit()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        m_inTransaction = false;
        // Qt's Firebird driver forgets its transaction when a commit fails, so the rollback
        // above does nothing while the engine keeps the transaction and its locks, and the
        // attachment cannot be detached with it open: the next try of the same work would
        // wait on those locks for good. Ending the attachment through the engine's
        // monitoring tables makes it roll the transaction back; the next use opens the
        // connection afresh.
        dropAttachment();
        throw DbError::fromDriver(text);
    }
    m_inTransaction = false;
}

bool Connection::lostAttachment(const QSqlError& error)
{
    return lostAttachment(error.databaseText() + QLatin1Char(' ') + error.driverText());
}

bool Connection::lostAttachment(const QString& text)
{
    static const char* const kSigns[] = {
        "Error writing data to the connection",
        "Error reading data from the connection",
        "connection shutdown",
        "connection lost to database",
        "Connection lost to database",
        "Unable to complete network request",
        // The client library no longer knows the attachment (ended under a failed start, or
        // by a reconnection that did not come through): only opening it again goes on.
        "invalid database handle",
    };
    for (const char* sign : kSigns)
        if (text.contains(QLatin1String(sign)))
            return true;
    return false;
}

void Connection::reconnect()
{
    if (inTransaction())
        throw DbError(QStringLiteral("La conexión con %1 se perdió durante una transacción.").arg(m_name));
    qWarning("%s: la conexión se perdió; se abre de nuevo.", qPrintable(m_name));
    // The old attachment is gone with the server: its detach fails, which is expected.
    close();
    open();
}

bool Connection::answers()
{
    if (m_kind != DriverKind::Firebird || !connected())
        return true;
    isc_db_handle db = attachmentHandle();
    if (!db)
        return true;
    ISC_STATUS_ARRAY status;
    // A ping only fails when the attachment no longer reaches its server (restarted, or the
    // network dropped it): a statement would fail there the same way.
    fb_ping(status, &db);
    return !(status[0] == 1 && status[1] != 0);
}

void Connection::endAttachment(qint64 id)
{
    if (m_kind != DriverKind::Firebird || id <= 0)
        return;
    const QString side = m_qtName + QStringLiteral("#fin");
    {
        QSqlDatabase main = QSqlDatabase::database(m_qtName, false);
        QSqlDatabase db = QSqlDatabase::cloneDatabase(main, side);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id)))
                qWarning("%s: no se pudo terminar la conexión %lld después de una confirmación fallida: %s",
                         qPrintable(m_name), id, qPrintable(q.lastError().text()));
            db.close();
        } else {
            qWarning("%s: no se pudo abrir una conexión para terminar la conexión %lld: %s", qPrintable(m_name), id,
                     qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(side);
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    m_inTransaction = false;
    if (!db.rollback())
        throw DbError::fromDriver(db.lastError().text());
}

} // namespace kadmo
