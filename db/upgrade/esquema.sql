-- The schema upgrades of db/upgrade this database has. A new database is made at the newest
-- schema and the installer records every upgrade as done; an upgrade records each of its
-- statements as it applies them (PASOS), and its end (APLICADA).
CREATE TABLE kadmo_esquema (
    VERSION  INTEGER NOT NULL,
    PASOS    INTEGER NOT NULL,
    APLICADA TIMESTAMP,
    CONSTRAINT PK_KADMO_ESQUEMA PRIMARY KEY (VERSION)
);
