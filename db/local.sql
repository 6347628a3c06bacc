-- Local configuration database of a workstation (BD_LOCAL.GDB).
-- Firebird dialect 3, character set UTF8; run on an empty database.

-- Several rows may carry the same BASE: the connection module applies them in
-- turn and the last one stays, so BASE is deliberately not unique.
CREATE TABLE firebird (
    NOIDX SMALLINT NOT NULL,
    BASE  CHAR(20),
    RUTA  CHAR(60),
    CONSTRAINT PK_FIREBIRD PRIMARY KEY (NOIDX)
);

-- "USER" is a reserved word in Firebird and must stay quoted.
CREATE TABLE informix (
    NOIDX    SMALLINT NOT NULL,
    BASE     CHAR(20),
    ODBC     CHAR(20),
    SERVER   CHAR(20),
    DATABASE CHAR(20),
    "USER"   CHAR(20),
    PASS     CHAR(20),
    CONSTRAINT PK_INFORMIX PRIMARY KEY (NOIDX)
);

CREATE TABLE recibos (
    RECIBO      SMALLINT NOT NULL,
    DESCRIPCION CHAR(100),
    TIPO_SERV   CHAR(30),
    CONSTRAINT PK_RECIBOS PRIMARY KEY (RECIBO)
);

-- Keyed as the payment window applies its work lines: one line per price key.
CREATE TABLE detallevtas (
    NUM_CAJA      SMALLINT,
    NOTA_VTA      INTEGER,
    CODIGO        INTEGER,
    TIPO_PROD     INTEGER NOT NULL,
    CVE_PROD      SMALLINT NOT NULL,
    DESCRIPCION   CHAR(200),
    PRECIO        DOUBLE PRECISION,
    TOTAL         DOUBLE PRECISION,
    PROG          CHAR(5),
    SUBSUBCTA     SMALLINT,
    CLAVEPRODSERV INTEGER,
    DESC_ADIC     VARCHAR(255),
    CANT          SMALLINT,
    NOMENCLATURA  CHAR(25),
    PORCENTAJE    DOUBLE PRECISION,
    CONSTRAINT PK_DETALLEVTAS PRIMARY KEY (TIPO_PROD, CVE_PROD)
);

-- A scratch copy of one treatment plan, emptied as a whole: no key.
CREATE TABLE plantratamiento (
    FOLIO        INTEGER,
    PRIORIDAD    SMALLINT,
    ESPECIALIDAD CHAR(70),
    TRATAMIENTO  VARCHAR(255)
);

CREATE TABLE unidades (
    UNIDAD      INTEGER NOT NULL,
    DESCRIPCION CHAR(200),
    CONSTRAINT PK_UNIDADES PRIMARY KEY (UNIDAD)
);
