#pragma once
#include <QString>
#include <QStringList>

namespace kadmo::test {

// Database files of a test installation on a small file system of their own (a tmpfs), which
// a test fills to the last byte and empties again: a real full disk under the engine, not an
// injected failure. The files move onto it and a symbolic link stays at each one's place, so
// the installation opens them where it always does. Mounting needs root; where it cannot be
// done, available() is false and reason() says why, for the test to skip.
//
// Make it before any attachment to those databases opens and let it go after the last one
// is closed.
class DiscoDeBases {
public:
    DiscoDeBases(const QStringList& archivos, const QString& montaje, int megas = 32);
    ~DiscoDeBases();
    DiscoDeBases(const DiscoDeBases&) = delete;
    DiscoDeBases& operator=(const DiscoDeBases&) = delete;

    bool available() const { return m_montado; }
    QString reason() const { return m_motivo; }

    // The disk full: every free byte of the file system taken by one file, and then every
    // free page inside each database taken by rows of tables of its own, so that the next
    // write that needs a new page has to grow the file, and cannot. Throws std::runtime_error.
    void llenar();
    // `insercion` (one row, with "?" for a number that makes it unique) run on `archivo`, one
    // commit each, until the engine refuses one: the table's pages have no room left.
    static int llenarTabla(const QString& archivo, const QString& insercion, int desde);
    // The filling file removed: the space is there again.
    void liberar();
    qint64 libres() const;

private:
    void ocuparPaginasLibres(const QString& archivo);

    QStringList m_archivos;
    QString m_montaje;
    QString m_relleno;
    bool m_montado = false;
    QString m_motivo;
    int m_tablas = 0;
};

} // namespace kadmo::test
