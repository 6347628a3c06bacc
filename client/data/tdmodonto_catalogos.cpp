// The control row, counters, users and rights, and the catalogs of the clinic module.
#include "client/data/tdmodonto.h"
#include "client/data/tdmodonto_p.h"

using kadmo::Dataset;
using kadmo::FieldType;
using namespace odonto;

namespace {

// Sales areas of the first sector (the ones the catalogs list unless told otherwise).
bool primerSector(Dataset& d) { return d.fieldByName(QStringLiteral("TIPO_PROD")).asInteger() <= 10; }

} // namespace

// Sets up the module's catalog datasets on one connection: the steps register datasets by name
// with their SQL, then attach key columns, look-ups, filters and formats. The order matters where
// a look-up or master link takes a pointer to an earlier dataset, as the users do with the
// centres. The calculation handlers at the end run later, when rows are calculated, and turn codes
// into names by reopening Prestaciones1 or AreaVenta1. Those two are therefore shared working
// queries, and the row they stand on does not survive the next calculation.
void TDMOdonto::crearCatalogos(kadmo::Connection* fb)
{
    crearControl(fb);
    crearCentros(fb);
    crearUsuarios(fb);
    crearAreasVenta(fb);
    crearPrestaciones(fb);
    crearPreciosYPagos(fb);
}

// Control row, counters and exchange rates.
void TDMOdonto::crearControl(kadmo::Connection* fb)
{
    // The where clause fixes llave to 1, so this query takes no parameter and any row with another
    // key stays out of reach.
    Control = add(QStringLiteral("Control"), fb, QStringLiteral("select * from control where llave=1"));
    editable(Control, {QStringLiteral("LLAVE")});

    ControlExpedientes = add(QStringLiteral("ControlExpedientes"), fb,
                             QStringLiteral("select * from controlexpedientes where campus=:campus"));
    editable(ControlExpedientes, {QStringLiteral("CAMPUS")});

    // Picks the same rows as ControlExpedientes, since the campus is already fixed and the order
    // by cannot rearrange them. Being a separate dataset, it keeps its own parameter value and its
    // own current row.
    ControlExpediente = add(QStringLiteral("ControlExpediente"), fb,
                            QStringLiteral("select * from controlexpedientes where campus=:campus order by campus"));
    editable(ControlExpediente, {QStringLiteral("CAMPUS")});

    // The highest consec comes first, so the first row after opening is the latest rate by number:
    // with 7, 8 and 9 stored, 9 leads. Without desc, code that reads the first row would get the
    // oldest rate. Two datasets share the text so that moving in one leaves the other where it
    // was.
    const QString tipoCambio = QStringLiteral("select * from tipocambio order by consec desc");
    TipoCambio = add(QStringLiteral("TipoCambio"), fb, tipoCambio);
    TipoCambio1 = add(QStringLiteral("TipoCambio1"), fb, tipoCambio);
    editable(TipoCambio, {QStringLiteral("CONSEC")});
    editable(TipoCambio1, {QStringLiteral("CONSEC")});
    // The rate is pesos for a dollar: shown as money, as the status bar shows it.
    for (Dataset* d : {TipoCambio, TipoCambio1})
        alAbrir(d, [](Dataset& ds) { formato(ds, {"TIPO_CAM"}, kMoneda); });
}

// Care centres (before the users, whose centre look-up reads CtroAtencion1).
void TDMOdonto::crearCentros(kadmo::Connection* fb)
{
    // CtroAtencion and CtroAtencion1 share this text but not their parameters, so :cd has to be
    // given to both before they are opened.
    const QString centrosCampus = QStringLiteral("select * from ctroatencion where ciudad=:cd order by centro");
    CtroAtencion = add<DatasetConBusquedas>(QStringLiteral("CtroAtencion"), fb, centrosCampus);
    editable(CtroAtencion, {QStringLiteral("CENTRO")});
    // LKPrograma shows the NOMBRE of the Programas row whose PROGRAMAID equals this row's PROG.
    // The module, dataset and fields are given as strings, so a rename on the DMFinanzas side is
    // not caught when compiling.
    busquedaExterna(CtroAtencion, QStringLiteral("LKPrograma"), 70, {QStringLiteral("PROG")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("Programas"), {QStringLiteral("PROGRAMAID")},
                    QStringLiteral("NOMBRE"));

    CtroAtencion1 = add(QStringLiteral("CtroAtencion1"), fb, centrosCampus);
    // The flag is set from the opening hook because this method only defines the query and does
    // not open it.
    alAbrir(CtroAtencion1, [](Dataset& d) { d.fieldByName(QStringLiteral("CENTRO")).setRequired(true); });

    // There is no where clause here, so this list spans the centres of every city, while
    // CtroAtencion stops at the city in :cd. The programme look-up is declared again because it
    // belongs to one dataset, not to the table.
    CtroAtencionF
        = add<DatasetConBusquedas>(QStringLiteral("CtroAtencionF"), fb, QStringLiteral("select * from ctroatencion"));
    editable(CtroAtencionF, {QStringLiteral("CENTRO")});
    busquedaExterna(CtroAtencionF, QStringLiteral("LKPrograma"), 70, {QStringLiteral("PROG")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("Programas"), {QStringLiteral("PROGRAMAID")},
                    QStringLiteral("NOMBRE"));

    const QString unCentro = QStringLiteral("select * from ctroatencion where centro=:centro");
    CtroAtencion2 = add(QStringLiteral("CtroAtencion2"), fb, unCentro);
    CtroAtencion4 = add(QStringLiteral("CtroAtencion4"), fb, unCentro);
    soloLectura(CtroAtencion4);

    // The distinct folds the centres into their cities: three centres in cities A, A and B give
    // the two rows A and B. A row here stands for no particular centre, so there is nothing to
    // write back and the dataset is read-only.
    CtroAtencion3 = add(QStringLiteral("CtroAtencion3"), fb,
                        QStringLiteral("select distinct ciudad from ctroatencion order by ciudad"));
    soloLectura(CtroAtencion3);
}

// Users and rights.
void TDMOdonto::crearUsuarios(kadmo::Connection* fb)
{
    ControlUsuarios = add<DatasetConBusquedas>(QStringLiteral("ControlUsuarios"), fb,
                                               QStringLiteral("select * from controlusuarios where origen=:origen"));
    editable(ControlUsuarios, {QStringLiteral("USUARIO")});
    // The look-up searches CtroAtencion1, which holds the centres of the city in its :cd
    // parameter. A user whose CENTRO lies in another city has no matching row there.
    ControlUsuarios->addLookupField(QStringLiteral("LKCentro"), FieldType::String, 80, {QStringLiteral("CENTRO")},
                                    CtroAtencion1, {QStringLiteral("CENTRO")}, QStringLiteral("DESCR"));
    busquedaExterna(ControlUsuarios, QStringLiteral("LKCaja"), 20, {QStringLiteral("NUM_CAJA")},
                    QStringLiteral("DMIngresosCaja"), QStringLiteral("DatosCaja2"), {QStringLiteral("NUM_CAJA")},
                    QStringLiteral("NOMBRE"));

    // The password is a hash checked by the login, so the user is found by name alone.
    ControlUsuarios1 = add(QStringLiteral("ControlUsuarios1"), fb,
                           QStringLiteral("select * from controlusuarios where usuario=:usr"));
    editable(ControlUsuarios1, {QStringLiteral("USUARIO")});

    // The access type 'CA' is fixed in the text, and the cash box and the shift come as
    // parameters.
    ControlUsuarios2 = add(QStringLiteral("ControlUsuarios2"), fb,
                           QStringLiteral("select * from controlusuarios where acceso='CA' and num_caja=:caja "
                                          "and turno=:turno"));
    // The name listed is that of the parameter :caja, not of the column num_caja. If the parameter
    // is renamed in the SQL, it must be renamed here too.
    enteros(ControlUsuarios2, {"CAJA"});

    // An update, so it is executed and gives no rows to read. The SQL stores :pass exactly as
    // bound and does no hashing, so the caller has to bind the finished hash and not the typed
    // password.
    CambiaPass = add(QStringLiteral("CambiaPass"), fb,
                     QStringLiteral("update controlusuarios set pass=:pass where usuario=:usuario"));

    Usuarios_Mant
        = add(QStringLiteral("Usuarios_Mant"), fb, QStringLiteral("select * from usuarios_m where usuario=:usuario"));
    texto(Usuarios_Mant, "USUARIO", 9);
    editable(Usuarios_Mant, {QStringLiteral("USUARIO")});
    // The master link feeds :usuario from the current row of ControlUsuarios, so these rows follow
    // the user selected there. ControlUsuarios must already have been created when this line runs.
    Usuarios_Mant->setMasterSource(ControlUsuarios, {QStringLiteral("USUARIO")});

    // Same query as Usuarios_Mant but with no master, so the caller binds :usuario and can read
    // one user's rows while ControlUsuarios stands on another.
    Usuarios_Mant1
        = add(QStringLiteral("Usuarios_Mant1"), fb, QStringLiteral("select * from usuarios_m where usuario=:usuario"));
}

// Sales areas and the centres that offer them.
void TDMOdonto::crearAreasVenta(kadmo::Connection* fb)
{
    const QString areasCampus = QStringLiteral("select * from areaventa where ciudad=:cd order by tipo_prod");
    AreaVenta = add<DatasetConBusquedas>(QStringLiteral("AreaVenta"), fb, areasCampus);
    editable(AreaVenta, {QStringLiteral("TIPO_PROD")});
    // The filter works on the rows the query has fetched, not in the SQL, and its limit is
    // inclusive: of the areas 9, 10 and 11, the first two stay and 11 is hidden.
    AreaVenta->setFilter(primerSector);
    busquedasDeCuentas(AreaVenta);

    // AreaAtencionRCalcFields reopens this query for the rows it calculates. Read what is needed
    // from it straight after opening, as a calculation in AreaAtencionR moves it to another area.
    AreaVenta1
        = add(QStringLiteral("AreaVenta1"), fb, QStringLiteral("select * from areaventa where tipo_prod=:tipo_prod"));
    enteros(AreaVenta1, {"TIPO_PROD"});

    // Has no filter, so it also lists the areas above 10 that AreaVenta and AreaVenta3 leave out.
    AreaVenta2 = add(QStringLiteral("AreaVenta2"), fb, areasCampus);
    editable(AreaVenta2, {QStringLiteral("TIPO_PROD")});
    AreaVenta3 = add(QStringLiteral("AreaVenta3"), fb, areasCampus);
    editable(AreaVenta3, {QStringLiteral("TIPO_PROD")});
    AreaVenta3->setFilter(primerSector);

    AreaVenta4 = add(QStringLiteral("AreaVenta4"), fb, QStringLiteral("select * from areaventa where descr=:descr"));

    // An aggregate without group by gives one row even when the table is empty, and its value is
    // then null. Code that derives a number from this maximum has to allow for that.
    AreaVentaT = add(QStringLiteral("AreaVentaT"), fb, QStringLiteral("select max(tipo_prod) from areaventa"));
    soloLectura(AreaVentaT);

    // Lists the areas of the city that the centre does not offer yet. If the city has areas 1, 2,
    // 3 and 11 and the centre already has 2, the query returns 1, 3 and 11, and the filter below
    // then hides 11.
    ConsultaAreas
        = add(QStringLiteral("ConsultaAreas"), fb,
              QStringLiteral("select * from areaventa a where a.ciudad=:cd and not exists "
                             "(select 1 from serviciosxctro s where s.centro=:centro and s.tipo_prod=a.tipo_prod) "
                             "order by a.tipo_prod"));
    ConsultaAreas->setFilter(primerSector);

    Qry000a = add(QStringLiteral("Qry000a"), fb, QStringLiteral("update areaventa set ciudad=:cd, origen=:org"));

    ServxCtro = add(QStringLiteral("ServxCtro"), fb,
                    QStringLiteral("select s.centro, s.tipo_prod, a.descr from serviciosxctro s "
                                   "join areaventa a on a.tipo_prod=s.tipo_prod where s.centro=:cent"));
    texto(ServxCtro, "CENT", 4);
    // The select joins two tables, so the one that receives the changes has to be named. CENTRO
    // and TIPO_PROD, both taken from it, identify the row.
    ServxCtro->setUpdateTable(QStringLiteral("serviciosxctro"));
    editable(ServxCtro, {QStringLiteral("CENTRO"), QStringLiteral("TIPO_PROD")});
    // DESCR comes from areaventa, not from the update table, so it is shown but must not be edited
    // here.
    alAbrir(ServxCtro, [](Dataset& d) { d.fieldByName(QStringLiteral("DESCR")).setReadOnly(true); });

    ServxCtro1 = add(QStringLiteral("ServxCtro1"), fb,
                     QStringLiteral("select * from serviciosxctro where centro=:ctro order by centro, tipo_prod"));
    soloLectura(ServxCtro1);

    // The opposite view of ServxCtro1: that one starts from a centre and gives its areas, this one
    // starts from an area and gives the centres that offer it.
    ServxCtro2
        = add(QStringLiteral("ServxCtro2"), fb, QStringLiteral("select * from serviciosxctro where tipo_prod=:tipo"));
    enteros(ServxCtro2, {"TIPO"});
    soloLectura(ServxCtro2);

    // Two columns are called DESCR, the centre's name first and the area's second, with no alias
    // to tell them apart. Keep their order in the select list if anything is added.
    ServxCtroR
        = add(QStringLiteral("ServxCtroR"), fb,
              QStringLiteral("select s.centro, s.tipo_prod, c.descr, a.descr, c.ciudad from serviciosxctro s "
                             "join ctroatencion c on c.centro=s.centro join areaventa a on a.tipo_prod=s.tipo_prod "
                             "where c.ciudad=:cd order by s.centro, s.tipo_prod"));
    soloLectura(ServxCtroR);

    serviciosxctros = add<ProcOrdenado>(QStringLiteral("serviciosxctros"), fb);
    serviciosxctros->setStoredProcName(QStringLiteral("KDSERVICIOSXCTROS"));
    // A procedure call has no order by of its own here, so the order by area is requested on the
    // dataset.
    serviciosxctros->setOrden(QStringLiteral("TIPO_PROD"));
}

// Patient classes, discounts, services rules and clinics.
void TDMOdonto::crearPrestaciones(kadmo::Connection* fb)
{
    Prestaciones = add(QStringLiteral("Prestaciones"), fb, QStringLiteral("select * from prestaciones"));
    editable(Prestaciones, {QStringLiteral("PRESTACION")});
    // Descrip is not in the table: PrestacionesCalcFields fills it with the description of the
    // holder's class when BENEFICIARIO names one.
    Prestaciones->addCalculatedField(QStringLiteral("Descrip"), FieldType::String, 40);
    Prestaciones->onCalcFields = [this](Dataset& d) { PrestacionesCalcFields(d); };

    // Working query of two handlers, PrestacionesCalcFields and PrestacionxservCalcFields. It has
    // no calculated fields itself, so reopening it inside a handler does not set off another
    // calculation.
    Prestaciones1 = add(QStringLiteral("Prestaciones1"), fb,
                        QStringLiteral("select * from prestaciones where prestacion=:prestacion"));
    enteros(Prestaciones1, {"PRESTACION"});

    // Classes without a holder. Both tests are needed, because in SQL a null beneficiario does not
    // satisfy a comparison with ''.
    PrestacionSB = add(QStringLiteral("PrestacionSB"), fb,
                       QStringLiteral("select * from prestaciones where beneficiario is null or beneficiario='' "
                                      "order by prestacion"));
    soloLectura(PrestacionSB);

    Prestacionxserv = add(QStringLiteral("Prestacionxserv"), fb,
                          QStringLiteral("select * from prestacionxserv where centro=:centro and tipo_prod=:tipo "
                                         "order by tipo_prod, prestacion"));
    enteros(Prestacionxserv, {"TIPO"});
    // A discount row is identified by centre, area and class together, since the same class can
    // have a row in many centres and areas.
    editable(Prestacionxserv, {QStringLiteral("CENTRO"), QStringLiteral("TIPO_PROD"), QStringLiteral("PRESTACION")});
    Prestacionxserv->addCalculatedField(QStringLiteral("CLDescr"), FieldType::String, 80);
    // LKPrestacion and CLDescr both end up with DESCRIPCION by different routes: this one searches
    // the Prestaciones dataset, while CLDescr runs a query through Prestaciones1.
    Prestacionxserv->addLookupField(QStringLiteral("LKPrestacion"), FieldType::String, 100,
                                    {QStringLiteral("PRESTACION")}, Prestaciones, {QStringLiteral("PRESTACION")},
                                    QStringLiteral("DESCRIPCION"));
    Prestacionxserv->onCalcFields = [this](Dataset& d) { PrestacionxservCalcFields(d); };

    // Finds the classes that depend on a given holder class and have a rule in this centre and
    // area. With :presta '3', a class whose beneficiario is '3' but which has no prestacionxserv
    // row there is dropped by the inner join.
    Prestacionxserv2
        = add(QStringLiteral("Prestacionxserv2"), fb,
              QStringLiteral("select p.prestacion, p.descripcion, p.beneficiario, x.porcent, x.edad "
                             "from prestaciones p join prestacionxserv x on x.prestacion=p.prestacion "
                             "where x.tipo_prod=:tipo_prod and p.beneficiario=:presta and x.centro=:centro"));
    enteros(Prestacionxserv2, {"TIPO_PROD"});
    soloLectura(Prestacionxserv2);

    ClasifServicios = add(QStringLiteral("ClasifServicios"), fb,
                          QStringLiteral("select * from clasifservicios where ciudad=:cd and tipo_prod=:tipo_prod"));
    enteros(ClasifServicios, {"TIPO_PROD"});
    editable(ClasifServicios, {QStringLiteral("TIPO_PROD")});
    ClasifServicios->setUpdateAllColumns(true);
    ClasifServicios->addCalculatedField(QStringLiteral("CLDescr"), FieldType::String, 80);
    ClasifServicios->onCalcFields = [this](Dataset& d) { ClasifServiciosCalcFields(d); };

    // The rules are stored by city, so the join repeats them for every centre of it, and the left
    // joins keep a rule that has no discounts. Two centres and three rules without discounts give
    // 6 rows; if one of those pairs then gets two discounts, it takes two rows and the total is 7.
    // Here the area's DESCR comes before the centre's, the reverse of ServxCtroR.
    ClasifServiciosR
        = add(QStringLiteral("ClasifServiciosR"), fb,
              QStringLiteral("select c.centro, r.tipo_prod, a.descr, r.edadmin, r.edadmax, r.requiere_edad, "
                             "r.aplicadesc, r.aplica_anticipo, c.descr, x.prestacion, x.porcent, p.descripcion "
                             "from ctroatencion c "
                             "join clasifservicios r on r.ciudad=c.ciudad "
                             "join areaventa a on a.tipo_prod=r.tipo_prod "
                             "left join prestacionxserv x on x.centro=c.centro and x.tipo_prod=r.tipo_prod "
                             "left join prestaciones p on p.prestacion=x.prestacion "
                             "where c.ciudad=:cd order by c.centro, r.tipo_prod, x.prestacion"));
    soloLectura(ClasifServiciosR);

    AreaAtencion = add<DatasetConBusquedas>(QStringLiteral("AreaAtencion"), fb,
                                            QStringLiteral("select * from areatencion where centro=:centro and "
                                                           "tipo_prod=:tipo order by centro,tipo_prod,area"));
    enteros(AreaAtencion, {"TIPO"});
    editable(AreaAtencion, {QStringLiteral("CENTRO"), QStringLiteral("TIPO_PROD"), QStringLiteral("AREA")});
    busquedaExterna(AreaAtencion, QStringLiteral("LKPrograma"), 70, {QStringLiteral("PROG")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("Programas"), {QStringLiteral("PROGRAMAID")},
                    QStringLiteral("NOMBRE"));

    AreaAtencionR = add(QStringLiteral("AreaAtencionR"), fb,
                        QStringLiteral("select t.*, c.ciudad, c.descr from areatencion t "
                                       "join ctroatencion c on c.centro=t.centro where c.ciudad=:cd "
                                       "order by t.centro, t.tipo_prod, t.area"));
    // The DESCR brought by the join is the centre's name, so the area's name needs a field of its
    // own.
    AreaAtencionR->addCalculatedField(QStringLiteral("CLDescr"), FieldType::String, 80);
    AreaAtencionR->onCalcFields = [this](Dataset& d) { AreaAtencionRCalcFields(d); };
}

// Laboratories, units, prices and payment catalogs.
void TDMOdonto::crearPreciosYPagos(kadmo::Connection* fb)
{
    LabExterno = add<DatasetConBusquedas>(QStringLiteral("LabExterno"), fb,
                                          QStringLiteral("select * from labexternos where campus=:campus"));
    editable(LabExterno, {QStringLiteral("SUBSUBCTA")});
    busquedaExterna(LabExterno, QStringLiteral("LkPrograma"), 70, {QStringLiteral("PROG")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("Programas"), {QStringLiteral("PROGRAMAID")},
                    QStringLiteral("NOMBRE"));
    // SUBSUBCTA has two roles: it is the key that identifies the laboratory row and the code from
    // which the account's description is looked up.
    busquedaExterna(LabExterno, QStringLiteral("LkSubsubcta"), 250, {QStringLiteral("SUBSUBCTA")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("csubsubcta"), {QStringLiteral("SUBSUBCTAID")},
                    QStringLiteral("DESCRIPCION"));

    // Must be created before the price lists, because the LKUnidad look-ups of Listaprecios and
    // Listaprecios1 take this pointer as their source.
    UMedida = add(QStringLiteral("UMedida"), fb, QStringLiteral("select * from unidadmedida order by descr"));
    editable(UMedida, {QStringLiteral("UNIMED")});

    Listaprecios
        = add(QStringLiteral("Listaprecios"), fb,
              QStringLiteral("select a.tipo_prod, a.descr, l.codigo, l.cve_prod, l.descr, l.unimed, l.menudeo, "
                             "l.prog, l.fecha_mov, l.subsubcta, l.nomenclatura, l.tipodeiva, l.porcentajeiva, "
                             "l.clasificacioniva, l.vigente, l.claveprodserv "
                             "from areaventa a join listaprecios l on l.tipo_prod=a.tipo_prod "
                             "where a.ciudad=:cd order by a.descr"));
    // The key is set directly and spans three columns. The select has two DESCR columns, the
    // area's and then the product's, so neither can serve to identify a row.
    Listaprecios->setKeyFields({QStringLiteral("TIPO_PROD"), QStringLiteral("CODIGO"), QStringLiteral("CVE_PROD")});
    Listaprecios->addLookupField(QStringLiteral("LKUnidad"), FieldType::String, 20, {QStringLiteral("UNIMED")}, UMedida,
                                 {QStringLiteral("UNIMED")}, QStringLiteral("DESCR"));
    alAbrir(Listaprecios, [](Dataset& d) { formato(d, {"MENUDEO"}, kMoneda); });

    const QString preciosArea = QStringLiteral("select * from listaprecios where tipo_prod=:tipoprod");
    Listaprecios1 = add<DatasetConBusquedas>(QStringLiteral("Listaprecios1"), fb, preciosArea);
    enteros(Listaprecios1, {"TIPOPROD"});
    editable(Listaprecios1, {QStringLiteral("CODIGO")});
    Listaprecios1->addLookupField(QStringLiteral("LKUnidad"), FieldType::String, 20, {QStringLiteral("UNIMED")},
                                  UMedida, {QStringLiteral("UNIMED")}, QStringLiteral("DESCR"));
    busquedaExterna(Listaprecios1, QStringLiteral("LKPrograma"), 70, {QStringLiteral("PROG")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("Programas"), {QStringLiteral("PROGRAMAID")},
                    QStringLiteral("NOMBRE"));
    busquedaExterna(Listaprecios1, QStringLiteral("LKSubsubcta"), 250, {QStringLiteral("SUBSUBCTA")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("csubsubcta"), {QStringLiteral("SUBSUBCTAID")},
                    QStringLiteral("DESCRIPCION"));
    busquedaExterna(Listaprecios1, QStringLiteral("LKTipoiva"), 50, {QStringLiteral("TIPODEIVA")},
                    QStringLiteral("DMFinanzas"), QStringLiteral("tipodeiva"), {QStringLiteral("TIPODEIVA")},
                    QStringLiteral("DESCRIPCION"));
    // The two lists are matched by position: TIPODEIVA with TIPODEIVA, and CLASIFICACIONIVA with
    // CLASIFICACIONID. Changing the order in one list means changing it in the other.
    busquedaExterna(Listaprecios1, QStringLiteral("LKClasifiva"), 150,
                    {QStringLiteral("TIPODEIVA"), QStringLiteral("CLASIFICACIONIVA")}, QStringLiteral("DMFinanzas"),
                    QStringLiteral("clasificacioniva"),
                    {QStringLiteral("TIPODEIVA"), QStringLiteral("CLASIFICACIONID")}, QStringLiteral("DESCRIPCION"));
    alAbrir(Listaprecios1, [](Dataset& d) { formato(d, {"MENUDEO"}, kMoneda); });

    // The same rows as Listaprecios1 without its look-ups or money format, for work that needs the
    // stored columns alone.
    Listaprecios3 = add(QStringLiteral("Listaprecios3"), fb, preciosArea);
    enteros(Listaprecios3, {"TIPOPROD"});
    editable(Listaprecios3, {QStringLiteral("CODIGO")});

    TipoForma = add<DatasetConBusquedas>(QStringLiteral("TipoForma"), fb,
                                         QStringLiteral("select * from tipo_formapago order by idtipo"));
    editable(TipoForma, {QStringLiteral("IDTIPO")});
    busquedasDeCuentas(TipoForma);

    Metodopagocfdi
        = add(QStringLiteral("Metodopagocfdi"), fb, QStringLiteral("select * from metodopagocfdi order by clave"));
    editable(Metodopagocfdi, {QStringLiteral("CLAVE")});
}

// ---------------------------------------------------------------- calculation handlers

void TDMOdonto::PrestacionesCalcFields(Dataset& DataSet)
{
    // Spaces are trimmed first, so a blank holder counts as none and Descrip is left unset. With
    // BENEFICIARIO " 3 ", the text becomes "3", clase is 3, and Descrip receives the DESCRIPCION
    // of class 3.
    const QString titular = DataSet.fieldByName(QStringLiteral("BENEFICIARIO")).asString().trimmed();
    if (titular.isEmpty())
        return;
    // The flag is needed because toInt returns 0 on failure, which could not be told from a real
    // "0". A text such as "3A" fails as a whole and does not give 3.
    bool numero = false;
    const int clase = titular.toInt(&numero);
    if (!numero)
        return; // not a class number: no holder class to name
    // The holder is a row of the same table, but it is read through Prestaciones1: searching in
    // the dataset being calculated would move it off its current row.
    Prestaciones1->reopen({{QStringLiteral("PRESTACION"), clase}});
    DataSet.fieldByName(QStringLiteral("Descrip"))
        .setAsString(Prestaciones1->fieldByName(QStringLiteral("DESCRIPCION")).asString());
}

// Runs one query for each row calculated, so a long list costs as many round trips to the
// database. The row's PRESTACION is passed on as it is, with no conversion to a number as in
// PrestacionesCalcFields.
void TDMOdonto::PrestacionxservCalcFields(Dataset& DataSet)
{
    Prestaciones1->reopen({{QStringLiteral("PRESTACION"), DataSet.fieldByName(QStringLiteral("PRESTACION")).value()}});
    DataSet.fieldByName(QStringLiteral("CLDescr"))
        .setAsString(Prestaciones1->fieldByName(QStringLiteral("DESCRIPCION")).asString());
}

// Names the row's area through AreaVenta1, which has neither the city condition nor the filter of
// AreaVenta, so areas above 10 get their name too.
void TDMOdonto::AreaAtencionRCalcFields(Dataset& DataSet)
{
    AreaVenta1->reopen({{QStringLiteral("TIPO_PROD"), DataSet.fieldByName(QStringLiteral("TIPO_PROD")).value()}});
    DataSet.fieldByName(QStringLiteral("CLDescr"))
        .setAsString(AreaVenta1->fieldByName(QStringLiteral("DESCR")).asString());
}

// The sales-area name the services-rules catalog chose, the same on every row.
void TDMOdonto::ClasifServiciosCalcFields(Dataset& DataSet)
{
    // Nothing is read from the row: the text comes from the module's context, so it must be set
    // there before the rows are calculated.
    DataSet.fieldByName(QStringLiteral("CLDescr")).setAsString(m_contexto.servicioPorCentro());
}
