#pragma once
#include "client/data/contextodatos.h"
#include "client/data/datamodule.h"
#include "client/data/odontodatasets.h"
#include "platform/fixedtext.h"

#include <functional>

class TDMConexion;

// The clinic database's datasets: control row, users and rights, catalogs, admissions,
// patient files, loans, students, statistics and account statements.
//
// Every dataset starts closed on the Firebird clinic connection; DataModuleCreate moves
// them to the engine's clinic connection. Editable datasets write each post and delete
// to the database at once, finding the row by its key fields.
class TDMOdonto : public DataModule {
    Q_OBJECT
public:
    // `contexto` outlives the module: the login and settings it reads for file numbers and labels.
    TDMOdonto(TDMConexion* conexion, const ContextoDatos& contexto, QObject* parent = nullptr);

    // Re-binds the datasets to the engine's clinic connection.
    void DataModuleCreate();

    // ---- Counters (read only: the registering procedures advance them)
    // Reads the next patient-file number of the login campus (or the universal one) for
    // the login context's working year.
    void FolioExp();
    void FolioExp(int year, const QString& campus);
    // Reads the next admission folio.
    void FolioAdm();
    // The file number for a counter and a working year: 7 in 2025 gives 00007/25.
    static QString FormatoExpediente(qint32 counter, int year);

    qint32 FolExp = 0;
    kadmo::FixedText<8> FExp;
    qint32 FolAdm = 0;

    // ---- Calculation handlers
    void PrestacionesCalcFields(kadmo::Dataset& DataSet);
    void PrestacionxservCalcFields(kadmo::Dataset& DataSet);
    void AreaAtencionRCalcFields(kadmo::Dataset& DataSet);
    void ClasifServiciosCalcFields(kadmo::Dataset& DataSet);
    void PrestamoExp2CalcFields(kadmo::Dataset& DataSet);

    // The chart label of a statistics answer code: `dataset` names the statistics
    // dataset ("est_genero", ...). An empty code gives the map's "no record" text, a code
    // not in the map an empty label.
    static QString EtiquetaEstadistica(const QString& dataset, const QString& code);

    // ---- Control row, counters and exchange rates
    kadmo::Dataset* Control;
    kadmo::Dataset* ControlExpedientes;
    kadmo::Dataset* ControlExpediente;
    kadmo::Dataset* TipoCambio;
    kadmo::Dataset* TipoCambio1;

    // ---- Users and rights
    DatasetConBusquedas* ControlUsuarios;
    kadmo::Dataset* ControlUsuarios1;
    kadmo::Dataset* ControlUsuarios2;
    kadmo::Dataset* CambiaPass;
    kadmo::Dataset* Usuarios_Mant;
    kadmo::Dataset* Usuarios_Mant1;

    // ---- Care centres
    DatasetConBusquedas* CtroAtencion;
    kadmo::Dataset* CtroAtencion1;
    DatasetConBusquedas* CtroAtencionF;
    kadmo::Dataset* CtroAtencion2;
    kadmo::Dataset* CtroAtencion3;
    kadmo::Dataset* CtroAtencion4;

    // ---- Sales areas and the centres that offer them
    DatasetConBusquedas* AreaVenta;
    kadmo::Dataset* AreaVenta1;
    kadmo::Dataset* AreaVenta2;
    kadmo::Dataset* AreaVenta3;
    kadmo::Dataset* AreaVenta4; // kept on the Firebird clinic connection in both engines
    kadmo::Dataset* AreaVentaT;
    kadmo::Dataset* ConsultaAreas;
    kadmo::Dataset* Qry000a;
    kadmo::Dataset* ServxCtro;
    kadmo::Dataset* ServxCtro1;
    kadmo::Dataset* ServxCtro2;
    kadmo::Dataset* ServxCtroR;
    ProcOrdenado* serviciosxctros;

    // ---- Patient classes, discounts, services rules and clinics
    kadmo::Dataset* Prestaciones;
    kadmo::Dataset* Prestaciones1;
    kadmo::Dataset* PrestacionSB;
    kadmo::Dataset* Prestacionxserv;
    kadmo::Dataset* Prestacionxserv2;
    kadmo::Dataset* ClasifServicios;
    kadmo::Dataset* ClasifServiciosR;
    DatasetConBusquedas* AreaAtencion;
    kadmo::Dataset* AreaAtencionR;

    // ---- Laboratories, units, prices and payment catalogs
    DatasetConBusquedas* LabExterno;
    kadmo::Dataset* UMedida;
    kadmo::Dataset* Listaprecios;
    DatasetConBusquedas* Listaprecios1;
    kadmo::Dataset* Listaprecios3;
    DatasetConBusquedas* TipoForma;
    kadmo::Dataset* Metodopagocfdi;

    // ---- Admissions
    kadmo::Dataset* Admision1;
    kadmo::Dataset* DatosGenerales1;
    kadmo::Dataset* Antecedentes1;
    kadmo::Dataset* AdmisionUrgente1;
    kadmo::Dataset* PlanTratamiento1;
    kadmo::Dataset* CargarAdmisiones;
    kadmo::Dataset* ConsultaAdmision;
    kadmo::Dataset* DatosGenerales1a;
    kadmo::Dataset* ExpedienteAdmision;
    kadmo::Dataset* AdmisionNota;
    kadmo::Dataset* AdmStatus;
    kadmo::StoredProc* AdmisionesAU;
    kadmo::StoredProc* registra_admision_p;
    kadmo::StoredProc* registra_datosgenerales_p;
    kadmo::StoredProc* registra_antecedentes_p;
    kadmo::StoredProc* BorrarAdmision;

    // ---- Patient files
    kadmo::Dataset* Expe;
    DatasetConBusquedas* Expedientes1;
    kadmo::Dataset* Expedientes1a;
    kadmo::Dataset* Expedientes1b;
    kadmo::Dataset* Expedientes2a;
    kadmo::Dataset* ExpNota;
    kadmo::Dataset* ExpxFecha;
    kadmo::Dataset* ExpexRang;
    kadmo::StoredProc* CargarExp;
    kadmo::StoredProc* registra_expedientes_p;
    kadmo::StoredProc* BorrarExpediente;

    // ---- File loans
    kadmo::Dataset* PrestamoExp;
    kadmo::Dataset* PrestamoExp1;
    kadmo::Dataset* PrestamoExp2; // its SQL is written by the file-loan window
    kadmo::Dataset* PrestamoExp3;
    kadmo::Dataset* PrestamoExp4;
    kadmo::Dataset* CargarPrestamoExp;
    kadmo::Dataset* PrestamoExpCount;
    kadmo::Dataset* PrestamoExpCount1;

    // ---- Students
    kadmo::Dataset* ListaAlumnos;
    // The centres of the student list's "Centro" look-up: the list's own, since the centres
    // catalog edits CtroAtencion and the look-up window keeps its centre box on it.
    kadmo::Dataset* CtroAtencionAlumnos;
    kadmo::Dataset* BuscarAlumno;
    kadmo::Dataset* ListaAlumnos1;
    kadmo::Dataset* ListaAlumnos1a;
    kadmo::Dataset* Canalizado;

    // ---- Statistics
    ProcOrdenado* est_edad;
    ProcOrdenado* est_genero;
    ProcOrdenado* est_tipopaciente;
    ProcOrdenado* est_motivocons;
    ProcOrdenado* est_ocupa;
    ProcOrdenado* est_atencion;
    ProcOrdenado* est_recibeatencion;
    ProcOrdenado* est_lugarat;
    ProcOrdenado* est_condientes;
    ProcOrdenado* est_condtejidos;
    ProcOrdenado* est_habitos;
    ProcOrdenado* est_tartaro;
    kadmo::Dataset* Clinicas;
    kadmo::StoredProc* est_caja;

    // ---- Advances and account statements
    kadmo::Dataset* Anticipos1;
    kadmo::Dataset* Abonos;
    kadmo::StoredProc* registra_anticipo_p;
    kadmo::StoredProc* registra_anticipos_a;
    kadmo::StoredProc* SaldosxExpediente;
    kadmo::StoredProc* edocta;
    kadmo::StoredProc* edoctasaldoant;
    kadmo::StoredProc* edoctasaldoant1;
    kadmo::StoredProc* edoctaxclinica;

    kadmo::Dataset* Qry000;

private:
    void crearCatalogos(kadmo::Connection* fb);
    void crearControl(kadmo::Connection* fb);
    void crearCentros(kadmo::Connection* fb);
    void crearUsuarios(kadmo::Connection* fb);
    void crearAreasVenta(kadmo::Connection* fb);
    void crearPrestaciones(kadmo::Connection* fb);
    void crearPreciosYPagos(kadmo::Connection* fb);
    void crearAdmisiones(kadmo::Connection* fb);
    void crearAdmision(kadmo::Connection* fb);
    void crearExpedientes(kadmo::Connection* fb);
    void crearPrestamosExpediente(kadmo::Connection* fb);
    void crearAlumnos(kadmo::Connection* fb);
    void crearEstadisticas(kadmo::Connection* fb);

    // An editable dataset: key fields, each post and delete applied at once.
    static void editable(kadmo::Dataset* ds, const QStringList& keys = {});
    static void soloLectura(kadmo::Dataset* ds);
    // Display settings that need the fields, applied each time the dataset opens.
    void alAbrir(kadmo::Dataset* ds, std::function<void(kadmo::Dataset&)> ajuste);
    // A look-up into a dataset of the cashier-income or finance module, found through
    // its global when the dataset opens.
    static void busquedaExterna(DatasetConBusquedas* ds, const QString& campo, int ancho, const QStringList& llaves,
                                const QString& modulo, const QString& fuente, const QStringList& llavesFuente,
                                const QString& resultado, kadmo::FieldType tipo = kadmo::FieldType::String);
    static void busquedasDeCuentas(DatasetConBusquedas* ds);
    ProcOrdenado* estadistica(kadmo::Connection* fb, const QString& name, const QString& procedure,
                              const QString& codeField, const QString& labelField, int labelWidth,
                              const QString& order = {});

    TDMConexion* m_conexion;
    const ContextoDatos& m_contexto;
};

extern TDMOdonto* DMOdonto;
