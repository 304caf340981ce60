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

-- query: ProcSelParametros
-- Whether the parameters row exists (the parameters window tests it before saving).
-- It receives the eleven parameters of the save and uses none of them.
-- params: Codigo INTEGER, Razao TEXT, Tipo TEXT, Reg_Setor TEXT, Congrega TEXT, Ano INTEGER, Mes INTEGER, Situacao TEXT, Banco TEXT, Agencia TEXT, Conta TEXT
SELECT Codigo FROM Parametros ORDER BY rowid LIMIT 1;

-- query: ProcInsParametros
-- Stores the parameters row when there is none.
-- params: Codigo INTEGER, Razao TEXT, Tipo TEXT, Reg_Setor TEXT, Congrega TEXT, Ano INTEGER, Mes INTEGER, Situacao TEXT, Banco TEXT, Agencia TEXT, Conta TEXT
INSERT INTO Parametros (Codigo, Razao, Tipo, Reg_Setor, Congrega, Ano, Mes, Situacao, Banco, Agencia, Conta)
VALUES (:Codigo, :Razao, :Tipo, :Reg_Setor, :Congrega, :Ano, :Mes, :Situacao, :Banco, :Agencia, :Conta);

-- query: ProcUpdParametros
-- Rewrites the parameters row: the first one, the row that is read (the table keeps a single
-- row; ProcDelParametrosExtras removes any other in the same save).
-- params: Codigo INTEGER, Razao TEXT, Tipo TEXT, Reg_Setor TEXT, Congrega TEXT, Ano INTEGER, Mes INTEGER, Situacao TEXT, Banco TEXT, Agencia TEXT, Conta TEXT
UPDATE Parametros
   SET Codigo = :Codigo, Razao = :Razao, Tipo = :Tipo, Reg_Setor = :Reg_Setor, Congrega = :Congrega,
       Ano = :Ano, Mes = :Mes, Situacao = :Situacao, Banco = :Banco, Agencia = :Agencia, Conta = :Conta
 WHERE rowid = (SELECT min(rowid) FROM Parametros);

-- query: ProcUpdParametro1
-- Run after every save: sets the state of the parameters row (Situacao) to the value in
-- position 8, "A" (ativo). It receives the same eleven parameters and changes nothing else.
-- params: Codigo INTEGER, Razao TEXT, Tipo TEXT, Reg_Setor TEXT, Congrega TEXT, Ano INTEGER, Mes INTEGER, Situacao TEXT, Banco TEXT, Agencia TEXT, Conta TEXT
UPDATE Parametros SET Situacao = :Situacao;

-- query: ProcDelParametrosExtras
-- Removes every parameters row but the first, once the save rewrote the first: a file that holds
-- more than one (two saves that met in an earlier version, or another tool) is left with the
-- one that is read, holding every field of the save.
-- params: none
DELETE FROM Parametros WHERE rowid <> (SELECT min(rowid) FROM Parametros);

-- ======================================================================================
-- Cash book
-- ======================================================================================

-- query: ProcPesqLivroCaixa
-- Every entry of a congregation's month (the cash-book list sorts the lines itself; lines of
-- the same text, which have the same kind, keep the order of their codes). Valor in cents.
-- The order is the month index's own, so the month's rows are read without a sort.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT Tipo, Dia, Historico, Valor, Codigo
  FROM LivroCaixa
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes
 ORDER BY Tipo, Codigo;

-- query: ProcImpLivroCaixa
-- The entries of one kind of a congregation's month, by day and then by code (the order
-- in which they were entered within a day): the order of the printed closing and of the
-- export. Valor in cents.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, Tipo TEXT
SELECT Tipo, Dia, Historico, Valor
  FROM LivroCaixa
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND Tipo = :Tipo
 ORDER BY Dia, Codigo;

-- query: ProcDizimistas
-- The descriptions of the month's tithes (stored form "NAME RI:nnnnnnnn XX"), by day and
-- then by code.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT Historico
  FROM LivroCaixa
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND Tipo = 'D'
 ORDER BY Dia, Codigo;

-- query: ProcInsLivroCaixa
-- Inserts one entry (Valor as typed, "1.234,56", stored in cents).
-- params: Codigo INTEGER, CodIg INTEGER, Ano INTEGER, Mes INTEGER, Dia INTEGER, Tipo TEXT, Historico TEXT, Valor MONEY
INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor)
VALUES (:Codigo, :CodIg, :Ano, :Mes, :Dia, :Tipo, :Historico, :Valor);

-- query: ProcDelLivroCaixa
-- Deletes the entry of that code.
-- params: Codigo INTEGER
DELETE FROM LivroCaixa WHERE Codigo = :Codigo;

-- query: ProcProximoLivroCaixa
-- The next free entry code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM LivroCaixa;

-- query: ProcPesqOfertas
-- The congregation's offering descriptions.
-- params: CodIg INTEGER
SELECT Descricao, Codigo
  FROM Ofertas
 WHERE CodIg = :CodIg
 ORDER BY Codigo;

-- query: ProcProximoOfertas
-- The next free offering-description code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM Ofertas;

-- query: ProcInsOfertas
-- Inserts one offering description, as typed.
-- params: Codigo INTEGER, CodIg INTEGER, Descricao TEXT
INSERT INTO Ofertas (Codigo, CodIg, Descricao) VALUES (:Codigo, :CodIg, :Descricao);

-- query: ProcDelOfertas
-- Deletes the offering description of that code.
-- params: Codigo INTEGER
DELETE FROM Ofertas WHERE Codigo = :Codigo;

-- query: ProcPesqDizimos
-- The congregation's tithers with the two-letter code of their office (Abreviado is null
-- for a tither whose office is not in Cargos: the tither is listed all the same).
-- params: CodIg INTEGER
SELECT C.Abreviado AS Abreviado, D.Nome AS Nome, D.RI AS RI, D.Cargo AS Cargo, D.Codigo AS Codigo
  FROM Dizimos D
  LEFT JOIN Cargos C ON C.Codigo = D.Cargo
 WHERE D.CodIg = :CodIg
 ORDER BY D.Nome, D.Codigo;

-- query: ProcProximoDizimos
-- The next free tither code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM Dizimos;

-- query: ProcDelDizimos
-- Deletes the tither of that code.
-- params: Codigo INTEGER
DELETE FROM Dizimos WHERE Codigo = :Codigo;

-- query: ProcPesqSaidas
-- The congregation's expense accounts (Codigo is the account key of the central system).
-- params: CodIg INTEGER
SELECT Descricao, Codigo
  FROM Saidas
 WHERE CodIg = :CodIg
 ORDER BY Descricao, Codigo;

-- query: ProcPesqCargos
-- The offices for the descriptions window's office box: "NAME [XX]" and the office number,
-- in the order of the office numbers of the central system. The row order matters: the
-- offices in the first and the ninth row are the ones whose tithers are registered with
-- the RI 00000000.
-- params: none
SELECT COALESCE(Descricao, '') || ' [' || COALESCE(Abreviado, '') || ']' AS Descr, Codigo
  FROM Cargos
 ORDER BY Codigo;

-- ======================================================================================
-- Tithers, receipts and envelopes
-- ======================================================================================

-- query: ProcDizimistasAno
-- The descriptions of a whole year's tithes with their month (the twelve-month grid reads
-- the year once): for each month the rows of ProcDizimistas, in no particular order.
-- params: CodIg INTEGER, Ano INTEGER
SELECT Mes, Historico
  FROM LivroCaixa
 WHERE CodIg = :CodIg AND Ano = :Ano AND Tipo = 'D';

-- query: ProcPesqRecibos2
-- The numbers of a congregation's receipts.
-- params: CodIg INTEGER
SELECT Codigo
  FROM Recibos
 WHERE CodIg = :CodIg
 ORDER BY Codigo;

-- query: ProcPesqRecibos
-- One receipt by its number (Valor1 to Valor4 in cents).
-- params: Codigo INTEGER
SELECT CodIg, eu, CPF, Congrega, Despesa1, Despesa2, Despesa3, Despesa4,
       Valor1, Valor2, Valor3, Valor4, Dia, Mes, Ano
  FROM Recibos
 WHERE Codigo = :Codigo;

-- query: ProcInsRecibo
-- Stores a new receipt (amounts as typed, "1.234,56", stored in cents).
-- params: Codigo INTEGER, CodIg INTEGER, eu TEXT, CPF TEXT, Congrega TEXT, Despesa1 TEXT, Despesa2 TEXT, Despesa3 TEXT, Despesa4 TEXT, Valor1 MONEY, Valor2 MONEY, Valor3 MONEY, Valor4 MONEY, Ano INTEGER, Mes INTEGER, Dia INTEGER
INSERT INTO Recibos (Codigo, CodIg, eu, CPF, Congrega, Despesa1, Despesa2, Despesa3, Despesa4,
                     Valor1, Valor2, Valor3, Valor4, Ano, Mes, Dia)
VALUES (:Codigo, :CodIg, :eu, :CPF, :Congrega, :Despesa1, :Despesa2, :Despesa3, :Despesa4,
        :Valor1, :Valor2, :Valor3, :Valor4, :Ano, :Mes, :Dia);

-- query: ProcUpdRecibo
-- Rewrites the receipt of that number.
-- params: Codigo INTEGER, CodIg INTEGER, eu TEXT, CPF TEXT, Congrega TEXT, Despesa1 TEXT, Despesa2 TEXT, Despesa3 TEXT, Despesa4 TEXT, Valor1 MONEY, Valor2 MONEY, Valor3 MONEY, Valor4 MONEY, Ano INTEGER, Mes INTEGER, Dia INTEGER
UPDATE Recibos
   SET CodIg = :CodIg, eu = :eu, CPF = :CPF, Congrega = :Congrega,
       Despesa1 = :Despesa1, Despesa2 = :Despesa2, Despesa3 = :Despesa3, Despesa4 = :Despesa4,
       Valor1 = :Valor1, Valor2 = :Valor2, Valor3 = :Valor3, Valor4 = :Valor4,
       Ano = :Ano, Mes = :Mes, Dia = :Dia
 WHERE Codigo = :Codigo;

-- query: ProcProximoRecibos
-- The next free receipt number over every congregation (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM Recibos;

-- query: ProcPesqBcoAgCta
-- The congregation's bank, agency and account of the parameters row.
-- params: CodIg INTEGER
SELECT Banco, Agencia, Conta
  FROM Parametros
 WHERE Codigo = :CodIg
 ORDER BY rowid
 LIMIT 1;

-- ======================================================================================
-- Sector: congregations, month totals, remittances, agenda, departments
-- ======================================================================================

-- query: ProcPesqIgreja
-- The congregations of the sector kept by a congregation (the list sorts the lines itself).
-- params: CodIg INTEGER
SELECT CodCongrega, Nome, Calculo
  FROM Igrejas
 WHERE CodIg = :CodIg
 ORDER BY CodCongrega;

-- query: ProcPesqIgreja2
-- The row of one congregation of the sector (only whether there is one matters).
-- params: CodIg INTEGER, CodCongrega INTEGER
SELECT CodCongrega, Nome, Calculo
  FROM Igrejas
 WHERE CodIg = :CodIg AND CodCongrega = :CodCongrega;

-- query: ProcInsIgreja
-- Inserts one congregation of the sector (the pair CodIg, CodCongrega is the key).
-- params: CodIg INTEGER, CodCongrega INTEGER, Nome TEXT, Calculo INTEGER
INSERT INTO Igrejas (CodIg, CodCongrega, Nome, Calculo) VALUES (:CodIg, :CodCongrega, :Nome, :Calculo);

-- query: ProcDelIgreja
-- Deletes the congregation of the pair.
-- params: CodIg INTEGER, CodCongrega INTEGER
DELETE FROM Igrejas WHERE CodIg = :CodIg AND CodCongrega = :CodCongrega;

-- query: ProcPesqTotIgreja
-- The month totals of the sector's congregations with their names (a row whose congregation
-- is no longer in Igrejas is listed with an empty name). Amounts in cents.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT COALESCE(I.Nome, '') AS Nome, T.Entradas, T.Saidas, T.Aluguel, T.Agua, T.Luz, T.Prebenda,
       T.CodCongrega, T.Codigo
  FROM TotIgrejas T
  LEFT JOIN Igrejas I ON I.CodIg = T.CodIg AND I.CodCongrega = T.CodCongrega
 WHERE T.CodIg = :CodIg AND T.Ano = :Ano AND T.Mes = :Mes
 ORDER BY Nome, T.Codigo;

-- query: ProcInsTotIgreja
-- Inserts one month-totals row (amounts as typed, "1.234,56", stored in cents).
-- params: Codigo INTEGER, CodIg INTEGER, CodCongrega INTEGER, Ano INTEGER, Mes INTEGER, Entradas MONEY, Saidas MONEY, Aluguel MONEY, Agua MONEY, Luz MONEY, Prebenda MONEY
INSERT INTO TotIgrejas (Codigo, CodIg, CodCongrega, Ano, Mes, Entradas, Saidas, Aluguel, Agua, Luz, Prebenda)
VALUES (:Codigo, :CodIg, :CodCongrega, :Ano, :Mes, :Entradas, :Saidas, :Aluguel, :Agua, :Luz, :Prebenda);

-- query: ProcDelTotIgreja
-- Deletes the month-totals row of that code.
-- params: Codigo INTEGER
DELETE FROM TotIgrejas WHERE Codigo = :Codigo;

-- query: ProcProximoTotIgreja
-- The next free month-totals code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM TotIgrejas;

-- query: ProcUpdTotIgreja
-- Rewrites the income and expense of one congregation's month row (the other four amounts stay).
-- params: CodIg INTEGER, CodCongrega INTEGER, Ano INTEGER, Mes INTEGER, Entradas MONEY, Saidas MONEY
UPDATE TotIgrejas
   SET Entradas = :Entradas, Saidas = :Saidas
 WHERE CodIg = :CodIg AND CodCongrega = :CodCongrega AND Ano = :Ano AND Mes = :Mes;

-- query: ProcPesqFechaTotIgrejas
-- The month row of one congregation (only whether there is one matters).
-- params: CodIg INTEGER, CodCongrega INTEGER, Ano INTEGER, Mes INTEGER
SELECT Codigo
  FROM TotIgrejas
 WHERE CodIg = :CodIg AND CodCongrega = :CodCongrega AND Ano = :Ano AND Mes = :Mes;

-- query: ProcFechaTotIgrejas
-- The six amounts of one congregation's month row, in cents.
-- params: CodIg INTEGER, CodCongrega INTEGER, Ano INTEGER, Mes INTEGER
SELECT Entradas, Luz, Aluguel, Agua, Prebenda, Saidas
  FROM TotIgrejas
 WHERE CodIg = :CodIg AND CodCongrega = :CodCongrega AND Ano = :Ano AND Mes = :Mes
 ORDER BY Codigo;

-- query: ProcImpTotIgrejas
-- The month totals of the sector's congregations, each with its congregation's name and
-- remittance-base rule, by name. A row whose congregation is no longer in Igrejas is read as
-- the totals window lists it: an empty name and no rule (no base), its amounts counted.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT COALESCE(I.Nome, '') AS Nome, T.CodCongrega, I.Calculo, T.Entradas, T.Saidas, T.Aluguel, T.Agua,
       T.Luz, T.Prebenda
  FROM TotIgrejas T
  LEFT JOIN Igrejas I ON I.CodIg = T.CodIg AND I.CodCongrega = T.CodCongrega
 WHERE T.CodIg = :CodIg AND T.Ano = :Ano AND T.Mes = :Mes
 ORDER BY Nome, T.CodCongrega, T.Codigo;

-- query: ProcSomaRemessa
-- The sum of the month's remittances in cents (null when the month has none).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT SUM(Valor) AS Total
  FROM Remessas
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes;

-- query: ProcProximoDeptos
-- The next free department code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM Departamentos;

-- query: ProcPesqAgendaHoje
-- Today's appointments of a congregation (the notices window).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, Dia INTEGER
SELECT Descricao FROM Agenda
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND Dia = :Dia;

-- query: ProcPesqRemessa
-- The month's remittances (Valor in cents).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT Dia, Valor, Codigo
  FROM Remessas
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes
 ORDER BY Dia, Codigo;

-- query: ProcInsRemessa
-- Inserts one remittance (Valor as typed, "1.234,56", stored in cents).
-- params: Codigo INTEGER, CodIg INTEGER, Ano INTEGER, Mes INTEGER, Dia INTEGER, Valor MONEY
INSERT INTO Remessas (Codigo, CodIg, Ano, Mes, Dia, Valor) VALUES (:Codigo, :CodIg, :Ano, :Mes, :Dia, :Valor);

-- query: ProcDelRemessa
-- Deletes the remittance of that code.
-- params: Codigo INTEGER
DELETE FROM Remessas WHERE Codigo = :Codigo;

-- query: ProcProximoRemessas
-- The next free remittance code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM Remessas;

-- query: ProcPesqAgenda
-- The month's appointments; Linha is the row's identity (the table has no code), carried by
-- the list so that a removal takes away exactly the chosen row.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER
SELECT Dia, Descricao, rowid AS Linha
  FROM Agenda
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes
 ORDER BY Dia, rowid;

-- query: ProcInsAgenda
-- Inserts one appointment (the text as typed, blanks included).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, Dia INTEGER, Descricao TEXT
INSERT INTO Agenda (CodIg, Ano, Mes, Dia, Descricao) VALUES (:CodIg, :Ano, :Mes, :Dia, :Descricao);

-- query: ProcDelAgenda
-- Deletes the one appointment named by its identity and its five values (an identical
-- appointment of the same day stays).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, Dia INTEGER, Descricao TEXT, Linha INTEGER
DELETE FROM Agenda
 WHERE rowid = :Linha AND CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND Dia = :Dia
   AND Descricao = :Descricao;

-- query: ProcSelDeptos
-- The congregation's departments.
-- params: CodIg INTEGER
SELECT Descricao, Codigo
  FROM Departamentos
 WHERE CodIg = :CodIg
 ORDER BY Descricao, Codigo;

-- query: ProcInsDeptos
-- Inserts one department.
-- params: Codigo INTEGER, CodIg INTEGER, Descricao TEXT
INSERT INTO Departamentos (Codigo, CodIg, Descricao) VALUES (:Codigo, :CodIg, :Descricao);

-- query: ProcDelDeptos
-- Deletes the department of that code (its movements stay).
-- params: Codigo INTEGER
DELETE FROM Departamentos WHERE Codigo = :Codigo;

-- query: ProcPesqLancDeptos
-- A department's movements of a month (Valor in cents; the lists sort the lines themselves).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, CodDepto INTEGER
SELECT Codigo, Dia, Tipo, Historico, Valor
  FROM LancDeptos
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND CodDepto = :CodDepto
 ORDER BY Codigo;

-- query: ProcInsLancDeptos
-- Inserts one department movement (Valor as typed, "1.234,56", stored in cents).
-- params: Codigo INTEGER, CodIg INTEGER, Ano INTEGER, Mes INTEGER, CodDepto INTEGER, Dia INTEGER, Tipo TEXT, Historico TEXT, Valor MONEY
INSERT INTO LancDeptos (Codigo, CodIg, Ano, Mes, CodDepto, Dia, Tipo, Historico, Valor)
VALUES (:Codigo, :CodIg, :Ano, :Mes, :CodDepto, :Dia, :Tipo, :Historico, :Valor);

-- query: ProcDelLancDeptos
-- Deletes the department movement of that code.
-- params: Codigo INTEGER
DELETE FROM LancDeptos WHERE Codigo = :Codigo;

-- query: ProcProximoLancDeptos
-- The next free department-movement code (1 for an empty table).
-- params: none
SELECT COALESCE(MAX(Codigo), 0) + 1 AS Proximo FROM LancDeptos;

-- query: ProcPesqEntDepto
-- The sum of a department's entries of a month in cents, in one row (null when there is none).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, CodDepto INTEGER
SELECT SUM(Valor) AS Entrada
  FROM LancDeptos
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND CodDepto = :CodDepto AND Tipo = 'E';

-- query: ProcPesqSaiDepto
-- The sum of a department's exits of a month in cents, in one row (null when there is none).
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, CodDepto INTEGER
SELECT SUM(Valor) AS Saida
  FROM LancDeptos
 WHERE CodIg = :CodIg AND Ano = :Ano AND Mes = :Mes AND CodDepto = :CodDepto AND Tipo = 'S';

-- query: ProcPesqUltMesDepto
-- The latest month before the given one in which a department has movements: one row with
-- its Ano and Mes, both null when there is none. The department's months are walked from the
-- latest down (its index holds them in that order, a month being 1 to 12) to the first one
-- before the given month, so the years before it are never read.
-- params: CodIg INTEGER, Ano INTEGER, Mes INTEGER, CodDepto INTEGER
SELECT MAX(Ano * 100 + Mes) / 100 AS Ano, MAX(Ano * 100 + Mes) % 100 AS Mes
  FROM (SELECT Ano, Mes
          FROM LancDeptos
         WHERE CodIg = :CodIg AND CodDepto = :CodDepto AND Ano * 100 + Mes < :Ano * 100 + :Mes
         ORDER BY Ano DESC, Mes DESC
         LIMIT 1);

-- ======================================================================================
-- Central-system exchange
-- ======================================================================================
