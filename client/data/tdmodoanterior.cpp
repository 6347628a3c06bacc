/*
 * Prepares the statements that follow one patient through the previous system. ConsultaAdmision
 * finds the person by name and yields a folio and an expediente; the folio serves Antecedentes,
 * the expediente serves ConsultaAnticipos and Edo, and the nota_vta these return serves the
 * queries on a single note. The constructor binds everything to the Firebird connection, and
 * DataModuleCreate then rebinds it for the engine in use, so it belongs between construction and
 * the first open.
 */
#include "client/data/tdmodoanterior.h"

#include "client/data/dmsupport.h"
#include "client/data/tdmconexion.h"

using kadmo::FieldType;

TDMOdoAnterior* DMOdoAnterior = nullptr;

TDMOdoAnterior::TDMOdoAnterior(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMOdoAnterior"), parent), m_conexion(conexion)
{
    constexpr FieldType Int = FieldType::Integer;
    constexpr FieldType Str = FieldType::String;
    // Read from conexion right here, so the connection module must already be built when this
    // constructor runs.
    kadmo::Connection* fb = conexion->FBCtrclinicas;

    // Cancelled files are never listed: an admission shows with each of its files
    // that is still alive.
    ConsultaAdmision
        = add(QStringLiteral("ConsultaAdmision"), fb,
              QStringLiteral("select a.folio, d.paterno, d.materno, d.paciente, d.edad, d.sexo,"
                             " d.tipopaciente, d.domicilio, d.colonia, d.ciudad, d.cod_postal, d.fecha_nac,"
                             " e.expediente, e.centro, e.status"
                             " from admision a"
                             " join datosgenerales d on d.folio=a.folio"
                             " join expedientes e on e.folio=a.folio"
                             " where d.paterno like :paterno and d.materno like :materno"
                             " and d.paciente like :nombre and coalesce(e.status, '')<>'CA'"
                             " order by d.paterno, d.materno, d.paciente, e.expediente"));
    // The three names are like patterns and the caller supplies the wildcards: 'LOP%' finds every
    // surname starting with LOP, while plain 'LOP' matches only that exact text. A null name
    // column matches no pattern, not even '%'.
    dm::declareParams(ConsultaAdmision, {{"PATERNO", Str}, {"MATERNO", Str}, {"NOMBRE", Str}});

    // Lists the advances that still have a balance. The coalesce calls matter: in SQL a null
    // status compared with 'CA' is neither true nor false, so without them notes and files with no
    // status would vanish from the list.
    ConsultaAnticipos = add(QStringLiteral("ConsultaAnticipos"), fb,
                            QStringLiteral("select a.nota_vta, a.expediente, a.paterno, a.materno, a.paciente,"
                                           " a.importe_tot, a.saldo, r.nota_vta, r.fecha, r.status, e.status"
                                           " from anticipos a"
                                           " join registrovtas r on r.nota_vta=a.nota_vta"
                                           " join expedientes e on e.expediente=a.expediente"
                                           " where a.expediente=:expediente and a.saldo>0"
                                           " and coalesce(r.status, '')<>'CA' and coalesce(e.status, '')<>'CA'"
                                           " order by r.fecha, a.nota_vta"));
    dm::declareParams(ConsultaAnticipos, {{"EXPEDIENTE", Str}});
    dm::moneyFields(ConsultaAnticipos, {QStringLiteral("IMPORTE_TOT"), QStringLiteral("SALDO")});

    Antecedentes
        = add(QStringLiteral("Antecedentes"), fb, QStringLiteral("select * from antecedentes where folio=:folio"));
    dm::declareParams(Antecedentes, {{"FOLIO", Int}});

    // An aggregate without grouping returns one row even when the note has no movements; the value
    // is then null, so test the value and not whether the dataset is empty.
    EstadoCuenta = add(QStringLiteral("EstadoCuenta"), fb,
                       QStringLiteral("select max(consec) from estadocuenta where nota_vta=:nota_vta"));
    dm::declareParams(EstadoCuenta, {{"NOTA_VTA", Str}});

    // The join is there only to drop movements of cancelled notes. A movement whose note is
    // missing from registrovtas is dropped as well.
    Edo = add(QStringLiteral("Edo"), fb,
              QStringLiteral("select e.nota_vta, e.expediente, e.matricula, e.tipo_mov, e.fecha_mov, e.concepto,"
                             " e.importe, e.saldo, e.saldo_ant, e.consec, e.recibopago, e.tipopago"
                             " from estadocuenta e"
                             " join registrovtas r on r.nota_vta=e.nota_vta"
                             " where e.expediente=:expediente and coalesce(r.status, '')<>'CA'"
                             " order by e.nota_vta, e.tipo_mov, e.consec, e.saldo"));
    dm::declareParams(Edo, {{"EXPEDIENTE", Str}});
    dm::moneyFields(Edo, {QStringLiteral("IMPORTE"), QStringLiteral("SALDO"), QStringLiteral("SALDO_ANT")});

    NotaAnticipo
        = add(QStringLiteral("NotaAnticipo"), fb,
              QStringLiteral("select centro, prestacion, tipo, servicio, area, prog, empleado, nombre, paterno,"
                             " materno, paciente, tipopago, anticipo"
                             " from registrovtas where nota_vta=:nota"));
    dm::declareParams(NotaAnticipo, {{"NOTA", Str, 8}});
    dm::moneyFields(NotaAnticipo, {QStringLiteral("ANTICIPO")});

    // In line order, so that the statement finds the laboratory in the note's first line.
    Detallevtas1 = add(QStringLiteral("Detallevtas1"), fb,
                       QStringLiteral("select d.tipopago, d.nota_vta, d.clave, d.laboratorio, l.descr"
                                      " from detallevtas d"
                                      " left join listaprecios l on l.clave=d.clave"
                                      " where d.nota_vta=:nota_vta"
                                      " order by d.clave"));
    // The left join keeps lines whose clave is not in the price list, with a null descr; an inner
    // join would lose such a line together with its laboratorio. Rows come sorted by clave.
    dm::declareParams(Detallevtas1, {{"NOTA_VTA", Str, 8}});

    TipoServicio1 = add(QStringLiteral("TipoServicio1"), fb,
                        QStringLiteral("select tipo, descr from tiposervicio where tipo=:tipo"));
    dm::declareParams(TipoServicio1, {{"TIPO", Str, 4}});

    ClasifServ1 = add(QStringLiteral("ClasifServ1"), fb,
                      QStringLiteral("select tipo, servicio, descr, tipo_serv, aplicadesc, edadmin, edadmax"
                                     " from clasifservicios where tipo=:tipo and servicio=:servicio order by descr"));
    dm::declareParams(ClasifServ1, {{"TIPO", Str, 4}, {"SERVICIO", Str}});

    LabExt1 = add(QStringLiteral("LabExt1"), fb, QStringLiteral("select * from labexternos where subsubcta=:lab"));
    dm::declareParams(LabExt1, {{"LAB", Str, 5}});

    // An update, so it is executed and returns no rows. It is keyed by file number alone, so each
    // row with that number changes. A file set to 'CA' disappears from ConsultaAdmision and
    // ConsultaAnticipos, but not from Edo, which tests the note's status only.
    ExpStatus = add(QStringLiteral("ExpStatus"), fb,
                    QStringLiteral("update expedientes set status=:status where expediente=:exp"));
    dm::declareParams(ExpStatus, {{"STATUS", Str}, {"EXP", Str}});

    // Has no statement of its own; the code that uses it must set one first.
    Qry000 = add(QStringLiteral("Qry000"), fb);
}

void TDMOdoAnterior::DataModuleCreate()
{
    // The same statements serve both connections, so a change to any SQL above has to be valid on
    // either engine.
    bindForEngine(m_conexion->engineValue(), m_conexion->FBCtrclinicas, m_conexion->InfxCtrClinicas);
}
