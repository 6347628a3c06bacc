#pragma once
// What the catalog windows' tests share: statements on the clinic database, counting rows,
// and typing into a cell of a catalog's grid as its user does.
#include "datamodulesfixture.h"
#include "testinstallation.h"

#include "client/catalogos/catalogo.h"
#include "client/catalogos/enlacecatalogos.h"
#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"

#include <QSqlQuery>

#include <functional>
#include <memory>

namespace kadmo::test::catalogos {

// The administrator's workstation the catalog windows' tests stand on: a test installation
// (`antesDeAbrir` fills its databases before the data modules open them), the modules
// published, the main window logged in on campus LRV in 2026, the catalogs registered.
class EstacionCatalogos {
public:
    explicit EstacionCatalogos(const QString& ciudad = QStringLiteral("Larvento"),
                               const std::function<void()>& antesDeAbrir = {})
    {
        m_inst = std::make_unique<TestInstallation>(true);
        if (antesDeAbrir)
            antesDeAbrir();
        m_modulos = std::make_unique<Modulos>();
        m_modulos->publicar();
        m_main = std::make_unique<TFRM000>();
        m_main->Login.Cd = "LRV";
        m_main->Login.Usuario = "admin";
        m_main->Ciudad = ciudad;
        m_main->Year = 2026;
        FRM000 = m_main.get();
        ::catalogos::registrar();
    }
    ~EstacionCatalogos()
    {
        FRM000 = nullptr;
        m_main.reset();
        m_modulos.reset();
        m_inst.reset();
    }
    EstacionCatalogos(const EstacionCatalogos&) = delete;
    EstacionCatalogos& operator=(const EstacionCatalogos&) = delete;

    TestInstallation& instalacion() { return *m_inst; }
    TFRM000& main() { return *m_main; }

private:
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<Modulos> m_modulos;
    std::unique_ptr<TFRM000> m_main;
};

inline void sql(const QString& s) { TestInstallation::exec(Installation::clinicDatabase(), s); }

// The first column of the first row of a query on the clinic database.
inline QVariant uno(const QString& consulta)
{
    QSqlQuery q(DMOdonto->Qry000->connection()->database());
    if (!q.exec(consulta) || !q.next())
        return QVariant();
    return q.value(0);
}

inline int cuenta(const QString& tabla, const QString& where)
{
    return uno("select count(*) from " + tabla + " where " + where).toInt();
}

// Types a value into a cell of the current row and presses Enter on it, as the grid does.
inline bool teclearEn(::catalogos::TCatalogo& w, int columna, const QVariant& valor)
{
    const QModelIndex i = w.Modelo->index(w.Modelo->currentRow(), columna);
    w.DBGrid1->setCurrentIndex(i);
    w.Modelo->setData(i, valor);
    return w.DBGrid1Enter(i);
}

inline bool teclear(::catalogos::TCatalogo& w, const QString& campo, const QVariant& valor)
{
    return teclearEn(w, w.columna(campo), valor);
}

inline QStringList textos(kadmo::RecordingSink& sink) { return sink.last().document.texts(); }

} // namespace kadmo::test::catalogos
