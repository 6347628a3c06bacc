-- Student registry (BD_ESCOLARES.GDB): the enrolment roll and the postgraduate
-- students, read by the clinic to identify a student.
-- Firebird dialect 3, character set UTF8; run on an empty database.

-- One row per enrolment of a student (a student may study more than one plan).
CREATE TABLE padron (
    MATRICULA        INTEGER NOT NULL,
    NOMBRE_NOM       CHAR(100),
    NOMBRE_PATERNO   CHAR(100),
    NOMBRE_MATERNO   CHAR(100),
    PLAN_ESTUDIO     INTEGER NOT NULL,
    PROGRAMA_ESTUDIO INTEGER NOT NULL,
    UNIDAD_CLAVE     INTEGER,
    UNIDAD_DESC      CHAR(200),
    VIGENCIA_CLAVE   INTEGER,
    VIGENCIA_DESC    CHAR(100),
    CONSTRAINT PK_PADRON PRIMARY KEY (MATRICULA, PLAN_ESTUDIO, PROGRAMA_ESTUDIO)
);

CREATE TABLE posgrado (
    MATRICULA INTEGER NOT NULL,
    PATERNO   CHAR(80),
    MATERNO   CHAR(80),
    NOMBRE    CHAR(80),
    PROGRAMA  CHAR(100),
    CONSTRAINT PK_POSGRADO PRIMARY KEY (MATRICULA)
);

-- The name in the order the payment window shows a student: surnames first.
CREATE VIEW v_infoalumnos2 (MATRICULA, NOMBRES) AS
SELECT MATRICULA,
       CAST(TRIM(COALESCE(PATERNO, '')) || ' ' || TRIM(COALESCE(MATERNO, '')) || ' ' || TRIM(COALESCE(NOMBRE, ''))
            AS CHAR(250))
  FROM posgrado;

SET TERM ^ ;
-- The enrolments of a student id, current ones (VIGENCIA_CLAVE 1) first, then by
-- study plan and programme; no row for an id the registry does not know.
CREATE PROCEDURE MATRICULA_PADRON_P (P_MATRICULA INTEGER)
RETURNS (
    MATRICULA        INTEGER,
    NOMBRE_NOM       CHAR(100),
    NOMBRE_PATERNO   CHAR(100),
    NOMBRE_MATERNO   CHAR(100),
    PLAN_ESTUDIO     INTEGER,
    PROGRAMA_ESTUDIO INTEGER,
    UNIDAD_CLAVE     INTEGER,
    UNIDAD_DESC      CHAR(200),
    VIGENCIA_CLAVE   INTEGER,
    VIGENCIA_DESC    CHAR(100)
)
AS
BEGIN
    FOR SELECT p.MATRICULA, p.NOMBRE_NOM, p.NOMBRE_PATERNO, p.NOMBRE_MATERNO, p.PLAN_ESTUDIO,
               p.PROGRAMA_ESTUDIO, p.UNIDAD_CLAVE, p.UNIDAD_DESC, p.VIGENCIA_CLAVE, p.VIGENCIA_DESC
          FROM padron p
         WHERE p.MATRICULA = :P_MATRICULA
         ORDER BY IIF(p.VIGENCIA_CLAVE = 1, 0, 1), p.PLAN_ESTUDIO, p.PROGRAMA_ESTUDIO
          INTO :MATRICULA, :NOMBRE_NOM, :NOMBRE_PATERNO, :NOMBRE_MATERNO, :PLAN_ESTUDIO,
               :PROGRAMA_ESTUDIO, :UNIDAD_CLAVE, :UNIDAD_DESC, :VIGENCIA_CLAVE, :VIGENCIA_DESC
    DO
        SUSPEND;
END^
SET TERM ; ^
