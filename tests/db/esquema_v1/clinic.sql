-- Clinic database (BD_ODONTOLOGIA.GDB): catalogs, users and rights, admissions,
-- patient files, loans, advances, payment notes and the cash cut.
-- Firebird dialect 3, character set UTF8; run on an empty database.
-- No foreign keys: the registering procedures, the imports and the repair of
-- incomplete receipts write and remove these rows in orders of their own.

-- -------------------------------------------------------------------------
-- Control row, counters, users and rights
-- -------------------------------------------------------------------------

-- A single row, key '1'; the check keeps a second one out.
CREATE TABLE control (
    LLAVE       CHAR(1) NOT NULL,
    FOLIOAD     INTEGER,
    TIPO_CAM    DOUBLE PRECISION,
    VERSION     NUMERIC(18,2),
    SISTEMA_VER CHAR(25),
    CONSTRAINT PK_CONTROL PRIMARY KEY (LLAVE),
    CONSTRAINT CK_CONTROL_UNICO CHECK (LLAVE = '1')
);

INSERT INTO control (LLAVE, FOLIOAD, TIPO_CAM, VERSION, SISTEMA_VER) VALUES ('1', 1, 0, 0, '');

CREATE TABLE controlexpedientes (
    CAMPUS         CHAR(3) NOT NULL,
    NUM_EXPEDIENTE INTEGER,
    CONSTRAINT PK_CONTROLEXPEDIENTES PRIMARY KEY (CAMPUS)
);

-- PASS holds an Argon2id hash string (verified by the client), never the password.
CREATE TABLE controlusuarios (
    USUARIO     CHAR(8) NOT NULL,
    PASS        VARCHAR(128),
    NOMBRE      CHAR(60),
    NOMBRECORTO CHAR(20),
    ACCESO      CHAR(2),
    CENTRO      CHAR(4),
    TURNO       CHAR(2),
    AUTORIZA    CHAR(8),
    CAMPUS      CHAR(1),
    NUM_CAJA    CHAR(10),
    ORIGEN      CHAR(3),
    MPO         SMALLINT,
    CONSTRAINT PK_CONTROLUSUARIOS PRIMARY KEY (USUARIO)
);

-- One rights row per user: the login reads a single row by user.
CREATE TABLE usuarios_m (
    ORIGEN  CHAR(3),
    CENTRO  CHAR(4),
    USUARIO CHAR(8) NOT NULL,
    ACCESO  CHAR(2),
    A3   CHAR(1),
    B1   CHAR(3),
    B2   CHAR(1), B3  CHAR(1), B4  CHAR(1), B5  CHAR(1), B6  CHAR(1),
    B7   CHAR(1), B8  CHAR(1), B9  CHAR(1), B10 CHAR(1),
    B11A CHAR(1), B12A CHAR(1),
    C1   CHAR(1), C2  CHAR(1), C3  CHAR(1),
    D1   CHAR(1), D2  CHAR(1),
    E1   CHAR(1), E2  CHAR(1), E3  CHAR(1), E4  CHAR(1),
    E5A  CHAR(1), E5B CHAR(1), E5C CHAR(1), E5D CHAR(1),
    E6   CHAR(1), E7  CHAR(1), E8  CHAR(1), E9  CHAR(1),
    F1   CHAR(1), F2  CHAR(1), F3  CHAR(1),
    I1   CHAR(1), I2  CHAR(1),
    H1A  CHAR(1), H1B CHAR(1),
    H2A  CHAR(1), H2B CHAR(1), H2C CHAR(1), H2D CHAR(1), H2E CHAR(1), H2F CHAR(1),
    J3   CHAR(1),
    CONSTRAINT PK_USUARIOS_M PRIMARY KEY (USUARIO)
);

CREATE GENERATOR GEN_TIPOCAMBIO;

CREATE TABLE tipocambio (
    CONSEC   INTEGER NOT NULL,
    FECHA    DATE,
    TIPO_CAM DOUBLE PRECISION,
    CONSTRAINT PK_TIPOCAMBIO PRIMARY KEY (CONSEC)
);

SET TERM ^ ;
-- The newest rate has the highest number; the catalog leaves CONSEC to the database.
CREATE TRIGGER TIPOCAMBIO_BI FOR tipocambio ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.CONSEC IS NULL) THEN
        NEW.CONSEC = GEN_ID(GEN_TIPOCAMBIO, 1);
END^
SET TERM ; ^

-- -------------------------------------------------------------------------
-- Care centres, sales areas and the catalogs of the payment window
-- -------------------------------------------------------------------------

CREATE TABLE ctroatencion (
    CENTRO      CHAR(4) NOT NULL,
    DESCR       CHAR(80),
    DOMICILIO   CHAR(60),
    COLONIA     CHAR(60),
    TELEFONO1   CHAR(15),
    RESPONSABLE CHAR(80),
    PROG        CHAR(5),
    DESCRIPCION CHAR(60),
    CORREOTO    CHAR(100),
    CIUDAD      CHAR(3),
    CP          INTEGER,
    CONSTRAINT PK_CTROATENCION PRIMARY KEY (CENTRO)
);

-- TIPO_PROD is unique over every campus: copying a campus's areas relies on the
-- database refusing a number already taken.
CREATE TABLE areaventa (
    TIPO_PROD    INTEGER NOT NULL,
    DESCR        CHAR(80),
    DIRIGIDOA    CHAR(2),
    GENEROID     SMALLINT,
    GRUPOID      SMALLINT,
    CGRUBROID    SMALLINT,
    CUENTAID     SMALLINT,
    SUBCTAID     SMALLINT,
    ORIGEN       CHAR(2),
    VIGENTE      CHAR(1),
    CIUDAD       CHAR(3),
    NOMENCLATURA CHAR(25),
    CONSTRAINT PK_AREAVENTA PRIMARY KEY (TIPO_PROD)
);

CREATE TABLE serviciosxctro (
    CENTRO    CHAR(4) NOT NULL,
    TIPO_PROD INTEGER NOT NULL,
    CONSTRAINT PK_SERVICIOSXCTRO PRIMARY KEY (CENTRO, TIPO_PROD)
);

CREATE TABLE prestaciones (
    PRESTACION   INTEGER NOT NULL,
    DESCRIPCION  CHAR(100),
    BENEFICIARIO CHAR(1),
    CONSTRAINT PK_PRESTACIONES PRIMARY KEY (PRESTACION)
);

CREATE TABLE prestacionxserv (
    CENTRO     CHAR(4) NOT NULL,
    TIPO_PROD  INTEGER NOT NULL,
    PRESTACION INTEGER NOT NULL,
    PORCENT    INTEGER,
    EDAD       SMALLINT,
    CONSTRAINT PK_PRESTACIONXSERV PRIMARY KEY (CENTRO, TIPO_PROD, PRESTACION)
);

-- Keyed by TIPO_PROD alone, as the catalog applies its changes: the area number
-- already tells the campus.
CREATE TABLE clasifservicios (
    TIPO_PROD       INTEGER NOT NULL,
    EDADMIN         INTEGER,
    EDADMAX         INTEGER,
    REQUIERE_EDAD   CHAR(1),
    APLICADESC      CHAR(1),
    APLICA_ANTICIPO CHAR(1),
    CIUDAD          CHAR(3),
    CONSTRAINT PK_CLASIFSERVICIOS PRIMARY KEY (TIPO_PROD)
);

CREATE TABLE areatencion (
    CENTRO      CHAR(4) NOT NULL,
    TIPO_PROD   INTEGER NOT NULL,
    AREA        CHAR(2) NOT NULL,
    DESCR       CHAR(40),
    PROG        CHAR(5),
    TIPO_SERV   CHAR(2),
    RESPONSABLE CHAR(80),
    CONSTRAINT PK_AREATENCION PRIMARY KEY (CENTRO, TIPO_PROD, AREA)
);

CREATE TABLE labexternos (
    SUBSUBCTA    INTEGER NOT NULL,
    PROG         INTEGER,
    DESCR        CHAR(70),
    DOMICILIO    VARCHAR(255),
    COLONIA      CHAR(30),
    CIUDAD       CHAR(30),
    TELEFONO     CHAR(15),
    CORREO       CHAR(80),
    RESPONSABLE  CHAR(80),
    NOMENCLATURA CHAR(25),
    ACTIVO       CHAR(1),
    RFC          CHAR(15),
    CP           INTEGER,
    TIPO_PROD    INTEGER,
    CAMPUS       CHAR(3),
    CONSTRAINT PK_LABEXTERNOS PRIMARY KEY (SUBSUBCTA)
);

CREATE TABLE unidadmedida (
    UNIMED SMALLINT NOT NULL,
    DESCR  CHAR(20),
    CONSTRAINT PK_UNIDADMEDIDA PRIMARY KEY (UNIMED)
);

-- CODIGO is the area number followed by the product key in three digits.
CREATE TABLE listaprecios (
    TIPO_PROD        INTEGER,
    CODIGO           INTEGER NOT NULL,
    CVE_PROD         INTEGER,
    DESCR            CHAR(150),
    UNIMED           SMALLINT,
    MENUDEO          DOUBLE PRECISION,
    PROG             CHAR(5),
    FECHA_MOV        DATE,
    SUBSUBCTA        INTEGER,
    NOMENCLATURA     CHAR(25),
    TIPODEIVA        INTEGER,
    PORCENTAJEIVA    DOUBLE PRECISION,
    CLASIFICACIONIVA INTEGER,
    VIGENTE          CHAR(1),
    CLAVEPRODSERV    INTEGER,
    CONSTRAINT PK_LISTAPRECIOS PRIMARY KEY (CODIGO)
);

CREATE INDEX IX_LISTAPRECIOS_TIPO ON listaprecios (TIPO_PROD);

CREATE TABLE tipo_formapago (
    IDTIPO       INTEGER NOT NULL,
    TIPOPAGO     CHAR(80),
    GENEROID     SMALLINT,
    GRUPOID      SMALLINT,
    CGRUBROID    SMALLINT,
    CUENTAID     SMALLINT,
    SUBCTAID     SMALLINT,
    NOMENCLATURA CHAR(25),
    CONSTRAINT PK_TIPO_FORMAPAGO PRIMARY KEY (IDTIPO)
);

CREATE TABLE metodopagocfdi (
    CLAVE       CHAR(2) NOT NULL,
    DESCRIPCION CHAR(100),
    CONSTRAINT PK_METODOPAGOCFDI PRIMARY KEY (CLAVE)
);

-- Employees consulted for the benefit classes of staff and their families.
CREATE TABLE empleados (
    NUM_EMPL      INTEGER NOT NULL,
    NOMBRE        CHAR(102),
    CVE_UNIDA     SMALLINT,
    DESCRIPCION   CHAR(100),
    TIPO_EMPLEADO INTEGER,
    VIGENTE       CHAR(1),
    CONSTRAINT PK_EMPLEADOS PRIMARY KEY (NUM_EMPL)
);

-- -------------------------------------------------------------------------
-- Admissions, patient files, loans and students
-- -------------------------------------------------------------------------

-- Admissions registered from the previous system carry box 0 and note 0, so the
-- paying note is not a unique key.
CREATE TABLE admision (
    FOLIO        INTEGER NOT NULL,
    FECHA        DATE,
    NUM_CAJA     INTEGER,
    NOTA_VTA     INTEGER,
    TIPOADMISION CHAR(1),
    MATRICULA    INTEGER,
    ALUMNO       CHAR(80),
    CANALIZADOA  INTEGER,
    NOMBRE       CHAR(150),
    STATUS       CHAR(2),
    AUTORIZACION CHAR(20),
    CENTRO       CHAR(4),
    CONSTRAINT PK_ADMISION PRIMARY KEY (FOLIO)
);

CREATE INDEX IX_ADMISION_NOTA ON admision (NUM_CAJA, NOTA_VTA);
CREATE INDEX IX_ADMISION_FECHA ON admision (FECHA);

CREATE TABLE datosgenerales (
    FOLIO             INTEGER NOT NULL,
    PATERNO           CHAR(40),
    MATERNO           CHAR(40),
    PACIENTE          CHAR(70),
    EDAD              SMALLINT,
    SEXO              CHAR(1),
    TIPOPACIENTE      CHAR(1),
    DOMICILIO         CHAR(50),
    COLONIA           CHAR(40),
    CIUDAD            CHAR(30),
    COD_POSTAL        INTEGER,
    FECHA_NAC         DATE,
    CURP              CHAR(20),
    ESTADOCIVIL       CHAR(15),
    TELEFONO1         VARCHAR(15),
    TELEFONO2         VARCHAR(15),
    MEDICO            CHAR(70),
    TELMEDICO         VARCHAR(15),
    ENEMERGENCIA      CHAR(70),
    PARENTESCO        CHAR(20),
    TELEMERGENCIA     VARCHAR(15),
    PADRETUTOR        CHAR(70),
    TELPADRE          VARCHAR(15),
    OCUPACION         CHAR(1),
    OTRAOCUPACION     CHAR(20),
    MOTIVOCONS        CHAR(1),
    OTROMOTIVO        CHAR(40),
    RECOMENDADOPOR    CHAR(1),
    OTRARECOMENDACION CHAR(40),
    NOMBRE            VARCHAR(100),
    CONSTRAINT PK_DATOSGENERALES PRIMARY KEY (FOLIO)
);
-- Patients are looked up by surname prefix: without it the search reads the whole table.
CREATE INDEX IX_DATOSGENERALES_PATERNO ON datosgenerales (PATERNO);

CREATE TABLE antecedentes (
    FOLIO              INTEGER NOT NULL,
    HEREDO_FAM         CHAR(100),
    NOPATOLOGICOS      CHAR(100),
    APARATODIGESTIVO   CHAR(1),
    DIFRESPIRATORIA    CHAR(1),
    CARDIOPATIAS       CHAR(1),
    HIPERTENSION       CHAR(1),
    HIPORTENSION       CHAR(1),
    HEMORRAGIA         CHAR(1),
    FIEBREREUMATICA    CHAR(1),
    HEPATITIS          CHAR(1),
    NEUROSICOLOGICAS   CHAR(1),
    DIABETES           CHAR(1),
    PADRENALES         CHAR(1),
    TABAQUISMO         CHAR(1),
    HIPERTIROIDISMO    CHAR(1),
    HIPOTIROIDISMO     CHAR(1),
    ALCOHOLISMO        CHAR(1),
    DROGADICCION       CHAR(1),
    ALERGIAS           CHAR(1),
    DESCR_ALERGIAS     CHAR(100),
    ANESTESIA          CHAR(1),
    MEDICAMENTO        CHAR(1),
    ALIMENTO           CHAR(18),
    AG_FISICOAMB       CHAR(1),
    OTRALERGIA         CHAR(1),
    ESPECIFIQUE        CHAR(100),
    ENTRATAMIENTO      CHAR(1),
    TIPO               CHAR(80),
    TIPOMEDICAMENTO    CHAR(100),
    TOMA_HAB_MED       CHAR(1),
    CUALTOMA           CHAR(100),
    DOSIS              CHAR(100),
    INT_MEDICAMENTO    CHAR(1),
    CUALESMED          CHAR(100),
    INTANALGECICOS     CHAR(1),
    CUALANALGECICO     CHAR(100),
    PADECIMIENTOACTUAL CHAR(255),
    SIGNOSVITALES      CHAR(15),
    NIVELGLUCOSA       SMALLINT,
    HARECIBIDOAD       CHAR(1),
    LUGAR              CHAR(1),
    OTROLUGAR          CHAR(30),
    COND_DIENTES       CHAR(1),
    COND_TEJ_BLANDOS   CHAR(1),
    HABITO_CEP         CHAR(1),
    TARTARO            CHAR(1),
    CARIES             CHAR(1),
    ANOMALIAS          CHAR(1),
    DESGASTE           CHAR(1),
    OTRODIENTES        CHAR(1),
    DETALLEDIENTES     CHAR(200),
    RESEQUEDAD         CHAR(1),
    FORMALABIOS        CHAR(80),
    COLORLABIOS        CHAR(30),
    DEFECTOS           CHAR(80),
    ESPECIFICARLABIOS  CHAR(255),
    SABURRAL           CHAR(1),
    FISURADA           CHAR(1),
    GEOGRAFICA         CHAR(1),
    DESCAMACION        CHAR(1),
    TAMA7OAUMENTADO    CHAR(1),
    OTROLENGUA         CHAR(1),
    DETALLELENGUA      CHAR(200),
    ANOMALIASFRENILLOS CHAR(1),
    DETALLEFRENILLOS   CHAR(200),
    COLORCARRILLOS     CHAR(30),
    LINEALBA           CHAR(1),
    MORDISQUEO         CHAR(1),
    OTROSCARRILLOS     CHAR(1),
    DETALLECARRILLOS   CHAR(200),
    COLORPISOBOCA      CHAR(30),
    AGRANDAMIENTO      CHAR(1),
    TORUS              CHAR(1),
    TIPOTORUS          CHAR(1),
    OTROPISOBOCA       CHAR(1),
    DETALLEPISOBOCA    CHAR(200),
    COLORPALADAR       CHAR(30),
    FORMATAMANO        CHAR(100),
    TORUSPALADAR       CHAR(1),
    IRRITACIONES       CHAR(1),
    UVULA              CHAR(1),
    OTROPALADAR        CHAR(1),
    DETALLEPALADAR     CHAR(200),
    COLORENCIAS        CHAR(30),
    FORMAENCIAS        CHAR(80),
    SANGRADO           CHAR(1),
    EXUDADO            CHAR(1),
    OTROENCIAS         CHAR(1),
    DETALLENCIAS       CHAR(200),
    ANOMALIAMIGDALAS   CHAR(1),
    INFLAMACION        CHAR(1),
    INFECCION          CHAR(1),
    HIPERTROFICAS      CHAR(1),
    TIPOSALIVA         CHAR(1),
    ESPECIFIQUESALIVA  CHAR(200),
    ESPECIFIQUEHABITOS CHAR(200),
    CONSTRAINT PK_ANTECEDENTES PRIMARY KEY (FOLIO)
);

CREATE TABLE admurgente (
    FOLIO         INTEGER NOT NULL,
    TIPOURGENCIA  CHAR(1),
    SIGNOSVITALES CHAR(15),
    NIVELGLUCOSA  SMALLINT,
    FECHA         DATE,
    HORA          CHAR(5),
    TRATAMIENTO   VARCHAR(255),
    AUTORIZACION  CHAR(80),
    CENTRO        CHAR(4),
    CONSTRAINT PK_ADMURGENTE PRIMARY KEY (FOLIO)
);

-- ESPECILIDAD is spelt as the client's datasets name it.
CREATE TABLE plantratamiento (
    FOLIO       INTEGER NOT NULL,
    PRIORIDAD   SMALLINT NOT NULL,
    ESPECILIDAD CHAR(70),
    TRATAMIENTO CHAR(200),
    CONSTRAINT PK_PLANTRATAMIENTO PRIMARY KEY (FOLIO, PRIORIDAD)
);

-- Two workstations that read the same counter would otherwise open the same
-- file number twice: the key refuses the second one.
CREATE TABLE expedientes (
    CAMPUS        CHAR(3) NOT NULL,
    EXPEDIENTE    CHAR(8) NOT NULL,
    FECHA_AP      DATE,
    NOMBRE        CHAR(70),
    FOLIO         INTEGER,
    NUM_CAJA      INTEGER,
    NOTA_VTA      INTEGER,
    STATUS        CHAR(2),
    OBSERVACION   CHAR(200),
    EXPEDIENTEOLD CHAR(8),
    PRESTACION    INTEGER,
    NUM_EMPL      INTEGER,
    EMPLEADO      CHAR(100),
    DEPENDENCIA   CHAR(100),
    CENTRO        CHAR(4),
    CONSTRAINT PK_EXPEDIENTES PRIMARY KEY (CAMPUS, EXPEDIENTE)
);

CREATE INDEX IX_EXPEDIENTES_FOLIO ON expedientes (FOLIO);
CREATE INDEX IX_EXPEDIENTES_NOTA ON expedientes (NUM_CAJA, NOTA_VTA);
CREATE INDEX IX_EXPEDIENTES_CENTRO ON expedientes (CENTRO, EXPEDIENTE);

CREATE GENERATOR GEN_PRESTAMO_EXP;

CREATE TABLE prestamo_exp (
    CONSEC           INTEGER NOT NULL,
    MATRICULA        INTEGER,
    CAMPUS           CHAR(3),
    EXPEDIENTE       CHAR(8),
    NOMBRE           CHAR(255),
    STATUS           CHAR(2),
    FECHA_PRESTAMO   DATE,
    CENTRO           CHAR(2),
    ALUMNO           CHAR(80),
    FECHA_DEVOLUCION DATE,
    CONSTRAINT PK_PRESTAMO_EXP PRIMARY KEY (CONSEC)
);

CREATE INDEX IX_PRESTAMO_EXP_EXP ON prestamo_exp (EXPEDIENTE, CENTRO, STATUS);
CREATE INDEX IX_PRESTAMO_EXP_MAT ON prestamo_exp (MATRICULA, STATUS);

SET TERM ^ ;
-- New loans are appended by the client without a number; the database gives it.
CREATE TRIGGER PRESTAMO_EXP_BI FOR prestamo_exp ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.CONSEC IS NULL) THEN
        NEW.CONSEC = GEN_ID(GEN_PRESTAMO_EXP, 1);
END^
SET TERM ; ^

CREATE TABLE listalumnos (
    MATRICULA INTEGER NOT NULL,
    NOMBRE    CHAR(70),
    SEMESTRE  CHAR(2),
    FECHA     DATE,
    GRUPO     CHAR(1),
    CENTRO    CHAR(4),
    TRABAJOS  SMALLINT,
    STATUS    CHAR(2),
    CONSTRAINT PK_LISTALUMNOS PRIMARY KEY (MATRICULA)
);

-- The services charged to each patient file, line by line (a history: no key).
CREATE TABLE historicoodontologia (
    EXPEDIENTE CHAR(8),
    CODIGO     INTEGER,
    TIPO_PROD  INTEGER,
    CVE_PROD   INTEGER,
    NUM_CAJA   INTEGER,
    NOTA_VTA   INTEGER,
    FECHA      DATE,
    DESCR      VARCHAR(200),
    CANT       INTEGER,
    PRECIO     DOUBLE PRECISION,
    MATRICULA  INTEGER,
    ORIGEN     CHAR(2),
    AREACTR    CHAR(2)
);

CREATE INDEX IX_HISTORICO_EXP ON historicoodontologia (EXPEDIENTE);
CREATE INDEX IX_HISTORICO_NOTA ON historicoodontologia (NUM_CAJA, NOTA_VTA);

-- -------------------------------------------------------------------------
-- Advances (treatment accounts) and account movements
-- -------------------------------------------------------------------------

-- Balances carried over from the previous system all get the receipt
-- "<box>-0", so the receipt alone does not identify an account.
CREATE TABLE anticipos (
    CAMPUS            CHAR(3) NOT NULL,
    EXPEDIENTE        CHAR(8) NOT NULL,
    RECIBO_ANTICIPO   CHAR(20) NOT NULL,
    PATERNO           CHAR(40),
    MATERNO           CHAR(40),
    PACIENTE          CHAR(70),
    MATRICULA         INTEGER NOT NULL,
    ALUMNO            CHAR(80),
    IMPORTE_TOT       DOUBLE PRECISION,
    SALDO             DOUBLE PRECISION,
    NOMBRETRATAMIENTO CHAR(255),
    PAGO_INICIAL      DOUBLE PRECISION,
    CONSTRAINT PK_ANTICIPOS PRIMARY KEY (CAMPUS, EXPEDIENTE, RECIBO_ANTICIPO)
);

CREATE INDEX IX_ANTICIPOS_RECIBO ON anticipos (RECIBO_ANTICIPO);

CREATE TABLE abonos (
    CAMPUS          CHAR(3),
    EXPEDIENTE      CHAR(8),
    RECIBO_ANTICIPO CHAR(20),
    FECHA_MOV       DATE,
    CONCEPTO        CHAR(80),
    IMPORTE         DOUBLE PRECISION,
    RECIBOPAGO      CHAR(20)
);

CREATE INDEX IX_ABONOS_RECIBOPAGO ON abonos (RECIBOPAGO);
CREATE INDEX IX_ABONOS_ANTICIPO ON abonos (CAMPUS, EXPEDIENTE, RECIBO_ANTICIPO);

CREATE GENERATOR GEN_ESTADOCUENTA;

-- Movements are numbered by the database so that a file's statement keeps the
-- order in which they were written. RECIBO is the advance account, RECIBOPAGO
-- the receipt that paid the movement.
CREATE TABLE estadocuenta (
    CONSEC     INTEGER NOT NULL,
    CAMPUS     CHAR(3),
    RECIBO     CHAR(20),
    EXPEDIENTE CHAR(8),
    MATRICULA  INTEGER,
    TIPO_MOV   CHAR(1),
    FECHA_MOV  DATE,
    CONCEPTO   CHAR(160),
    IMPORTE    DOUBLE PRECISION,
    SALDO      DOUBLE PRECISION,
    SALDO_ANT  DOUBLE PRECISION,
    RECIBOPAGO CHAR(20),
    TIPO_SERV  CHAR(25),
    CONSTRAINT PK_ESTADOCUENTA PRIMARY KEY (CONSEC)
);

CREATE INDEX IX_ESTADOCUENTA_EXP ON estadocuenta (CAMPUS, EXPEDIENTE);
CREATE INDEX IX_ESTADOCUENTA_RECIBOPAGO ON estadocuenta (RECIBOPAGO);

SET TERM ^ ;
CREATE TRIGGER ESTADOCUENTA_BI FOR estadocuenta ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.CONSEC IS NULL) THEN
        NEW.CONSEC = GEN_ID(GEN_ESTADOCUENTA, 1);
END^
SET TERM ; ^

-- -------------------------------------------------------------------------
-- Payment notes, cash boxes and the cash cut
-- -------------------------------------------------------------------------

-- A note is its box and number; the key refuses a number taken twice.
CREATE TABLE registrovtas (
    NUM_CAJA          INTEGER NOT NULL,
    NOTA_VTA          INTEGER NOT NULL,
    MPIO              CHAR(1),
    FECHA             DATE,
    TIPO_SAL          CHAR(8),
    TIPO_VTA          CHAR(15),
    FACTURA           CHAR(15),
    FECHA_FACTURA     CHAR(35),
    FECHAFACTURACFDI  TIMESTAMP,
    OBSERV            CHAR(255),
    STATUS            CHAR(2),
    CAPTO             CHAR(8),
    IMPORTE_TOT       DOUBLE PRECISION,
    TIPOCAMBIO        DOUBLE PRECISION,
    TIPO_SERV         CHAR(25),
    CORREO            CHAR(80),
    RFC               CHAR(13),
    RAZONSOCIAL       CHAR(100),
    TIPO_FACT         CHAR(1),
    IMP_FINDIVIDUAL   DOUBLE PRECISION,
    PK_TIPO_CLIENTE   INTEGER,
    MATRICULA         INTEGER,
    ALUMNO            CHAR(80),
    PAQUETEID         CHAR(20),
    CAMPUSID          SMALLINT,
    SISTEMAID         SMALLINT,
    POLIZAID          INTEGER,
    FACTURANT         CHAR(15),
    FECHA_CANCEL      TIMESTAMP,
    PK_TIPO_SOLICITUD SMALLINT,
    RECIBO            CHAR(20),
    IDCOBRO           INTEGER,
    FECHA_HORA        TIMESTAMP,
    CONSTRAINT PK_REGISTROVTAS PRIMARY KEY (NUM_CAJA, NOTA_VTA)
);

CREATE INDEX IX_REGISTROVTAS_FECHA ON registrovtas (NUM_CAJA, FECHA);
CREATE INDEX IX_REGISTROVTAS_RECIBO ON registrovtas (RECIBO);
CREATE INDEX IX_REGISTROVTAS_MATRICULA ON registrovtas (MATRICULA);

CREATE TABLE pagos_odontologia (
    NUM_CAJA    INTEGER NOT NULL,
    NOTA_VTA    INTEGER NOT NULL,
    EXPEDIENTE  CHAR(8),
    PACIENTE    CHAR(100),
    TIPO_SERV   CHAR(25),
    TURNO       CHAR(2),
    CENTRO      CHAR(4),
    PRESTACION  INTEGER,
    PORC_DESCTO INTEGER,
    IMP_DESCTO  DOUBLE PRECISION,
    MATRICULA   INTEGER,
    ALUMNO      CHAR(100),
    NUM_EMPL    INTEGER,
    EMPLEADO    CHAR(100),
    AREA        CHAR(2),
    PATERNO     CHAR(40),
    MATERNO     CHAR(40),
    NOMBRE      CHAR(70),
    CONSTRAINT PK_PAGOS_ODONTOLOGIA PRIMARY KEY (NUM_CAJA, NOTA_VTA)
);

CREATE INDEX IX_PAGOS_ODONTOLOGIA_PACIENTE ON pagos_odontologia (PACIENTE);

-- Lines have no key of their own: they are read and removed by note.
CREATE TABLE detallevtas (
    NUM_CAJA         INTEGER NOT NULL,
    NOTA_VTA         INTEGER NOT NULL,
    CODIGO           INTEGER NOT NULL,
    TIPO_PROD        INTEGER NOT NULL,
    CVE_PROD         INTEGER NOT NULL,
    CANT             DOUBLE PRECISION,
    PRECIO           DOUBLE PRECISION,
    PORC_DESC        SMALLINT,
    INGRESOID        INTEGER,
    PROG             INTEGER,
    DES_ADIC         CHAR(1000),
    PERC_DCTO        SMALLINT,
    CVE_SUBDESC      INTEGER,
    FONDO            CHAR(2),
    FOLIOSA          CHAR(12),
    SUBSUBCTA        INTEGER,
    TIPODEIVA        CHAR(3),
    PORCENTAJEIVA    DOUBLE PRECISION,
    IMPORTEIVA       DOUBLE PRECISION,
    CLASIFICACIONIVA INTEGER,
    FTEFINID         INTEGER,
    CLAVEPRODSERV    CHAR(10),
    TIPOFACTORIVA    CHAR(20),
    ID_ADEUDO        INTEGER
);

CREATE INDEX IX_DETALLEVTAS_NOTA ON detallevtas (NUM_CAJA, NOTA_VTA);

-- One row of amounts per note, written with its header.
CREATE TABLE formapago (
    NUM_CAJA       INTEGER NOT NULL,
    NOTA_VTA       INTEGER NOT NULL,
    IMPORTE_TOT    DOUBLE PRECISION,
    DOLARES        DOUBLE PRECISION,
    PESOS          DOUBLE PRECISION,
    CAMBIO         DOUBLE PRECISION,
    PRESTACION     DOUBLE PRECISION,
    ANTICIPO       DOUBLE PRECISION,
    CREDITO        DOUBLE PRECISION,
    BANCO          CHAR(40),
    NUM_CTA        CHAR(20),
    CHEQUE         DOUBLE PRECISION,
    CHEQUEDLL      DOUBLE PRECISION,
    NUMCHEQUE      CHAR(8),
    BANCOMN        INTEGER,
    BANCODLL       INTEGER,
    COMPLEMENTARIA DOUBLE PRECISION,
    BECA           INTEGER,
    CONSTRAINT PK_FORMAPAGO PRIMARY KEY (NUM_CAJA, NOTA_VTA)
);

-- Payment methods (invoice codes) of a note: one row per method, so a note paid
-- by pesos and card can keep both.
CREATE TABLE metodopago (
    NUM_CAJA   INTEGER NOT NULL,
    NOTA_VTA   INTEGER NOT NULL,
    CVE        CHAR(2) NOT NULL,
    IMPORTE    DOUBLE PRECISION,
    CTA        CHAR(50),
    RFCBANCO   CHAR(13),
    BANCO      CHAR(300),
    OPERACION  CHAR(50),
    RFCDESTINO CHAR(13),
    CTADESTINO CHAR(50),
    MONEDA     CHAR(3),
    TIPOCAMBIO DOUBLE PRECISION,
    CONSTRAINT PK_METODOPAGO PRIMARY KEY (NUM_CAJA, NOTA_VTA, CVE)
);

-- What a note's receipt printed when the note was registered, written in the note's
-- transaction: the duplicates print it again as it was. A note without a row (one of
-- before) has its duplicate rebuilt from its other rows.
CREATE TABLE reciboimpreso (
    NUM_CAJA  INTEGER NOT NULL,
    NOTA_VTA  INTEGER NOT NULL,
    CONTENIDO BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_RECIBOIMPRESO PRIMARY KEY (NUM_CAJA, NOTA_VTA)
);

-- Amount of each payment form (tipo_formapago.IDTIPO) of a note.
CREATE TABLE detallepago (
    NUM_CAJA INTEGER NOT NULL,
    NOTA_VTA INTEGER NOT NULL,
    IDTIPO   INTEGER NOT NULL,
    IMPORTE  DOUBLE PRECISION,
    CONSTRAINT PK_DETALLEPAGO PRIMARY KEY (NUM_CAJA, NOTA_VTA, IDTIPO)
);

-- Change left in favour of the patient by a note.
CREATE TABLE saldopaciente (
    NUM_CAJA INTEGER NOT NULL,
    NOTA_VTA INTEGER NOT NULL,
    CAMBIO   DOUBLE PRECISION,
    CONSTRAINT PK_SALDOPACIENTE PRIMARY KEY (NUM_CAJA, NOTA_VTA)
);

CREATE TABLE datoscaja (
    NUM_CAJA     INTEGER NOT NULL,
    NOTA_VTA     INTEGER,
    NOMBRE       CHAR(20),
    ORIGEN       CHAR(25),
    AUTORIZA     CHAR(8),
    PROG_POL     INTEGER,
    SERIE        CHAR(5),
    SERIEN       CHAR(5),
    CORREOTO     CHAR(100),
    BANCOMN      SMALLINT,
    BANCODLL     SMALLINT,
    TIPOPAQUETE  SMALLINT,
    CAMPUS       CHAR(1),
    SISTEMAID    SMALLINT,
    TIPOLIZA     SMALLINT,
    FECHAPAQUETE DATE,
    PAQUETEID    CHAR(20),
    PK_TIPO_CAJA INTEGER,
    CONSTRAINT PK_DATOSCAJA PRIMARY KEY (NUM_CAJA)
);

-- The cash-cut work tables hold the last cut of each box and are rebuilt by every
-- cut: no keys.
CREATE TABLE cortedetallado (
    NUM_CAJA  INTEGER,
    NOTA_VTA  INTEGER,
    NOMBRE    CHAR(60),
    TIPO_PAGO CHAR(30),
    IMPORTE   DOUBLE PRECISION,
    USUARIO   CHAR(8),
    NUM_EMPL  INTEGER
);

CREATE INDEX IX_CORTEDETALLADO_CAJA ON cortedetallado (NUM_CAJA, USUARIO);

CREATE TABLE totales (
    NUM_CAJA           INTEGER,
    USUARIO            CHAR(8),
    SUMADVN            DOUBLE PRECISION,
    SUMAPESOS          DOUBLE PRECISION,
    SUMADOLARES        DOUBLE PRECISION,
    SUMACHEQUE         DOUBLE PRECISION,
    SUMACREDITO        DOUBLE PRECISION,
    SUMAPESOSCHE       DOUBLE PRECISION,
    SUMATODO           DOUBLE PRECISION,
    SUMADM             DOUBLE PRECISION,
    SUMADOC            DOUBLE PRECISION,
    SUMACOMPLEMENTO    DOUBLE PRECISION,
    SUMAPAGORECONOCIDO DOUBLE PRECISION,
    SUMCHDLL           DOUBLE PRECISION
);

-- BANCOID as in the finance banks (cg_banco).
CREATE TABLE cortebancario (
    SUBSUBCTAID  SMALLINT,
    FTEFTO       SMALLINT,
    FONDO        SMALLINT,
    BANCOID      INTEGER,
    NOMENCLATURA CHAR(25),
    NOM_BANCO    CHAR(60),
    CONCEPTO     CHAR(50),
    IMPORTE      DOUBLE PRECISION,
    PROG         INTEGER,
    NUM_CAJA     INTEGER,
    FECHACORTE   DATE,
    USUARIO      CHAR(8)
);

CREATE INDEX IX_CORTEBANCARIO_CAJA ON cortebancario (NUM_CAJA, FECHACORTE, USUARIO);

-- Cash sales: each note with its payer's name, cut to the view's 50 characters
-- (a plain cast would fail on a longer name).
CREATE VIEW vtascontado (NUM_CAJA, NOTA_VTA, TIPO_CLIENTE, NOMBRE, IMP_TOTAL) AS
SELECT r.NUM_CAJA, r.NOTA_VTA, r.PK_TIPO_CLIENTE,
       CAST(SUBSTRING(p.PACIENTE FROM 1 FOR 50) AS CHAR(50)), r.IMPORTE_TOT
  FROM registrovtas r
  LEFT JOIN pagos_odontologia p ON p.NUM_CAJA = r.NUM_CAJA AND p.NOTA_VTA = r.NOTA_VTA;

-- -------------------------------------------------------------------------
-- Stored procedures
-- -------------------------------------------------------------------------

SET TERM ^ ;
-- The day's figures of a box for the main window. Money sums count the notes
-- that are not cancelled; an empty day gives one row of zeros.
CREATE PROCEDURE KDEST_CAJA (P_CAJA SMALLINT, P_FECHA DATE)
RETURNS (
    TOTAL      INTEGER,
    CANCELADOS INTEGER,
    PESOS      DOUBLE PRECISION,
    DOLARES    DOUBLE PRECISION,
    TARJETA    DOUBLE PRECISION,
    PRESTACION DOUBLE PRECISION,
    VOUCHER    INTEGER
)
AS
BEGIN
    SELECT COUNT(*), COUNT(CASE WHEN r.STATUS = 'CA' THEN 1 END)
      FROM registrovtas r
     WHERE r.NUM_CAJA = :P_CAJA AND r.FECHA = :P_FECHA
      INTO :TOTAL, :CANCELADOS;

    SELECT COALESCE(SUM(f.PESOS), 0), COALESCE(SUM(f.DOLARES), 0),
           COALESCE(SUM(f.CREDITO), 0), COALESCE(SUM(f.PRESTACION), 0),
           COUNT(CASE WHEN f.CREDITO > 0 THEN 1 END)
      FROM registrovtas r
      JOIN formapago f ON f.NUM_CAJA = r.NUM_CAJA AND f.NOTA_VTA = r.NOTA_VTA
     WHERE r.NUM_CAJA = :P_CAJA AND r.FECHA = :P_FECHA
       AND COALESCE(r.STATUS, '') <> 'CA'
      INTO :PESOS, :DOLARES, :TARJETA, :PRESTACION, :VOUCHER;

    SUSPEND;
END^
SET TERM ; ^

-- The registering, removal, statistics and account-statement procedures are in
-- clinic_admisiones.sql and clinic_caja.sql.
