/*
 * Defines the finance datasets: the chart of accounts as a chain of linked levels, the banks and
 * their programs, the tax types and the payment procedures. The chart's SQL is generated from the
 * column names in kNivel, so the conditions, key fields and master links of the levels agree. The
 * constructor sets everything up on the Firebird connections, and DataModuleCreate() passes the
 * engine choice to bindForEngine().
 */
#include "client/data/tdmfinanzas.h"

#include "client/data/dmsupport.h"
#include "client/data/tdmconexion.h"

using kadmo::FieldType;

TDMFinanzas* DMFinanzas = nullptr;

namespace {
constexpr FieldType Int = FieldType::Integer;
constexpr FieldType Small = FieldType::SmallInt;
constexpr FieldType Str = FieldType::String;

// The path columns of the chart's levels, from the top.
const char* const kNivel[] = {"GENEROID", "GRUPOID", "CGRUBROID", "CUENTAID", "SUBCTAID"};

// "a.generoid=:generoid and ..." for the first `n` levels (`param`), or the matching
// condition against cg_matrizdi.
QString pathCondition(int n, bool param)
{
    // For two levels the parameter form is "a.generoid=:generoid and a.grupoid=:grupoid"; the
    // other form is "m.generoid_a=a.generoid and m.grupoid_a=a.grupoid". For zero levels the
    // result is empty, so a caller must not add "and" after it.
    QStringList parts;
    for (int i = 0; i < n; ++i) {
        const QString col = QString::fromLatin1(kNivel[i]).toLower();
        parts << (param ? QStringLiteral("a.%1=:%1").arg(col) : QStringLiteral("m.%1_a=a.%1").arg(col));
    }
    return parts.join(QStringLiteral(" and "));
}

// Level runs from 1 to 5. Level 2 on cg_grupo filters by :generoid, keeps only groups for which
// cg_matrizdi has a row with the same generoid and grupoid, and sorts by grupoid.
QString nivelSql(const char* table, int level)
{
    QString sql = QStringLiteral("select * from %1 a where ").arg(QLatin1String(table));
    // The top level has no parent to filter by, so neither the condition nor its "and" is written.
    if (level > 1)
        sql += pathCondition(level - 1, true) + QStringLiteral(" and ");
    sql += QStringLiteral("exists (select 1 from cg_matrizdi m where %1) order by a.%2")
               .arg(pathCondition(level, false), QString::fromLatin1(kNivel[level - 1]).toLower());
    return sql;
}

QStringList path(int n)
{
    // path(2) is GENEROID, GRUPOID. A level uses its full path as key and the path one shorter as
    // the link to its parent.
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QLatin1String(kNivel[i]);
    return p;
}
} // namespace

TDMFinanzas::TDMFinanzas(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMFinanzas"), parent), m_conexion(conexion)
{
    // The module spans two databases: the chart, programs, users and payment procedures are on
    // finance, while the bank datasets and Qry000 are on the clinic connection.
    kadmo::Connection* fin = conexion->FBFinanzas;
    kadmo::Connection* odo = conexion->FBOdonto;

    // The first-run wizard appends the finance user through it.
    UsuarioID = add(QStringLiteral("UsuarioID"), fin,
                    QStringLiteral("select usuarioid, app_login, mpo from cg_usuario where app_login=:usuario"));
    dm::declareParams(UsuarioID, {{"USUARIO", Str}});
    UsuarioID->setKeyFields({QStringLiteral("USUARIOID")});

    Programas = add(QStringLiteral("Programas"), fin, QStringLiteral("select * from programa"));
    // The same query as a second dataset, so each keeps its own current row.
    Programas1 = add(QStringLiteral("Programas1"), fin, QStringLiteral("select * from programa"));

    kadmo::Dataset* master = nullptr;
    const char* const tables[] = {"cg_genero", "cg_grupo", "cg_rubro", "cg_cuenta", "cg_subcta"};
    const char* const names[] = {"cgenero", "cgrupo", "crubro", "ccuenta", "csubcta"};
    kadmo::Dataset** members[] = {&cgenero, &cgrupo, &crubro, &ccuenta, &csubcta};
    // Going from the top down guarantees that the parent dataset exists when a level links to it.
    // The three arrays must keep the order of kNivel, since one index picks the table, the dataset
    // name and the member.
    for (int level = 1; level <= 5; ++level) {
        kadmo::Dataset* d = add(QLatin1String(names[level - 1]), fin, nivelSql(tables[level - 1], level));
        d->setKeyFields(path(level));
        // At level 1 this path is empty, so there are no parameters to type; at level 3 it types
        // GENEROID and GRUPOID.
        for (const QString& p : path(level - 1))
            d->paramByName(p).setDataType(Small);
        // crubro takes GENEROID and GRUPOID from the current row of cgrupo, so moving in one level
        // changes what the levels below show.
        if (master)
            d->setMasterSource(master, path(level - 1));
        *members[level - 1] = d;
        master = d;
    }

    // This last level has no master, unlike the five above: whoever opens it must first fill in
    // all five parameters.
    csubsubcta = add(QStringLiteral("csubsubcta"), fin,
                     QStringLiteral("select a.subsubctaid, a.nomenclatura, a.descripcion from cg_subsubcta a where ")
                         + pathCondition(5, true)
                         + QStringLiteral(" and exists (select 1 from cg_matrizdi m where %1) order by a.subsubctaid")
                               .arg(pathCondition(5, false)));
    dm::declareParams(
        csubsubcta,
        {{"GENEROID", Small}, {"GRUPOID", Small}, {"CGRUBROID", Small}, {"CUENTAID", Small}, {"SUBCTAID", Small}});

    tipodeiva = add(QStringLiteral("tipodeiva"), fin, QStringLiteral("select * from cg_tipodeiva"));
    tipodeiva->setKeyFields({QStringLiteral("TIPODEIVA")});
    clasificacioniva
        = add(QStringLiteral("clasificacioniva"), fin, QStringLiteral("select * from cg_clasificacioniva"));
    clasificacioniva->setKeyFields({QStringLiteral("TIPODEIVA"), QStringLiteral("CLASIFICACIONID")});

    Bancos = add(QStringLiteral("Bancos"), odo, QStringLiteral("select * from cg_banco"));
    Bancos->setKeyFields({QStringLiteral("BANCOID")});
    // The query reads all banks and the filter hides those whose TIPOMONEDA is not 1; BancosMN
    // puts the same condition in its SQL.
    Bancos->setFilter([](kadmo::Dataset& d) { return d.fieldByName(QStringLiteral("TIPOMONEDA")).asInteger() == 1; });

    BancoPrograma = add(QStringLiteral("BancoPrograma"), odo,
                        QStringLiteral("select * from cg_bancoporprograma where bancoid=:bancoid"));
    dm::declareParams(BancoPrograma, {{"BANCOID", Int}});
    BancoPrograma->setKeyFields({QStringLiteral("BANCOID"), QStringLiteral("PROGRAMAID")});
    // The programs follow the bank that is current in Bancos.
    BancoPrograma->setMasterSource(Bancos, {QStringLiteral("BANCOID")});

    BancosMN = add(QStringLiteral("BancosMN"), odo, QStringLiteral("select * from cg_banco where tipomoneda=1"));
    BancosDL = add(QStringLiteral("BancosDL"), odo, QStringLiteral("select * from cg_banco where tipomoneda=2"));
    BancosMN->setReadOnly(true);
    BancosDL->setReadOnly(true);

    for (kadmo::Dataset* d :
         {Programas, Programas1, csubsubcta, tipodeiva, clasificacioniva, Bancos, BancoPrograma, BancosMN, BancosDL})
        dm::noAutoEdit(d);

    BorrarPago = add<kadmo::StoredProc>(QStringLiteral("BorrarPago"), fin);
    // Both parameters are inputs by default, as in the two procedures below.
    dm::declareProc(BorrarPago, QStringLiteral("BORRARPAGO"), {{"NUM_CAJA", Int}, {"NOTA_VTA", Int}});
    inserta_vw_recibopago = add<kadmo::StoredProc>(QStringLiteral("inserta_vw_recibopago"), fin);
    dm::declareProc(inserta_vw_recibopago, QStringLiteral("INSERTA_VW_RECIBOPAGO"), {{"V_CAJA", Int}, {"V_NOTA", Int}});
    CancelarPago = add<kadmo::StoredProc>(QStringLiteral("CancelarPago"), fin);
    dm::declareProc(CancelarPago, QStringLiteral("CANCELARPAGO"), {{"NUM_CAJA", Int}, {"NOTA_VTA", Int}});

    // Created without SQL, so its user must set the text before opening it.
    Qry000 = add(QStringLiteral("Qry000"), odo);
}

void TDMFinanzas::DataModuleCreate()
{
    bindForEngine(m_conexion->engineValue(), m_conexion->FBFinanzas, m_conexion->InfxFinanzas);
}
