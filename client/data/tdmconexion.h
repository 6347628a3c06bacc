#pragma once
#include "platform/data/connection.h"

#include <QObject>
#include <functional>

namespace kadmo {
class IniFile;
}
class TDMLocal;
class QLineEdit;

// The explicit transaction of the payment registration and the receipt cancellation,
// on the clinic connection.
class Transaction {
public:
    explicit Transaction(kadmo::Connection* connection) : m_connection(connection) {}
    kadmo::Connection* connection() const { return m_connection; }
    void StartTransaction() { m_connection->startTransaction(); }
    void Commit() { m_connection->commit(); }
    void Rollback() { m_connection->rollback(); }
    bool Active() const { return m_connection->inTransaction(); }

private:
    kadmo::Connection* m_connection;
};

// Every connection of the client and the engine switch: which engine is used is read
// from [SQL] cliente when the data modules are created, and stays for the run.
class TDMConexion : public QObject {
    Q_OBJECT
public:
    // `settings` gives the main window's current settings object (it can be replaced
    // during the run, so it is asked each time).
    TDMConexion(std::function<const kadmo::IniFile*()> settings, TDMLocal* local, QObject* parent = nullptr);
    ~TDMConexion() override;

    static const QString ErrorConexion;
    // The line the user reads under it: which database did not open and why, as far as the
    // engine's answer tells (the engine's own words go to the box's details).
    static QString causaDeLaFalla(const kadmo::Connection& connection, const kadmo::DbError& error);

    // "Firebird", "Informix" or whatever the file holds (compared exactly).
    QString engineValue() const;

    void DataModuleCreate();
    void DataModuleDestroy();

    // Mandatory-field checks of the Enter-key handlers: an empty field gets the box
    // "Campo " + Campo + " Obligatorio." and the focus back; the caller goes on either way.
    // A text of blanks counts as filled.
    void Obligatorio(QLineEdit* ObjEdit, const QString& Campo);
    // The same for a data-aware text edit.
    void Obligatorio1(QLineEdit* ObjEdit, const QString& Campo);
    // The same for a data-aware telephone mask edit: empty is the untouched mask
    // "(   )   -    "; a partly typed number counts as filled.
    void Obligatorio2(QLineEdit* ObjEdit, const QString& Campo);
    static const QString MascaraTelefonoVacia;
    // The edit's text as the user sees it, literals and blanks of a mask included.
    static QString textoConMascara(const QLineEdit* edit);

    kadmo::Connection* FBLocal;
    kadmo::Connection* FBOdonto;
    kadmo::Connection* FBFinanzas;
    kadmo::Connection* FBEscolares;
    kadmo::Connection* FBCtrclinicas;
    kadmo::Connection* InfxOdonto;
    kadmo::Connection* InfxFinanzas;
    kadmo::Connection* InfxEscolar;
    kadmo::Connection* InfxCtrClinicas;
    Transaction FDTransaction1;

    // Points the clinic and finance connections at the databases the local connection rows
    // name and opens them (the set-up program does it whatever engine the file names).
    void applyLocalRows();

private:
    kadmo::Connection* firebird(const QString& name, const QString& database);
    kadmo::Connection* informix(const QString& name);

    // Opens `c`, remembered as the one being opened should it fail.
    void abrir(kadmo::Connection* c);

    std::function<const kadmo::IniFile*()> m_settings;
    TDMLocal* m_local;
    kadmo::Connection* m_abriendo = nullptr;
};

extern TDMConexion* DMConexion;
