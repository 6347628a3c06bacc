-- Procedures of the clinic database; run after clinic.sql.
--
-- Cashier side: the payment note and its rows, the advance accounts, the
-- cancellation, the bank cut, the repair of an incomplete note and the account
-- statements. A receipt key is "<box>-<note>", as the client writes it.
-- Every procedure that writes passes its fault point first (see clinic.sql).

CREATE EXCEPTION E_KADMO_CAJA 'Error en el registro de caja';

SET TERM ^ ;

-- -------------------------------------------------------------------------
-- Payment note
-- -------------------------------------------------------------------------

-- The header, the payer row and the payment row of a new note, all dated today.
-- A note already registered is refused with a message of its own (the key would
-- refuse it too, in the driver's words). Values no parameter carries:
--  * registrovtas.ALUMNO holds the payer's name, as the patient look-up renames it;
--    TIPO_VTA is "CONTADO", the only kind of note the cash cut lists;
--  * the campus, system and package of the note are the box's (datoscaja);
--  * the employee's name comes from the employees table;
--  * formapago.COMPLEMENTARIA is the pesos value of the dollars over their face
--    value (dollars x rate - dollars), so dollars + complementary = dollars in pesos,
--    as the cash cut adds them; BECA keeps the benefit percentage of the note, so a
--    note with a benefit is told apart by the cut's labels; the box's banks go with it;
--  * P_BANCO and P_NUMCTA, the bank and account of a cheque, are optional (last, with
--    no value by default), so a caller that does not know them still works.
CREATE PROCEDURE KDREGISTRA_PAGO_ODO_P (
    P_NUMCAJA      INTEGER,
    P_NOTAVTA      INTEGER,
    P_MPIO         CHAR(1),
    P_USUARIO      CHAR(8),
    P_IMPORTE      DOUBLE PRECISION,
    P_TIPOSERV     CHAR(25),
    P_TIPOCTE      INTEGER,
    P_PACIENTE     CHAR(80),
    P_MATRICULA    INTEGER,
    P_ALUMNO       CHAR(100),
    P_TIPOCAMBIO   DOUBLE PRECISION,
    P_PESOS        DOUBLE PRECISION,
    P_DOLARES      DOUBLE PRECISION,
    P_CHEQUE       DOUBLE PRECISION,
    P_CREDITO      DOUBLE PRECISION,
    P_CAMBIO       DOUBLE PRECISION,
    P_IMPRESTACION DOUBLE PRECISION,
    P_NUMCHEQUE    CHAR(8),
    P_NUMEMPL      INTEGER,
    P_EXPEDIENTE   CHAR(8),
    P_TURNO        CHAR(2),
    P_CENTRO       CHAR(4),
    P_PRESTACION   INTEGER,
    P_PORDSCTO     INTEGER,
    P_IMPDSCTO     DOUBLE PRECISION,
    P_AREA         CHAR(2),
    P_PATERNO      CHAR(40),
    P_MATERNO      CHAR(40),
    P_NOMBRE       CHAR(70),
    P_BANCO        CHAR(40) = NULL,
    P_NUMCTA       CHAR(20) = NULL
)
AS
DECLARE VARIABLE V_CAMPUS CHAR(1);
DECLARE VARIABLE V_CAMPUSID SMALLINT;
DECLARE VARIABLE V_SISTEMAID SMALLINT;
DECLARE VARIABLE V_PAQUETEID CHAR(20);
DECLARE VARIABLE V_BANCOMN SMALLINT;
DECLARE VARIABLE V_BANCODLL SMALLINT;
DECLARE VARIABLE V_EMPLEADO CHAR(100);
DECLARE VARIABLE V_COMPLEMENTARIA DOUBLE PRECISION;
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_PAGO_ODO_P');

    IF (EXISTS (SELECT 1 FROM registrovtas WHERE NUM_CAJA = :P_NUMCAJA AND NOTA_VTA = :P_NOTAVTA)) THEN
        EXCEPTION E_KADMO_CAJA 'La nota ' || :P_NUMCAJA || '-' || :P_NOTAVTA || ' ya está registrada.';

    SELECT CAMPUS, SISTEMAID, PAQUETEID, BANCOMN, BANCODLL
      FROM datoscaja WHERE NUM_CAJA = :P_NUMCAJA
      INTO :V_CAMPUS, :V_SISTEMAID, :V_PAQUETEID, :V_BANCOMN, :V_BANCODLL;
    V_CAMPUSID = NULL;
    IF (TRIM(COALESCE(V_CAMPUS, '')) SIMILAR TO '[0-9]') THEN
        V_CAMPUSID = CAST(TRIM(V_CAMPUS) AS SMALLINT);

    V_EMPLEADO = NULL;
    IF (COALESCE(P_NUMEMPL, 0) > 0) THEN
        SELECT SUBSTRING(NOMBRE FROM 1 FOR 100) FROM empleados WHERE NUM_EMPL = :P_NUMEMPL INTO :V_EMPLEADO;

    V_COMPLEMENTARIA = 0;
    IF (COALESCE(P_DOLARES, 0) > 0) THEN
        V_COMPLEMENTARIA = P_DOLARES * COALESCE(P_TIPOCAMBIO, 0) - P_DOLARES;

    INSERT INTO registrovtas (NUM_CAJA, NOTA_VTA, MPIO, FECHA, TIPO_VTA, STATUS, CAPTO, IMPORTE_TOT,
                              TIPOCAMBIO, TIPO_SERV, PK_TIPO_CLIENTE, MATRICULA, ALUMNO, PAQUETEID,
                              CAMPUSID, SISTEMAID, POLIZAID, RECIBO, FECHA_HORA)
    VALUES (:P_NUMCAJA, :P_NOTAVTA, :P_MPIO, CURRENT_DATE, 'CONTADO', 'GE', :P_USUARIO, :P_IMPORTE,
            :P_TIPOCAMBIO, :P_TIPOSERV, :P_TIPOCTE, COALESCE(:P_MATRICULA, 0), :P_PACIENTE, :V_PAQUETEID,
            :V_CAMPUSID, :V_SISTEMAID, 0, :P_NUMCAJA || '-' || :P_NOTAVTA, CAST('NOW' AS TIMESTAMP));

    INSERT INTO pagos_odontologia (NUM_CAJA, NOTA_VTA, EXPEDIENTE, PACIENTE, TIPO_SERV, TURNO, CENTRO,
                                   PRESTACION, PORC_DESCTO, IMP_DESCTO, MATRICULA, ALUMNO, NUM_EMPL,
                                   EMPLEADO, AREA, PATERNO, MATERNO, NOMBRE)
    VALUES (:P_NUMCAJA, :P_NOTAVTA, :P_EXPEDIENTE, :P_PACIENTE, :P_TIPOSERV, :P_TURNO, :P_CENTRO,
            :P_PRESTACION, :P_PORDSCTO, :P_IMPDSCTO, COALESCE(:P_MATRICULA, 0), :P_ALUMNO,
            COALESCE(:P_NUMEMPL, 0), :V_EMPLEADO, :P_AREA, :P_PATERNO, :P_MATERNO, :P_NOMBRE);

    INSERT INTO formapago (NUM_CAJA, NOTA_VTA, IMPORTE_TOT, DOLARES, PESOS, CAMBIO, PRESTACION, ANTICIPO,
                           CREDITO, BANCO, NUM_CTA, CHEQUE, CHEQUEDLL, NUMCHEQUE, BANCOMN, BANCODLL,
                           COMPLEMENTARIA, BECA)
    VALUES (:P_NUMCAJA, :P_NOTAVTA, :P_IMPORTE, COALESCE(:P_DOLARES, 0), COALESCE(:P_PESOS, 0),
            COALESCE(:P_CAMBIO, 0), COALESCE(:P_IMPRESTACION, 0), 0, COALESCE(:P_CREDITO, 0),
            :P_BANCO, :P_NUMCTA, COALESCE(:P_CHEQUE, 0), 0, :P_NUMCHEQUE, :V_BANCOMN, :V_BANCODLL,
            :V_COMPLEMENTARIA,
            IIF(COALESCE(:P_IMPRESTACION, 0) > 0, COALESCE(:P_PORDSCTO, 0), 0));
END^

-- One sale line. The area and product key are the price list's for the code; a
-- code missing there still splits into area (thousands) and key (the last three
-- digits), the way codes are built. The payer's name, origin and place of care
-- have no column in the lines; the note's header and the file history keep them.
CREATE PROCEDURE KDREGISTRA_SPINSDETALLE_P (
    P_CAJA       INTEGER,
    P_NOTAVTA    INTEGER,
    P_CODIGO     INTEGER,
    P_CANT       INTEGER,
    P_PRECIO     DOUBLE PRECISION,
    P_PORCDESCTO INTEGER,
    P_NOMBRE     CHAR(40),
    P_PROG       INTEGER,
    P_SSCTA      SMALLINT,
    P_DESADIC    VARCHAR(255),
    P_FONDO      CHAR(2),
    P_ORIG       CHAR(2),
    P_SAFOLIO    CHAR(12),
    P_FTEFTO     INTEGER,
    P_AREACTR    CHAR(2)
)
AS
DECLARE VARIABLE V_TIPO_PROD INTEGER;
DECLARE VARIABLE V_CVE_PROD INTEGER;
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_SPINSDETALLE_P');

    V_TIPO_PROD = NULL;
    V_CVE_PROD = NULL;
    SELECT TIPO_PROD, CVE_PROD FROM listaprecios WHERE CODIGO = :P_CODIGO INTO :V_TIPO_PROD, :V_CVE_PROD;
    IF (V_TIPO_PROD IS NULL) THEN
        V_TIPO_PROD = P_CODIGO / 1000;
    IF (V_CVE_PROD IS NULL) THEN
        V_CVE_PROD = MOD(P_CODIGO, 1000);

    INSERT INTO detallevtas (NUM_CAJA, NOTA_VTA, CODIGO, TIPO_PROD, CVE_PROD, CANT, PRECIO, PORC_DESC,
                             PROG, DES_ADIC, FONDO, FOLIOSA, SUBSUBCTA, FTEFINID)
    VALUES (:P_CAJA, :P_NOTAVTA, :P_CODIGO, :V_TIPO_PROD, :V_CVE_PROD, :P_CANT, :P_PRECIO, :P_PORCDESCTO,
            :P_PROG, :P_DESADIC, :P_FONDO, :P_SAFOLIO, :P_SSCTA, :P_FTEFTO);
END^

CREATE PROCEDURE KDREGISTRA_HISTORICO_ODO_P (
    P_EXPEDIENTE CHAR(8),
    P_CODIGO     INTEGER,
    P_TIPO_PROD  INTEGER,
    P_CVE_PROD   INTEGER,
    P_CAJA       INTEGER,
    P_NOTAVTA    INTEGER,
    P_FECHA      DATE,
    P_DESCR      VARCHAR(200),
    P_CANT       INTEGER,
    P_PRECIO     DOUBLE PRECISION,
    P_MATRICULA  INTEGER,
    P_ORIGEN     CHAR(2),
    P_AREACTR    CHAR(2)
)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_HISTORICO_ODO_P');

    INSERT INTO historicoodontologia (EXPEDIENTE, CODIGO, TIPO_PROD, CVE_PROD, NUM_CAJA, NOTA_VTA, FECHA,
                                      DESCR, CANT, PRECIO, MATRICULA, ORIGEN, AREACTR)
    VALUES (:P_EXPEDIENTE, :P_CODIGO, :P_TIPO_PROD, :P_CVE_PROD, :P_CAJA, :P_NOTAVTA, :P_FECHA,
            :P_DESCR, :P_CANT, :P_PRECIO, COALESCE(:P_MATRICULA, 0), :P_ORIGEN, :P_AREACTR);
END^

-- One row per invoice payment-method code of the note. Dollars and pesos in cash
-- share the code "01": a second call with a code the note already has adds its
-- amount (always in pesos) to that row and keeps the row's other values, so a
-- note may record every method it was paid by.
CREATE PROCEDURE KDREGISTRA_METODOPAGO_P (
    CAJA       INTEGER,
    NOTA       INTEGER,
    CVE        CHAR(2),
    IMPORTE    DOUBLE PRECISION,
    CTA        CHAR(50),
    RFCBANCO   CHAR(13),
    BANCO      CHAR(300),
    OPERACION  CHAR(50),
    RFCDESTINO CHAR(13),
    CTADESTINO CHAR(50),
    MONEDA     CHAR(3),
    TIPOCAMBIO DOUBLE PRECISION
)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_METODOPAGO_P');

    UPDATE metodopago m SET m.IMPORTE = COALESCE(m.IMPORTE, 0) + COALESCE(:IMPORTE, 0)
     WHERE m.NUM_CAJA = :CAJA AND m.NOTA_VTA = :NOTA AND m.CVE = :CVE;
    IF (ROW_COUNT = 0) THEN
        INSERT INTO metodopago (NUM_CAJA, NOTA_VTA, CVE, IMPORTE, CTA, RFCBANCO, BANCO, OPERACION,
                                RFCDESTINO, CTADESTINO, MONEDA, TIPOCAMBIO)
        VALUES (:CAJA, :NOTA, :CVE, :IMPORTE, :CTA, :RFCBANCO, :BANCO, :OPERACION,
                :RFCDESTINO, :CTADESTINO, :MONEDA, :TIPOCAMBIO);
END^

-- The tax of the note's lines, from each line's price-list row. List prices are
-- what the patient pays, tax included, so the tax of a line is the part of its
-- amount after the discount (quantity x price x (100 - discount) / 100) that the
-- rate adds: amount x rate / (100 + rate), in cents. A rate of 0 is an exempt
-- line ("Exento"), any other rate a "Tasa" line. A line whose code is no longer
-- in the price list keeps no tax.
CREATE PROCEDURE KDREGISTRAIVA (CAJA INTEGER, NOTA INTEGER)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRAIVA');

    UPDATE detallevtas d SET
        d.TIPODEIVA = (SELECT CAST(l.TIPODEIVA AS CHAR(3)) FROM listaprecios l WHERE l.CODIGO = d.CODIGO),
        d.PORCENTAJEIVA = (SELECT COALESCE(l.PORCENTAJEIVA, 0) FROM listaprecios l WHERE l.CODIGO = d.CODIGO),
        d.CLASIFICACIONIVA = (SELECT l.CLASIFICACIONIVA FROM listaprecios l WHERE l.CODIGO = d.CODIGO),
        d.CLAVEPRODSERV = (SELECT CAST(l.CLAVEPRODSERV AS CHAR(10)) FROM listaprecios l WHERE l.CODIGO = d.CODIGO),
        d.TIPOFACTORIVA = (SELECT IIF(COALESCE(l.PORCENTAJEIVA, 0) = 0, 'Exento', 'Tasa')
                             FROM listaprecios l WHERE l.CODIGO = d.CODIGO),
        d.IMPORTEIVA = COALESCE((SELECT ROUND(COALESCE(d.CANT, 0) * COALESCE(d.PRECIO, 0)
                                              * (100 - COALESCE(d.PORC_DESC, 0)) / 100
                                              * COALESCE(l.PORCENTAJEIVA, 0) / (100 + COALESCE(l.PORCENTAJEIVA, 0)), 2)
                                   FROM listaprecios l WHERE l.CODIGO = d.CODIGO), 0)
     WHERE d.NUM_CAJA = :CAJA AND d.NOTA_VTA = :NOTA;
END^

-- -------------------------------------------------------------------------
-- Advances (treatment accounts)
-- -------------------------------------------------------------------------

-- The advance account opened by a note: its receipt is the note's, its total the
-- treatment's price (P_IMPORTE), its first payment what was paid now (P_DESCUENTO)
-- and its balance the rest. The statement gets the charge, already paid in part
-- (SALDO_ANT 0), with a concept starting "PAGO DE ANTICIPO" as the cash cut looks
-- for it and the sales area of the note's lines as its service class. No payment
-- row (abonos) is written: a payment row with this receipt would make the
-- cancellation take the note for a payment on account.
-- The campus is the capturing user's (the campus the statements are read with);
-- failing that, the file's.
CREATE PROCEDURE KDREGISTRA_ANTICIPO_P (
    P_USUARIO        CHAR(8),
    P_CAJA           INTEGER,
    P_NOTAVTA        INTEGER,
    P_EXPEDIENTE     CHAR(8),
    P_PATERNO        CHAR(40),
    P_MATERNO        CHAR(40),
    P_NOMBRE         CHAR(70),
    P_MATRICULA      INTEGER,
    P_ALUMNO         CHAR(80),
    P_IMPORTE        DOUBLE PRECISION,
    P_NOMTRATAMIENTO CHAR(100),
    P_DESCUENTO      DOUBLE PRECISION
)
AS
DECLARE VARIABLE V_CAMPUS CHAR(3);
DECLARE VARIABLE V_RECIBO VARCHAR(20);
DECLARE VARIABLE V_TIPO_SERV CHAR(25);
DECLARE VARIABLE V_SALDO DOUBLE PRECISION;
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_ANTICIPO_P');

    V_CAMPUS = NULL;
    SELECT ORIGEN FROM controlusuarios WHERE USUARIO = :P_USUARIO INTO :V_CAMPUS;
    IF (TRIM(COALESCE(V_CAMPUS, '')) = '') THEN
        SELECT FIRST 1 CAMPUS FROM expedientes WHERE EXPEDIENTE = :P_EXPEDIENTE ORDER BY CAMPUS INTO :V_CAMPUS;
    IF (TRIM(COALESCE(V_CAMPUS, '')) = '') THEN
        EXCEPTION E_KADMO_CAJA 'No se encontró el campus del anticipo del expediente ' || TRIM(COALESCE(:P_EXPEDIENTE, '')) || '.';

    V_RECIBO = P_CAJA || '-' || P_NOTAVTA;
    V_SALDO = COALESCE(P_IMPORTE, 0) - COALESCE(P_DESCUENTO, 0);

    V_TIPO_SERV = NULL;
    SELECT FIRST 1 SUBSTRING(a.DESCR FROM 1 FOR 25)
      FROM detallevtas d JOIN areaventa a ON a.TIPO_PROD = d.TIPO_PROD
     WHERE d.NUM_CAJA = :P_CAJA AND d.NOTA_VTA = :P_NOTAVTA
      INTO :V_TIPO_SERV;
    IF (V_TIPO_SERV IS NULL) THEN
        SELECT TIPO_SERV FROM pagos_odontologia WHERE NUM_CAJA = :P_CAJA AND NOTA_VTA = :P_NOTAVTA INTO :V_TIPO_SERV;

    INSERT INTO anticipos (CAMPUS, EXPEDIENTE, RECIBO_ANTICIPO, PATERNO, MATERNO, PACIENTE, MATRICULA, ALUMNO,
                           IMPORTE_TOT, SALDO, NOMBRETRATAMIENTO, PAGO_INICIAL)
    VALUES (:V_CAMPUS, :P_EXPEDIENTE, :V_RECIBO, :P_PATERNO, :P_MATERNO, :P_NOMBRE, COALESCE(:P_MATRICULA, 0),
            :P_ALUMNO, :P_IMPORTE, :V_SALDO, :P_NOMTRATAMIENTO, COALESCE(:P_DESCUENTO, 0));

    INSERT INTO estadocuenta (CAMPUS, RECIBO, EXPEDIENTE, MATRICULA, TIPO_MOV, FECHA_MOV, CONCEPTO, IMPORTE,
                              SALDO, SALDO_ANT, RECIBOPAGO, TIPO_SERV)
    VALUES (:V_CAMPUS, :V_RECIBO, :P_EXPEDIENTE, COALESCE(:P_MATRICULA, 0), '1', CURRENT_DATE,
            'PAGO DE ANTICIPO: ' || TRIM(COALESCE(:P_NOMTRATAMIENTO, '')), :P_IMPORTE, :V_SALDO, 0,
            :V_RECIBO, :V_TIPO_SERV);
END^

-- An advance account brought in as it stands (a balance carried over from the
-- previous system or typed when a file is opened). Its charge in the statement
-- carries the balance brought in as SALDO_ANT, so the statement shows no payment
-- for it and starts the account's balance at SALDO.
CREATE PROCEDURE KDREGISTRA_ANTICIPOS_A (
    P_CAMPUS            CHAR(3),
    P_EXPEDIENTE        CHAR(8),
    P_RECIBO_ANTICIPO   CHAR(20),
    P_PATERNO           CHAR(40),
    P_MATERNO           CHAR(40),
    P_PACIENTE          CHAR(70),
    P_MATRICULA         INTEGER,
    P_ALUMNO            CHAR(80),
    P_IMPORTE_TOT       NUMERIC(9,3),
    P_SALDO             NUMERIC(9,3),
    P_NOMBRETRATAMIENTO CHAR(100),
    P_PAGO_INICIAL      NUMERIC(11,2)
)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_ANTICIPOS_A');

    INSERT INTO anticipos (CAMPUS, EXPEDIENTE, RECIBO_ANTICIPO, PATERNO, MATERNO, PACIENTE, MATRICULA, ALUMNO,
                           IMPORTE_TOT, SALDO, NOMBRETRATAMIENTO, PAGO_INICIAL)
    VALUES (:P_CAMPUS, :P_EXPEDIENTE, :P_RECIBO_ANTICIPO, :P_PATERNO, :P_MATERNO, :P_PACIENTE,
            COALESCE(:P_MATRICULA, 0), :P_ALUMNO, :P_IMPORTE_TOT, :P_SALDO, :P_NOMBRETRATAMIENTO,
            COALESCE(:P_PAGO_INICIAL, 0));

    INSERT INTO estadocuenta (CAMPUS, RECIBO, EXPEDIENTE, MATRICULA, TIPO_MOV, FECHA_MOV, CONCEPTO, IMPORTE,
                              SALDO, SALDO_ANT, RECIBOPAGO, TIPO_SERV)
    VALUES (:P_CAMPUS, :P_RECIBO_ANTICIPO, :P_EXPEDIENTE, COALESCE(:P_MATRICULA, 0), '1', CURRENT_DATE,
            :P_NOMBRETRATAMIENTO, :P_IMPORTE_TOT, :P_SALDO, :P_SALDO, :P_RECIBO_ANTICIPO, NULL);
END^

-- Runs before KDREGISTRA_ANTICIPOS_A when a carried-over balance is given to a
-- file. The account itself is written there; the payer of such a balance is the
-- file, which must exist by now. No payer row is kept: it would be keyed by the
-- box and note 0 that every carried-over balance of the box shares, and refuse
-- the second file.
CREATE PROCEDURE KDREGISTRA_ANTICIPO_ODO_P (
    P_NUMCAJA    INTEGER,
    P_EXPEDIENTE CHAR(8),
    P_PACIENTE   CHAR(100),
    P_TURNO      CHAR(2),
    P_CENTRO     CHAR(4),
    P_PRESTACION INTEGER,
    P_PATERNO    CHAR(40),
    P_MATERNO    CHAR(40),
    P_NOMBRE     CHAR(70)
)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDREGISTRA_ANTICIPO_ODO_P');

    IF (NOT EXISTS (SELECT 1 FROM expedientes WHERE EXPEDIENTE = :P_EXPEDIENTE)) THEN
        EXCEPTION E_KADMO_CAJA 'No existe el expediente ' || TRIM(COALESCE(:P_EXPEDIENTE, '')) || ' para registrar su saldo.';
END^

-- -------------------------------------------------------------------------
-- Cancellation, bank cut and the repair of an incomplete note
-- -------------------------------------------------------------------------

-- Marks the note cancelled with its reason and the moment. A missing note, or one
-- already cancelled, is refused, so the cancellation never reports a change that
-- did not happen.
CREATE PROCEDURE KDCANCELARECIBO (V_CAJA INTEGER, V_NOTA INTEGER, V_OBS CHAR(200))
AS
DECLARE VARIABLE V_STATUS CHAR(2);
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDCANCELARECIBO');

    V_STATUS = NULL;
    SELECT COALESCE(STATUS, '') FROM registrovtas WHERE NUM_CAJA = :V_CAJA AND NOTA_VTA = :V_NOTA INTO :V_STATUS;
    IF (V_STATUS IS NULL) THEN
        EXCEPTION E_KADMO_CAJA 'No existe la nota ' || :V_CAJA || '-' || :V_NOTA || '.';
    IF (V_STATUS = 'CA') THEN
        EXCEPTION E_KADMO_CAJA 'La nota ' || :V_CAJA || '-' || :V_NOTA || ' ya está cancelada.';

    UPDATE registrovtas SET STATUS = 'CA', OBSERV = :V_OBS, FECHA_CANCEL = CAST('NOW' AS TIMESTAMP)
     WHERE NUM_CAJA = :V_CAJA AND NOTA_VTA = :V_NOTA;
END^

-- The bank cut of what a user captured in a box on a date: the rows are rebuilt,
-- one per income account, funding source, fund, programme and price-list item of
-- the lines of the notes not cancelled, all deposited in the box's peso bank.
-- Each line counts what the note collected for it: its amount after the discount,
-- and, when the note took less than its lines (an advance), its share of what was
-- taken. The bank's name lives in the finance catalog, which this database cannot
-- read: NOM_BANCO stays empty and BANCOID names the bank. Only the day's lines are read
-- (IX_REGISTROVTAS_DIA of clinic_corte.sql), so the cut costs the same on a box of a million
-- notes.
CREATE PROCEDURE KDCOMPLETACORTEBANCARIO (USR CHAR(8), CAJA INTEGER, FECHA DATE)
AS
DECLARE VARIABLE V_BANCO INTEGER;
DECLARE VARIABLE V_SUBSUBCTA INTEGER;
DECLARE VARIABLE V_FTEFTO INTEGER;
DECLARE VARIABLE V_FONDO CHAR(2);
DECLARE VARIABLE V_PROG INTEGER;
DECLARE VARIABLE V_NOMENCLATURA CHAR(25);
DECLARE VARIABLE V_CONCEPTO VARCHAR(150);
DECLARE VARIABLE V_IMPORTE DOUBLE PRECISION;
DECLARE VARIABLE V_FONDO_N SMALLINT;
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDCOMPLETACORTEBANCARIO');

    DELETE FROM cortebancario WHERE NUM_CAJA = :CAJA AND FECHACORTE = :FECHA AND USUARIO = :USR;

    V_BANCO = NULL;
    SELECT BANCOMN FROM datoscaja WHERE NUM_CAJA = :CAJA INTO :V_BANCO;

    -- The day's notes by IX_REGISTROVTAS_DIA, their lines by IX_DETALLEVTAS_NOTA: the box and
    -- the note are compared as values, so the engine never walks a key over the whole box.
    -- The lines are added up per item first and the price list is read for the few sums: sorted
    -- line by line with the item's long texts, the day's lines cost several times more.
    FOR SELECT g.SUBSUBCTA, g.FTEFINID, g.FONDO, g.PROG, p.NOMENCLATURA, TRIM(p.DESCR), SUM(g.IMPORTE)
          FROM (SELECT l.SUBSUBCTA, l.FTEFINID, l.FONDO, l.PROG, l.CODIGO,
                       SUM(l.NETO_LINEA * IIF(l.NETO > 0 AND l.IMPORTE_TOT < l.NETO, l.IMPORTE_TOT / l.NETO, 1))
                           AS IMPORTE
                  FROM (SELECT d.SUBSUBCTA, d.FTEFINID, d.FONDO, d.PROG, d.CODIGO, r.IMPORTE_TOT,
                               COALESCE(d.CANT, 0) * COALESCE(d.PRECIO, 0) * (100 - COALESCE(d.PORC_DESC, 0)) / 100
                                   AS NETO_LINEA,
                               (SELECT SUM(COALESCE(x.CANT, 0) * COALESCE(x.PRECIO, 0)
                                           * (100 - COALESCE(x.PORC_DESC, 0)) / 100)
                                  FROM detallevtas x
                                 WHERE x.NUM_CAJA = r.NUM_CAJA AND x.NOTA_VTA = r.NOTA_VTA) AS NETO
                          FROM registrovtas r
                          JOIN detallevtas d ON d.NUM_CAJA = r.NUM_CAJA + 0 AND d.NOTA_VTA = r.NOTA_VTA + 0
                         WHERE r.FECHA = :FECHA AND r.CAPTO = :USR AND r.NUM_CAJA + 0 = :CAJA
                           AND COALESCE(r.STATUS, '') <> 'CA') l
                 GROUP BY l.SUBSUBCTA, l.FTEFINID, l.FONDO, l.PROG, l.CODIGO) g
          LEFT JOIN listaprecios p ON p.CODIGO = g.CODIGO
         GROUP BY g.SUBSUBCTA, g.FTEFINID, g.FONDO, g.PROG, p.NOMENCLATURA, TRIM(p.DESCR)
          INTO :V_SUBSUBCTA, :V_FTEFTO, :V_FONDO, :V_PROG, :V_NOMENCLATURA, :V_CONCEPTO, :V_IMPORTE
    DO BEGIN
        V_FONDO_N = NULL;
        IF (TRIM(COALESCE(V_FONDO, '')) SIMILAR TO '[0-9]+') THEN
            V_FONDO_N = CAST(TRIM(V_FONDO) AS SMALLINT);
        INSERT INTO cortebancario (SUBSUBCTAID, FTEFTO, FONDO, BANCOID, NOMENCLATURA, NOM_BANCO, CONCEPTO,
                                   IMPORTE, PROG, NUM_CAJA, FECHACORTE, USUARIO)
        VALUES (:V_SUBSUBCTA, :V_FTEFTO, :V_FONDO_N, :V_BANCO, :V_NOMENCLATURA, '',
                SUBSTRING(COALESCE(:V_CONCEPTO, '') FROM 1 FOR 50), ROUND(:V_IMPORTE, 4), :V_PROG,
                :CAJA, :FECHA, :USR);
    END
END^

CREATE PROCEDURE KDBORRARDETALLEVTAS (NUM_CAJA INTEGER, NOTA_VTA INTEGER)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDBORRARDETALLEVTAS');

    DELETE FROM detallevtas d WHERE d.NUM_CAJA = :NUM_CAJA AND d.NOTA_VTA = :NOTA_VTA;
END^

-- Frees the number of an incomplete note: its header and every row it left, in
-- the note tables, the file history and the accounts. A payment on account made by
-- the note gives its amount back to its advance before it goes. Note 0 is the
-- receipt every carried-over balance of a box shares; the accounts of that
-- receipt are never touched here.
CREATE PROCEDURE SP550 (NUM_CAJA INTEGER, NOTA_VTA INTEGER)
AS
DECLARE VARIABLE V_RECIBO VARCHAR(20);
DECLARE VARIABLE V_CAMPUS CHAR(3);
DECLARE VARIABLE V_EXPEDIENTE CHAR(8);
DECLARE VARIABLE V_ANTICIPO CHAR(20);
DECLARE VARIABLE V_IMPORTE DOUBLE PRECISION;
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('SP550');

    DELETE FROM detallevtas d WHERE d.NUM_CAJA = :NUM_CAJA AND d.NOTA_VTA = :NOTA_VTA;
    DELETE FROM metodopago m WHERE m.NUM_CAJA = :NUM_CAJA AND m.NOTA_VTA = :NOTA_VTA;
    DELETE FROM detallepago p WHERE p.NUM_CAJA = :NUM_CAJA AND p.NOTA_VTA = :NOTA_VTA;
    DELETE FROM saldopaciente s WHERE s.NUM_CAJA = :NUM_CAJA AND s.NOTA_VTA = :NOTA_VTA;
    DELETE FROM formapago f WHERE f.NUM_CAJA = :NUM_CAJA AND f.NOTA_VTA = :NOTA_VTA;
    DELETE FROM historicoodontologia h WHERE h.NUM_CAJA = :NUM_CAJA AND h.NOTA_VTA = :NOTA_VTA;
    DELETE FROM pagos_odontologia o WHERE o.NUM_CAJA = :NUM_CAJA AND o.NOTA_VTA = :NOTA_VTA;

    IF (NOTA_VTA <> 0) THEN
    BEGIN
        V_RECIBO = NUM_CAJA || '-' || NOTA_VTA;
        FOR SELECT CAMPUS, EXPEDIENTE, RECIBO_ANTICIPO, IMPORTE FROM abonos WHERE RECIBOPAGO = :V_RECIBO
            INTO :V_CAMPUS, :V_EXPEDIENTE, :V_ANTICIPO, :V_IMPORTE
        DO
            UPDATE anticipos SET SALDO = COALESCE(SALDO, 0) + COALESCE(:V_IMPORTE, 0)
             WHERE CAMPUS = :V_CAMPUS AND EXPEDIENTE = :V_EXPEDIENTE AND RECIBO_ANTICIPO = :V_ANTICIPO;
        DELETE FROM abonos WHERE RECIBOPAGO = :V_RECIBO;
        DELETE FROM estadocuenta WHERE RECIBOPAGO = :V_RECIBO;
        DELETE FROM anticipos WHERE RECIBO_ANTICIPO = :V_RECIBO;
    END

    DELETE FROM registrovtas r WHERE r.NUM_CAJA = :NUM_CAJA AND r.NOTA_VTA = :NOTA_VTA;
END^

-- -------------------------------------------------------------------------
-- Account statements and balances
-- -------------------------------------------------------------------------

-- Every movement of a file's accounts, in the order the statement prints them:
-- one account (RECIBO) after another, in the order the accounts were opened, and
-- in each its charge first, then its movements as they were written. The amounts
-- are exact decimals of four places (the statement's running balance is kept in
-- ten-thousandths), rounded once here from what the table stores.
CREATE PROCEDURE KDEDOCTA (P_EXPEDIENTE CHAR(8), P_CAMPUS CHAR(3))
RETURNS (
    RECIBO     CHAR(20),
    EXPEDIENTE CHAR(8),
    MATRICULA  INTEGER,
    TIPO_MOV   CHAR(1),
    FECHA_MOV  DATE,
    CONCEPTO   CHAR(160),
    IMPORTE    NUMERIC(18, 4),
    SALDO      NUMERIC(18, 4),
    CONSEC     INTEGER,
    SALDO_ANT  NUMERIC(18, 4),
    RECIBOPAGO CHAR(20),
    TIPO_SERV  CHAR(25)
)
AS
BEGIN
    FOR SELECT e.RECIBO, e.EXPEDIENTE, e.MATRICULA, e.TIPO_MOV, e.FECHA_MOV, e.CONCEPTO,
               CAST(ROUND(e.IMPORTE, 4) AS NUMERIC(18, 4)), CAST(ROUND(e.SALDO, 4) AS NUMERIC(18, 4)),
               e.CONSEC, CAST(ROUND(e.SALDO_ANT, 4) AS NUMERIC(18, 4)), e.RECIBOPAGO, e.TIPO_SERV
          FROM estadocuenta e
          JOIN (SELECT RECIBO, MIN(CONSEC) AS PRIMERO
                  FROM estadocuenta
                 WHERE CAMPUS = :P_CAMPUS AND EXPEDIENTE = :P_EXPEDIENTE
                 GROUP BY RECIBO) g ON g.RECIBO = e.RECIBO
         WHERE e.CAMPUS = :P_CAMPUS AND e.EXPEDIENTE = :P_EXPEDIENTE
         ORDER BY g.PRIMERO, IIF(e.TIPO_MOV = '1', 0, 1), e.CONSEC
          INTO :RECIBO, :EXPEDIENTE, :MATRICULA, :TIPO_MOV, :FECHA_MOV, :CONCEPTO, :IMPORTE, :SALDO,
               :CONSEC, :SALDO_ANT, :RECIBOPAGO, :TIPO_SERV
    DO
        SUSPEND;
END^

-- The movements a receipt paid in a file: for the note that opened an advance,
-- its charge (IMPORTE - SALDO is what was paid then); for a payment on account,
-- the payment with the balance left after it. In the order written.
CREATE PROCEDURE KDEDOCTASALDO_ANT (P_EXPEDIENTE CHAR(8), P_CAMPUS CHAR(3), P_RECIBOPAGO CHAR(20))
RETURNS (
    RECIBO     CHAR(20),
    EXPEDIENTE CHAR(8),
    MATRICULA  INTEGER,
    TIPO_MOV   CHAR(1),
    FECHA_MOV  DATE,
    CONCEPTO   CHAR(160),
    IMPORTE    DOUBLE PRECISION,
    SALDO      DOUBLE PRECISION,
    CONSEC     INTEGER,
    SALDO_ANT  DOUBLE PRECISION,
    RECIBOPAGO CHAR(20),
    TIPO_SERV  CHAR(25)
)
AS
BEGIN
    FOR SELECT e.RECIBO, e.EXPEDIENTE, e.MATRICULA, e.TIPO_MOV, e.FECHA_MOV, e.CONCEPTO, e.IMPORTE, e.SALDO,
               e.CONSEC, e.SALDO_ANT, e.RECIBOPAGO, e.TIPO_SERV
          FROM estadocuenta e
         WHERE e.CAMPUS = :P_CAMPUS AND e.EXPEDIENTE = :P_EXPEDIENTE AND e.RECIBOPAGO = :P_RECIBOPAGO
         ORDER BY e.CONSEC
          INTO :RECIBO, :EXPEDIENTE, :MATRICULA, :TIPO_MOV, :FECHA_MOV, :CONCEPTO, :IMPORTE, :SALDO,
               :CONSEC, :SALDO_ANT, :RECIBOPAGO, :TIPO_SERV
    DO
        SUSPEND;
END^

-- The files of a campus that have advance accounts, with what is still owed on
-- them all (paid-off files stay listed, so their statement can still be printed):
-- P_STATUS "S" every centre of the campus, any other value the centre P_CENTRO
-- only. By centre, then file number. The names are those of the file's first
-- account. SALDO is money: a whole-number column would overflow or lose the cents.
CREATE PROCEDURE KDEDOCTAXCLINICA (P_CENTRO CHAR(2), P_CIUDAD CHAR(3), P_STATUS CHAR(1))
RETURNS (
    EXPEDIENTE CHAR(8),
    PATERNO    CHAR(40),
    MATERNO    CHAR(40),
    PACIENTE   CHAR(70),
    CENTRO     CHAR(2),
    SALDO      DOUBLE PRECISION
)
AS
DECLARE VARIABLE V_CENTRO CHAR(4);
BEGIN
    FOR SELECT a.EXPEDIENTE, COALESCE(x.CENTRO, ''), SUM(COALESCE(a.SALDO, 0))
          FROM anticipos a
          LEFT JOIN expedientes x ON x.CAMPUS = a.CAMPUS AND x.EXPEDIENTE = a.EXPEDIENTE
         WHERE a.CAMPUS = :P_CIUDAD
           AND (:P_STATUS = 'S' OR x.CENTRO = :P_CENTRO)
         GROUP BY a.EXPEDIENTE, COALESCE(x.CENTRO, '')
         ORDER BY 2, 1
          INTO :EXPEDIENTE, :V_CENTRO, :SALDO
    DO BEGIN
        SELECT FIRST 1 PATERNO, MATERNO, PACIENTE
          FROM anticipos
         WHERE CAMPUS = :P_CIUDAD AND EXPEDIENTE = :EXPEDIENTE
         ORDER BY RECIBO_ANTICIPO
          INTO :PATERNO, :MATERNO, :PACIENTE;
        CENTRO = SUBSTRING(TRIM(V_CENTRO) FROM 1 FOR 2);
        SUSPEND;
    END
END^

-- The advances of a file with a balance still open, oldest first, with the file's
-- benefit class and employee and the note that opened each (box, note and service
-- type; a carried-over balance has no note and gives 0, 0 and no service). APAGAR
-- is what is left to pay. BAN 1 keeps only the advance opened by note CAJA-NOTA;
-- any other BAN lists every open advance of the file.
CREATE PROCEDURE KDSALDOSXEXPEDIENTE (P_EXPEDIENTE CHAR(8), P_CAMPUS CHAR(3), CAJA INTEGER, NOTA INTEGER, BAN SMALLINT)
RETURNS (
    CAMPUS            CHAR(3),
    EXPEDIENTE        CHAR(8),
    RECIBO_ANTICIPO   CHAR(20),
    MATRICULA         INTEGER,
    ALUMNO            CHAR(80),
    IMPORTE_TOT       DOUBLE PRECISION,
    SALDO             DOUBLE PRECISION,
    PAGO_INICIAL      DOUBLE PRECISION,
    NOMBRETRATAMIENTO CHAR(255),
    FOLIO             INTEGER,
    PRESTACION        INTEGER,
    EMPLEADO          INTEGER,
    NOMBRE_EMPLEADO   CHAR(100),
    DEPENDENCIA       CHAR(100),
    APAGAR            DOUBLE PRECISION,
    NUM_CAJA          INTEGER,
    NOTA_VTA          INTEGER,
    TIPO_SERV         CHAR(25)
)
AS
BEGIN
    FOR SELECT a.CAMPUS, a.EXPEDIENTE, a.RECIBO_ANTICIPO, a.MATRICULA, a.ALUMNO, a.IMPORTE_TOT, a.SALDO,
               a.PAGO_INICIAL, a.NOMBRETRATAMIENTO, x.FOLIO, x.PRESTACION, x.NUM_EMPL, x.EMPLEADO,
               x.DEPENDENCIA, a.SALDO, COALESCE(r.NUM_CAJA, 0), COALESCE(r.NOTA_VTA, 0), r.TIPO_SERV
          FROM anticipos a
          LEFT JOIN expedientes x ON x.CAMPUS = a.CAMPUS AND x.EXPEDIENTE = a.EXPEDIENTE
          LEFT JOIN registrovtas r ON r.RECIBO = a.RECIBO_ANTICIPO
         WHERE a.CAMPUS = :P_CAMPUS AND a.EXPEDIENTE = :P_EXPEDIENTE AND a.SALDO > 0
           AND (COALESCE(:BAN, 0) <> 1 OR a.RECIBO_ANTICIPO = :CAJA || '-' || :NOTA)
         ORDER BY 16, 17, a.RECIBO_ANTICIPO
          INTO :CAMPUS, :EXPEDIENTE, :RECIBO_ANTICIPO, :MATRICULA, :ALUMNO, :IMPORTE_TOT, :SALDO,
               :PAGO_INICIAL, :NOMBRETRATAMIENTO, :FOLIO, :PRESTACION, :EMPLEADO, :NOMBRE_EMPLEADO,
               :DEPENDENCIA, :APAGAR, :NUM_CAJA, :NOTA_VTA, :TIPO_SERV
    DO
        SUSPEND;
END^

-- Whether a treatment of the series the payment window checks may be charged to a
-- file: not when the file was already charged that code by a note that is not
-- cancelled (VALOR 0 and the message to show); otherwise VALOR 1.
CREATE PROCEDURE KDVERIFICA_PAGODETRATAMIENTO_P (P_EXPEDIENTE CHAR(8), P_CODIGO INTEGER)
RETURNS (VALOR INTEGER, MENSAJE CHAR(100))
AS
DECLARE VARIABLE V_CAJA INTEGER;
DECLARE VARIABLE V_NOTA INTEGER;
BEGIN
    VALOR = 1;
    MENSAJE = '';
    V_CAJA = NULL;
    SELECT FIRST 1 h.NUM_CAJA, h.NOTA_VTA
      FROM historicoodontologia h
      JOIN registrovtas r ON r.NUM_CAJA = h.NUM_CAJA AND r.NOTA_VTA = h.NOTA_VTA
     WHERE h.EXPEDIENTE = :P_EXPEDIENTE AND h.CODIGO = :P_CODIGO AND COALESCE(r.STATUS, '') <> 'CA'
     ORDER BY h.FECHA, h.NUM_CAJA, h.NOTA_VTA
      INTO :V_CAJA, :V_NOTA;
    IF (V_CAJA IS NOT NULL) THEN
    BEGIN
        VALOR = 0;
        MENSAJE = SUBSTRING('Este tratamiento ya se cobró al expediente ' || TRIM(:P_EXPEDIENTE)
                            || ' con el recibo ' || :V_CAJA || '-' || :V_NOTA || '.' FROM 1 FOR 100);
    END
    SUSPEND;
END^

SET TERM ; ^
