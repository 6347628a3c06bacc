-- The cash cut finds the notes of one day and cashier by this index. Every note of a box
-- shares its number, so the cut compares the box as a value (NUM_CAJA + 0) and never walks
-- the box's whole range of the key: its cost stays that of the day, however many notes the
-- box holds.
CREATE INDEX IX_REGISTROVTAS_DIA ON registrovtas (FECHA, CAPTO);
