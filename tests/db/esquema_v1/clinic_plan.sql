-- Procedures of the treatment plan of an admission; run after clinic.sql.
--
-- A plan's rows are numbered 1 to n by PRIORIDAD, which is part of the key. The client
-- moves and renumbers rows in one transaction, one call of KDPLAN_PRIORIDAD for each row
-- that changes place; a call that does not find exactly its row stops the transaction, so a
-- plan never keeps a row at the parking priority 0 nor loses one.

CREATE EXCEPTION E_PLAN_SIN_RENGLON 'El renglón del plan de tratamiento ya no existe; vuelva a abrir el plan.';

SET TERM ^ ;

CREATE PROCEDURE KDPLAN_PRIORIDAD (P_FOLIO INTEGER, P_DE SMALLINT, P_A SMALLINT)
AS
BEGIN
    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('KDPLAN_PRIORIDAD');
    UPDATE plantratamiento SET PRIORIDAD = :P_A WHERE FOLIO = :P_FOLIO AND PRIORIDAD = :P_DE;
    IF (ROW_COUNT <> 1) THEN
        EXCEPTION E_PLAN_SIN_RENGLON;
END^

SET TERM ; ^
