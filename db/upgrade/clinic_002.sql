-- Clinic database, schema version 2: from the schema of version 1 (the scripts before the
-- cashier operations and the surnames' suffixes) to that of clinic.sql. Each statement is
-- applied in a transaction of its own together with the record that it was done
-- (kadmo_esquema), so an upgrade stopped half-way goes on from where it stopped.

-- Registrations and cancellations recorded by the id of their attempt.
CREATE TABLE operacionescaja (
    ID         CHAR(32) NOT NULL,
    TIPO       CHAR(1) NOT NULL,
    NUM_CAJA   INTEGER NOT NULL,
    NOTA_VTA   INTEGER NOT NULL,
    FECHA_HORA TIMESTAMP,
    CONSTRAINT PK_OPERACIONESCAJA PRIMARY KEY (ID)
);

-- The whole payment label, with its rate, fits the cut's work table.
ALTER TABLE cortedetallado ALTER COLUMN TIPO_PAGO TYPE CHAR(80);

-- The name searches: the pairs of surnames and the suffixes of every surname.
CREATE INDEX IX_DATOSGENERALES_APELLIDOS ON datosgenerales (PATERNO, MATERNO);
CREATE INDEX IX_DATOSGENERALES_MATERNO ON datosgenerales (MATERNO);

CREATE TABLE apellidosufijos (
    SUFIJO   VARCHAR(40) NOT NULL,
    APELLIDO VARCHAR(40) NOT NULL,
    CONSTRAINT PK_APELLIDOSUFIJOS PRIMARY KEY (SUFIJO, APELLIDO)
);

SET TERM ^ ;

CREATE PROCEDURE KDSUFIJOS_APELLIDO (P_APELLIDO CHAR(40))
AS
DECLARE A VARCHAR(40);
DECLARE I INTEGER;
BEGIN
    A = TRIM(TRAILING FROM P_APELLIDO);
    IF (A IS NULL OR A = '') THEN
        EXIT;
    IF (EXISTS (SELECT 1 FROM apellidosufijos WHERE SUFIJO = :A AND APELLIDO = :A)) THEN
        EXIT;
    I = CHAR_LENGTH(A);
    WHILE (I >= 1) DO
    BEGIN
        BEGIN
            INSERT INTO apellidosufijos (SUFIJO, APELLIDO) VALUES (SUBSTRING(:A FROM :I), :A);
            WHEN GDSCODE unique_key_violation, GDSCODE no_dup DO
            BEGIN
            END
        END
        I = I - 1;
    END
END^

CREATE TRIGGER TR_DATOSGENERALES_SUFIJOS FOR datosgenerales
ACTIVE AFTER INSERT OR UPDATE POSITION 0
AS
BEGIN
    IF (INSERTING OR NEW.PATERNO IS DISTINCT FROM OLD.PATERNO) THEN
        EXECUTE PROCEDURE KDSUFIJOS_APELLIDO (NEW.PATERNO);
    IF (INSERTING OR NEW.MATERNO IS DISTINCT FROM OLD.MATERNO) THEN
        EXECUTE PROCEDURE KDSUFIJOS_APELLIDO (NEW.MATERNO);
END^

SET TERM ; ^

-- The suffixes are written whoever registers: the index stays whole even for an account
-- granted only the patients' table.
GRANT SELECT, INSERT ON apellidosufijos TO PROCEDURE KDSUFIJOS_APELLIDO;
GRANT EXECUTE ON PROCEDURE KDSUFIJOS_APELLIDO TO TRIGGER TR_DATOSGENERALES_SUFIJOS;

SET TERM ^ ;

-- The surnames of the patients already there.
EXECUTE BLOCK
AS
DECLARE A CHAR(40);
BEGIN
    FOR SELECT PATERNO FROM datosgenerales UNION SELECT MATERNO FROM datosgenerales INTO :A DO
        EXECUTE PROCEDURE KDSUFIJOS_APELLIDO (:A);
END^

-- Whoever could read and write the patients (the client's own account on a server) gets the
-- same on what is new; the trigger writes the suffixes with the rights of whoever registers.
EXECUTE BLOCK
AS
DECLARE U VARCHAR(63);
BEGIN
    FOR SELECT DISTINCT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES
         WHERE RDB$RELATION_NAME = 'DATOSGENERALES' AND RDB$PRIVILEGE = 'I' AND RDB$USER_TYPE = 8
           AND RDB$USER <> CURRENT_USER INTO :U DO
    BEGIN
        EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON APELLIDOSUFIJOS TO USER "' || REPLACE(U, '"', '""') || '"';
        EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON OPERACIONESCAJA TO USER "' || REPLACE(U, '"', '""') || '"';
        EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE KDSUFIJOS_APELLIDO TO USER "' || REPLACE(U, '"', '""') || '"';
    END
END^

SET TERM ; ^
