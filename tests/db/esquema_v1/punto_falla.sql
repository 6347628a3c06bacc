-- Tests make a chosen procedure fail, to prove rollbacks with the real procedures: every
-- procedure that writes starts with EXECUTE PROCEDURE KADMO_PUNTO_FALLA('<its name>').
-- In an installation it does nothing; db/test_fallas.sql, run only by tests, gives it a body.
-- It runs first on the clinic and the finance databases, before the procedures that call it.
CREATE EXCEPTION E_KADMO_FALLA_PRUEBA 'Falla de prueba';
SET TERM ^ ;
CREATE PROCEDURE KADMO_PUNTO_FALLA (P_PROCEDIMIENTO VARCHAR(63))
AS
BEGIN
END^
SET TERM ; ^
