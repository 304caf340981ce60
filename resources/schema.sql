-- OrvLumedra local database: the tables of a new file.
-- schema-version: 2
--
-- Codes are INTEGER (a congregation "0012" is the number 12); amounts are INTEGER cents.
-- The transmission register (Transmissao) is not here: the program creates it with its own
-- statement the first time a month is sent or the support tables are refreshed (it holds at
-- most one row a month sent, and no index).
-- An older file is brought up to date on open: the blocks "-- migration: N" at the end
-- change the tables from version N-1 to N, then the whole saved-query catalog is rewritten.
-- A file of a later version opens all the same (the version only says which migrations ran).

-- Cash-book entries (Valor in cents).
CREATE TABLE IF NOT EXISTS LivroCaixa (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  Ano INTEGER,
  Mes INTEGER,
  Dia INTEGER,
  Tipo TEXT,
  Historico TEXT,
  Valor INTEGER
) STRICT;

-- Offering descriptions.
CREATE TABLE IF NOT EXISTS Ofertas (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  Descricao TEXT
) STRICT;

-- Tithers; RI is the membership number as typed (eight digits, leading zeros kept).
CREATE TABLE IF NOT EXISTS Dizimos (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  RI TEXT,
  Nome TEXT,
  Cargo INTEGER
) STRICT;

-- Offices, from the central system.
CREATE TABLE IF NOT EXISTS Cargos (
  Codigo INTEGER PRIMARY KEY,
  Descricao TEXT,
  Abreviado TEXT
) STRICT;

-- Expense accounts, from the central system (Codigo is the account key there).
CREATE TABLE IF NOT EXISTS Saidas (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  Descricao TEXT
) STRICT;

-- Congregations of the sector; a row is named by the pair (CodIg, CodCongrega).
CREATE TABLE IF NOT EXISTS Igrejas (
  CodIg INTEGER NOT NULL,
  CodCongrega INTEGER NOT NULL,
  Nome TEXT,
  Calculo INTEGER,
  PRIMARY KEY (CodIg, CodCongrega)
) STRICT;

-- Remittance-base rules.
CREATE TABLE IF NOT EXISTS TipoCalculo (
  Tipo INTEGER PRIMARY KEY,
  Descricao TEXT
) STRICT;

-- A sector congregation's month totals (amounts in cents).
CREATE TABLE IF NOT EXISTS TotIgrejas (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  CodCongrega INTEGER,
  Ano INTEGER,
  Mes INTEGER,
  Entradas INTEGER,
  Saidas INTEGER,
  Aluguel INTEGER,
  Agua INTEGER,
  Luz INTEGER,
  Prebenda INTEGER
) STRICT;

-- Remittances to the headquarters (Valor in cents).
CREATE TABLE IF NOT EXISTS Remessas (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  Ano INTEGER,
  Mes INTEGER,
  Dia INTEGER,
  Valor INTEGER
) STRICT;

-- Appointments; a row is named by all five values.
CREATE TABLE IF NOT EXISTS Agenda (
  CodIg INTEGER,
  Ano INTEGER,
  Mes INTEGER,
  Dia INTEGER,
  Descricao TEXT
) STRICT;

CREATE TABLE IF NOT EXISTS Departamentos (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  Descricao TEXT
) STRICT;

-- Department movements (Valor in cents).
CREATE TABLE IF NOT EXISTS LancDeptos (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  Ano INTEGER,
  Mes INTEGER,
  CodDepto INTEGER,
  Dia INTEGER,
  Tipo TEXT,
  Historico TEXT,
  Valor INTEGER
) STRICT;

-- Single payment receipts (Valor1 to Valor4 in cents).
CREATE TABLE IF NOT EXISTS Recibos (
  Codigo INTEGER PRIMARY KEY,
  CodIg INTEGER,
  eu TEXT,
  CPF TEXT,
  Congrega TEXT,
  Despesa1 TEXT,
  Despesa2 TEXT,
  Despesa3 TEXT,
  Despesa4 TEXT,
  Valor1 INTEGER,
  Valor2 INTEGER,
  Valor3 INTEGER,
  Valor4 INTEGER,
  Ano INTEGER,
  Mes INTEGER,
  Dia INTEGER
) STRICT;

-- The single parameters row. Situacao is the row's state, "A" (ativo), which the
-- parameters window writes with every save.
CREATE TABLE IF NOT EXISTS Parametros (
  Codigo INTEGER,
  Razao TEXT,
  Reg_Setor TEXT,
  Congrega TEXT,
  Tipo TEXT,
  Mes INTEGER,
  Ano INTEGER,
  Banco TEXT,
  Agencia TEXT,
  Conta TEXT,
  Situacao TEXT
) STRICT;

-- The registers that grow with the years are read a month at a time (a year for the tithes'
-- grid): each has an index that leads the saved queries of the month to the month's rows.
-- Cash book: the month, the month's entries of one kind (the closing, the export, the tithes).
CREATE INDEX IF NOT EXISTS LivroCaixa_Mes ON LivroCaixa (CodIg, Ano, Mes, Tipo);
-- A department's month, and its latest month with movements before the working one.
CREATE INDEX IF NOT EXISTS LancDeptos_Mes ON LancDeptos (CodIg, CodDepto, Ano, Mes);
-- The sector's month totals, and one congregation's month row.
CREATE INDEX IF NOT EXISTS TotIgrejas_Mes ON TotIgrejas (CodIg, Ano, Mes, CodCongrega);
CREATE INDEX IF NOT EXISTS Remessas_Mes ON Remessas (CodIg, Ano, Mes);
CREATE INDEX IF NOT EXISTS Agenda_Mes ON Agenda (CodIg, Ano, Mes, Dia);

-- migration: 2
-- The month indexes, built over the rows already there.
CREATE INDEX IF NOT EXISTS LivroCaixa_Mes ON LivroCaixa (CodIg, Ano, Mes, Tipo);
CREATE INDEX IF NOT EXISTS LancDeptos_Mes ON LancDeptos (CodIg, CodDepto, Ano, Mes);
CREATE INDEX IF NOT EXISTS TotIgrejas_Mes ON TotIgrejas (CodIg, Ano, Mes, CodCongrega);
CREATE INDEX IF NOT EXISTS Remessas_Mes ON Remessas (CodIg, Ano, Mes);
CREATE INDEX IF NOT EXISTS Agenda_Mes ON Agenda (CodIg, Ano, Mes, Dia);
