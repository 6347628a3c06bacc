// Admissions, patient files, file loans and students of the clinic module.
#include "client/data/tdmodonto.h"
#include "client/data/tdmodonto_p.h"

using kadmo::Dataset;
using kadmo::FieldType;
using namespace odonto;

// Runs after the catalogs: crearExpedientes passes CtroAtencion as a look-up source and
// crearAlumnos copies its SQL, so that pointer must already be set.
void TDMOdonto::crearAdmisiones(kadmo::Connection* fb)
{
    crearAdmision(fb);
    crearExpedientes(fb);
    crearPrestamosExpediente(fb);
    crearAlumnos(fb);
}

// Admissions.
void TDMOdonto::crearAdmision(kadmo::Connection* fb)
{
    // Loading an admission takes both the folio and the centre, so a folio belonging to another
    // centre comes back empty. Writing goes by FOLIO alone.
    Admision1 = add(QStringLiteral("Admision1"), fb,
                    QStringLiteral("select * from admision where folio=:folio and centro=:cent"));
    enteros(Admision1, {"FOLIO"});
    editable(Admision1, {QStringLiteral("FOLIO")});

    DatosGenerales1
        = add(QStringLiteral("DatosGenerales1"), fb, QStringLiteral("select * from datosgenerales where folio=:folio"));
    enteros(DatosGenerales1, {"FOLIO"});
    editable(DatosGenerales1, {QStringLiteral("FOLIO")});

    Antecedentes1
        = add(QStringLiteral("Antecedentes1"), fb, QStringLiteral("select * from antecedentes where folio=:folio"));
    enteros(Antecedentes1, {"FOLIO"});
    editable(Antecedentes1, {QStringLiteral("FOLIO")});

    AdmisionUrgente1
        = add(QStringLiteral("AdmisionUrgente1"), fb, QStringLiteral("select * from admurgente where folio=:folio"));
    enteros(AdmisionUrgente1, {"FOLIO"});
    editable(AdmisionUrgente1, {QStringLiteral("FOLIO")});

    PlanTratamiento1 = add(QStringLiteral("PlanTratamiento1"), fb,
                           QStringLiteral("select * from plantratamiento where folio=:folio order by prioridad"));
    enteros(PlanTratamiento1, {"FOLIO"});
    // A plan has several lines under one folio, so PRIORIDAD is needed in the key to single out
    // the line that a post or delete is meant for.
    editable(PlanTratamiento1, {QStringLiteral("FOLIO"), QStringLiteral("PRIORIDAD")});

    // The statement selects by centre and starting date only, and the inner join leaves out
    // admissions that have no datosgenerales row. Status is not tested here but in the filter
    // below.
    CargarAdmisiones
        = add(QStringLiteral("CargarAdmisiones"), fb,
              QStringLiteral("select a.folio, a.fecha, a.status, d.paterno, d.materno, d.paciente, d.fecha_nac "
                             "from admision a join datosgenerales d on d.folio=a.folio "
                             "where a.centro=:cent and a.fecha>=:fecha order by a.folio desc"));
    fechas(CargarAdmisiones, {"FECHA"});
    soloLectura(CargarAdmisiones);
    // Works on the rows already fetched: those with a status other than AU are read from the
    // database but stay hidden. Code that needs them must lift this filter, not change the SQL.
    CargarAdmisiones->setFilter(
        [](Dataset& d) { return d.fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("AU"); });

    // The names are like patterns, with wildcards supplied by the caller, but the birth date must
    // be equal. A patient whose fecha_nac is null is therefore never found here, whatever the
    // names.
    ConsultaAdmision = add(QStringLiteral("ConsultaAdmision"), fb,
                           QStringLiteral("Select a.folio,a.fecha,a.num_caja,a.nota_vta,a.status,d.paterno,d.materno,"
                                          "d.paciente,d.edad,d.fecha_nac,d.nombre from  admision a  inner join "
                                          "datosgenerales d on (a.folio = d.folio) Where d.paterno like :C1 And "
                                          "d.materno like :C2 And d.paciente like :C3 And d.fecha_nac = :FEC"));
    fechas(ConsultaAdmision, {"FEC"});
    soloLectura(ConsultaAdmision);

    DatosGenerales1a
        = add(QStringLiteral("DatosGenerales1a"), fb,
              QStringLiteral("select a.folio, a.fecha, a.num_caja, a.nota_vta, d.paterno, d.materno, d.paciente "
                             "from admision a join datosgenerales d on d.folio=a.folio "
                             "where a.num_caja=:caja and a.nota_vta=:nota"));
    enteros(DatosGenerales1a, {"CAJA"});

    // The left join separates two cases: no row means the folio does not exist, while a row with a
    // null expediente means the admission has no file yet. An admission with several files gives
    // one row for each.
    ExpedienteAdmision = add(QStringLiteral("ExpedienteAdmision"), fb,
                             QStringLiteral("select a.folio, e.expediente from admision a "
                                            "left join expedientes e on e.folio=a.folio where a.folio=:folio"));
    enteros(ExpedienteAdmision, {"FOLIO"});

    AdmisionNota = add(QStringLiteral("AdmisionNota"), fb,
                       QStringLiteral("select * from admision where num_caja=:caja and nota_vta=:nota"));
    enteros(AdmisionNota, {"CAJA", "NOTA"});
    soloLectura(AdmisionNota);

    // An update to be executed, not opened. It writes straight to the table, so an Admision1
    // already open on that folio keeps the old status until it is reopened.
    AdmStatus
        = add(QStringLiteral("AdmStatus"), fb, QStringLiteral("update admision set status=:status where folio=:folio"));
    enteros(AdmStatus, {"FOLIO"});

    // The name given to add and the procedure in the database differ: registra_admision_p runs
    // KDREGISTRA_ADMISION_P. Renaming one side does not touch the other.
    AdmisionesAU
        = procedimiento(add<kadmo::StoredProc>(QStringLiteral("AdmisionesAU"), fb), QStringLiteral("KDADMISIONESAU"));
    registra_admision_p = procedimiento(add<kadmo::StoredProc>(QStringLiteral("registra_admision_p"), fb),
                                        QStringLiteral("KDREGISTRA_ADMISION_P"));
    registra_datosgenerales_p = procedimiento(add<kadmo::StoredProc>(QStringLiteral("registra_datosgenerales_p"), fb),
                                              QStringLiteral("KDREGISTRA_DATOSGENERALES_P"));
    registra_antecedentes_p = procedimiento(add<kadmo::StoredProc>(QStringLiteral("registra_antecedentes_p"), fb),
                                            QStringLiteral("KDREGISTRA_ANTECEDENTES_P"));
    BorrarAdmision = procedimiento(add<kadmo::StoredProc>(QStringLiteral("BorrarAdmision"), fb),
                                   QStringLiteral("KDBORRARADMISION"));
}

// Patient files.
void TDMOdonto::crearExpedientes(kadmo::Connection* fb)
{
    // Joins the file to its general data, admission and centre, all with inner joins, so a file
    // lacking any of the three returns nothing. Number and centre are asked for together because
    // FolioExp can count per campus, which lets one number exist in more than one place.
    Expe = add(QStringLiteral("Expe"), fb,
               QStringLiteral("select distinct e.expediente, e.folio, e.prestacion, e.centro, e.num_empl, e.empleado, "
                              "e.dependencia, e.status, d.paterno, d.materno, d.paciente, d.edad, d.tipopaciente, "
                              "d.fecha_nac, a.canalizadoa, a.nombre, c.descr "
                              "from expedientes e join datosgenerales d on d.folio=e.folio "
                              "join admision a on a.folio=e.folio join ctroatencion c on c.centro=e.centro "
                              "where e.expediente=:expediente and e.centro=:centro"));
    soloLectura(Expe);

    Expedientes1
        = add<DatasetConBusquedas>(QStringLiteral("Expedientes1"), fb,
                                   QStringLiteral("select * from expedientes where folio=:folio order by expediente"));
    enteros(Expedientes1, {"FOLIO"});
    // Takes the CtroAtencion pointer now, which works because that dataset belongs to this module
    // and is already created.
    Expedientes1->addLookupField(QStringLiteral("LKOrigen"), FieldType::String, 80, {QStringLiteral("CENTRO")},
                                 CtroAtencion, {QStringLiteral("CENTRO")}, QStringLiteral("DESCR"));
    // The source is in another module that may not exist yet, so it is given by name and resolved
    // later.
    busquedaExterna(Expedientes1, QStringLiteral("LKPrestacion"), 100, {QStringLiteral("PRESTACION")},
                    QStringLiteral("DMIngresosCaja"), QStringLiteral("PrestacionSB"), {QStringLiteral("PRESTACION")},
                    QStringLiteral("DESCRIPCION"));

    // Shared by the three queries that follow. It relies on the aliases e, d and a, so each select
    // list and condition added around it has to use them, and it ends in a space so that the where
    // clause can be appended directly.
    const QString nombresExpediente = QStringLiteral("from expedientes e join datosgenerales d on d.folio=e.folio "
                                                     "join admision a on a.folio=e.folio ");
    Expedientes1a
        = add(QStringLiteral("Expedientes1a"), fb,
              QStringLiteral("select e.folio, e.nombre, d.paterno, d.materno, d.paciente, a.canalizadoa, a.nombre ")
                  + nombresExpediente + QStringLiteral("where e.expediente=:exp and e.centro=:centro"));
    soloLectura(Expedientes1a);

    // Both expedientes and admision have a nombre column; the alias alumno lets the one from the
    // admission be read under a name of its own.
    Expedientes1b = add(QStringLiteral("Expedientes1b"), fb,
                        QStringLiteral("select e.folio, e.nombre, d.paterno, d.materno, d.paciente, a.canalizadoa, "
                                       "a.nombre as alumno, e.num_empl ")
                            + nombresExpediente + QStringLiteral("where e.expediente=:expe and e.centro=:centro"));
    soloLectura(Expedientes1b);

    // Searches by campus instead of centre and returns e.centro, so the caller learns which centre
    // holds the file. The same number in two centres of the campus gives two rows.
    Expedientes2a = add(QStringLiteral("Expedientes2a"), fb,
                        QStringLiteral("select e.folio, e.nombre, e.centro, d.paterno, d.materno, d.paciente, "
                                       "a.canalizadoa, a.nombre ")
                            + nombresExpediente + QStringLiteral("where e.expediente=:exp and e.campus=:cd"));
    soloLectura(Expedientes2a);

    ExpNota = add(QStringLiteral("ExpNota"), fb,
                  QStringLiteral("select * from expedientes where num_caja=:caja and nota_vta=:nota"));
    enteros(ExpNota, {"CAJA", "NOTA"});
    soloLectura(ExpNota);

    // Common part of the two listings by centre, limited to files with status AU. It ends inside
    // the where clause, so whatever is appended must start with "and" or "order by".
    const QString expedientesCentro = QStringLiteral("select e.expediente, e.nombre, e.fecha_ap, e.centro, c.descr "
                                                     "from expedientes e join ctroatencion c on c.centro=e.centro "
                                                     "where e.centro=:centro and e.status='AU' ");
    ExpxFecha = add(QStringLiteral("ExpxFecha"), fb,
                    expedientesCentro + QStringLiteral("and e.fecha_ap=:fecha order by e.expediente"));
    fechas(ExpxFecha, {"FECHA"});
    soloLectura(ExpxFecha);

    // File numbers compared as text, so a range also takes other years' numbers.
    ExpexRang
        = add(QStringLiteral("ExpexRang"), fb,
              expedientesCentro + QStringLiteral("and e.expediente between :expe1 and :expe2 order by e.expediente"));
    // For example, between 00010/25 and 00012/25 brings 00011/24 and 00012/24 too, but not
    // 00010/24, which sorts before the lower bound.
    soloLectura(ExpexRang);

    CargarExp = procedimiento(add<kadmo::StoredProc>(QStringLiteral("CargarExp"), fb), QStringLiteral("KDCARGAREXP"));
    registra_expedientes_p = procedimiento(add<kadmo::StoredProc>(QStringLiteral("registra_expedientes_p"), fb),
                                           QStringLiteral("KDREGISTRA_EXPEDIENTES_P"));
    BorrarExpediente = procedimiento(add<kadmo::StoredProc>(QStringLiteral("BorrarExpediente"), fb),
                                     QStringLiteral("KDBORRAREXPEDIENTE"));
}

// File loans.
void TDMOdonto::crearPrestamosExpediente(kadmo::Connection* fb)
{
    // Has no condition, so opening it loads the whole loan table; CONSEC is the key that ties each
    // edit to its row.
    PrestamoExp = add(QStringLiteral("PrestamoExp"), fb, QStringLiteral("select * from prestamo_exp"));
    editable(PrestamoExp, {QStringLiteral("CONSEC")});

    PrestamoExp1
        = add(QStringLiteral("PrestamoExp1"), fb,
              QStringLiteral("select * from prestamo_exp where expediente=:exp and centro=:cent and status='PR'"));

    PrestamoExp2 = add(QStringLiteral("PrestamoExp2"), fb);
    // With no statement at this point, the table to write to is named explicitly. Whatever SQL is
    // set later must return CONSEC, the key for the edits, and CENTRO, which the calculated field
    // reads.
    PrestamoExp2->setUpdateTable(QStringLiteral("prestamo_exp"));
    editable(PrestamoExp2, {QStringLiteral("CONSEC")});
    PrestamoExp2->addCalculatedField(QStringLiteral("CLNombreCentro"), FieldType::String, 80);
    PrestamoExp2->onCalcFields = [this](Dataset& d) { PrestamoExp2CalcFields(d); };

    // Both student queries start from this text, and the inner join hides a loan whose centre is
    // not in the catalog. PrestamoExp3 narrows it to status PR; PrestamoExp4 keeps every status,
    // highest consec first.
    const QString prestamosAlumno = QStringLiteral("select p.*, c.descr from prestamo_exp p "
                                                   "join ctroatencion c on c.centro=p.centro where p.matricula=:mat");
    PrestamoExp3 = add(QStringLiteral("PrestamoExp3"), fb, prestamosAlumno + QStringLiteral(" and p.status='PR'"));
    enteros(PrestamoExp3, {"MAT"});
    PrestamoExp4 = add(QStringLiteral("PrestamoExp4"), fb, prestamosAlumno + QStringLiteral(" order by p.consec desc"));
    enteros(PrestamoExp4, {"MAT"});

    CargarPrestamoExp
        = add(QStringLiteral("CargarPrestamoExp"), fb,
              QStringLiteral("select * from prestamo_exp where campus=:cd and centro=:centro and status='PR' "
                             "order by matricula, expediente"));
    soloLectura(CargarPrestamoExp);

    // Returns one row even for a student without loans, holding 0, so read the value; an emptiness
    // test would say nothing.
    PrestamoExpCount
        = add(QStringLiteral("PrestamoExpCount"), fb,
              QStringLiteral("select count(*) from prestamo_exp where matricula=:matricula and status='PR'"));
    enteros(PrestamoExpCount, {"MATRICULA"});

    // Unlike the query above, this one returns the loan rows themselves, so here an empty result
    // does mean that the student has no PR loan of that file.
    PrestamoExpCount1 = add(QStringLiteral("PrestamoExpCount1"), fb,
                            QStringLiteral("select * from prestamo_exp where matricula=:matricula and "
                                           "expediente=:expediente and status='PR'"));
    enteros(PrestamoExpCount1, {"MATRICULA"});
}

// Students.
void TDMOdonto::crearAlumnos(kadmo::Connection* fb)
{
    // Copies the statement text as it stands now. Any change to the catalog's SQL made before this
    // line carries over, and it must keep returning CENTRO and DESCR for the look-up below.
    CtroAtencionAlumnos = add(QStringLiteral("CtroAtencionAlumnos"), fb, CtroAtencion->sql());
    soloLectura(CtroAtencionAlumnos);
    ListaAlumnos = add(QStringLiteral("ListaAlumnos"), fb, QStringLiteral("select * from listalumnos"));
    editable(ListaAlumnos, {QStringLiteral("MATRICULA")});
    ListaAlumnos->addLookupField(QStringLiteral("LKCentro"), FieldType::String, 80, {QStringLiteral("CENTRO")},
                                 CtroAtencionAlumnos, {QStringLiteral("CENTRO")}, QStringLiteral("DESCR"));

    const QString unAlumno = QStringLiteral("select * from listalumnos where matricula=:matricula");
    BuscarAlumno = add(QStringLiteral("BuscarAlumno"), fb, unAlumno);
    enteros(BuscarAlumno, {"MATRICULA"});

    // The import posts row after row and applies them together at the end.
    ListaAlumnos1 = add(QStringLiteral("ListaAlumnos1"), fb, QStringLiteral("select * from listalumnos"));
    editable(ListaAlumnos1, {QStringLiteral("MATRICULA")});
    // Must follow editable, which turns auto-apply on; in the opposite order each imported row
    // would be written on its own.
    ListaAlumnos1->setAutoApply(false);

    ListaAlumnos1a = add(QStringLiteral("ListaAlumnos1a"), fb, unAlumno);
    enteros(ListaAlumnos1a, {"MATRICULA"});

    // Sets trabajos to the value passed in and does not add to it, so the caller works out the new
    // total first. An unknown matricula changes no row and the statement itself reports no error.
    Canalizado
        = add(QStringLiteral("Canalizado"), fb,
              QStringLiteral("update listalumnos set status='S', trabajos=:trabajos where matricula=:matricula"));
    enteros(Canalizado, {"TRABAJOS", "MATRICULA"});
}

// Fills the centre name by a query for each row calculated, so a long loan list costs as many
// queries. It also leaves CtroAtencion2 on the centre of the last row, so other code cannot count
// on that dataset's position once PrestamoExp2 has been opened or scrolled.
void TDMOdonto::PrestamoExp2CalcFields(Dataset& DataSet)
{
    CtroAtencion2->reopen({{QStringLiteral("CENTRO"), DataSet.fieldByName(QStringLiteral("CENTRO")).value()}});
    DataSet.fieldByName(QStringLiteral("CLNombreCentro"))
        .setAsString(CtroAtencion2->fieldByName(QStringLiteral("DESCR")).asString());
}
