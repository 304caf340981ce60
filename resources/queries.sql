-- OrvLumedra saved queries.
--
-- Each query starts with "-- query: Name", then comment lines: a description and
-- "-- params: Name TYPE, ..." in the positions the callers pass them ("none" for none).
-- Callers pass every parameter as text: INTEGER and MONEY are read as pt-BR numbers
-- ("0012" is 12, "1.234,56" is 123456 cents), DATE as dd/mm/yyyy [hh:mm:ss], TEXT as it is.
-- An empty text leaves its parameter unbound. In the SQL a parameter is ":Name".
-- Amounts are stored in cents. A file whose catalog differs from this one receives this one
-- when it is opened (tables change only through the migrations of schema.sql).
-- Sections: shell and parameters; cash book; tithers, receipts and envelopes; sector;
-- central-system exchange.

-- ======================================================================================
-- Shell and parameters
-- ======================================================================================

-- query: ProcPesqParametros
-- The parameters row (only the first row counts).
-- params: none
SELECT Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, Conta
  FROM Parametros
 ORDER BY rowid
 LIMIT 1;

-- ======================================================================================
-- Cash book
-- ======================================================================================

-- ======================================================================================
-- Tithers, receipts and envelopes
-- ======================================================================================

-- ======================================================================================
-- Sector: congregations, month totals, remittances, agenda, departments
-- ======================================================================================

-- ======================================================================================
-- Central-system exchange
-- ======================================================================================
