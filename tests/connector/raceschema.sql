-- The tables and columns of a Race database that the connector uses, as
-- SQLite tables, with a small competition: two datums, two origins, three
-- pilots, two tasks and the state rows of the second task.
CREATE TABLE tblGeoDate (gedPK INTEGER PRIMARY KEY, gedName TEXT);
CREATE TABLE tblOrigin (oriPK INTEGER PRIMARY KEY, oriName TEXT);
CREATE TABLE tblPilot (pilPK INTEGER PRIMARY KEY, pilNumber INTEGER, pilLastName TEXT, pilFirstName TEXT);
CREATE TABLE tblTask (tasPK INTEGER PRIMARY KEY AUTOINCREMENT, tasDate DATE, tasName TEXT,
  tasResultsType TEXT, tasStartType TEXT, tasTaskType TEXT, tasPositionType TEXT,
  tasSSOpen TIME, tasSSClose TIME, tasESClose TIME, tasDistance DOUBLE, tasSSDistance DOUBLE,
  tasNeedsComputing BOOLEAN NOT NULL DEFAULT 0);
CREATE TABLE tblTurnpoint (trnPK INTEGER PRIMARY KEY AUTOINCREMENT, trnID TEXT, trnName TEXT,
  trnPositionType TEXT, trnPositionLatitudeDecimal DOUBLE, trnPositionLatitudeDirection TEXT,
  trnPositionLongitudeDecimal DOUBLE, trnPositionLongitudeDirection TEXT, trnPositionAltitude DOUBLE,
  geoPK INTEGER, oriPK INTEGER);
CREATE TABLE tblTaskTurnpoint (ttpPK INTEGER PRIMARY KEY AUTOINCREMENT, tasPK INTEGER, trnPK INTEGER,
  ttpNr INTEGER, ttpNrText TEXT, ttpTimeGateType TEXT, ttpDistanceDiff DOUBLE, ttpDistanceTotal DOUBLE,
  ttpAngle INTEGER);
CREATE TABLE tblFormulaTask (fotPK INTEGER PRIMARY KEY AUTOINCREMENT, fotFormulaID INTEGER, tasPk INTEGER,
  fotParameter TEXT);
CREATE TABLE tblResult (resPK INTEGER PRIMARY KEY AUTOINCREMENT, pilPK INTEGER, tasPK INTEGER,
  resPositionType TEXT, resTurnpointsReached INTEGER, resStatus TEXT,
  resPositionLatitudeDecimal DOUBLE, resPositionLongitudeDecimal DOUBLE,
  resPositionLatitudeDirection TEXT, resPositionLongitudeDirection TEXT,
  resSSTime TIME, resESTime TIME, resTime TIME, resSpeed DOUBLE, resDistance DOUBLE,
  resDistanceReal DOUBLE, resPositionAbsolute DOUBLE, geoPK INTEGER,
  resPenaltyValue INTEGER, resPenaltyType INTEGER, resComment TEXT);

INSERT INTO tblGeoDate VALUES (1, 'ED50'), (7, 'WGS84');
INSERT INTO tblOrigin VALUES (3, 'Race'), (5, 'Imported');
INSERT INTO tblPilot VALUES (11, 17, 'Meier', 'Anna'), (12, 4, 'Huber', 'Josef'), (13, 23, 'Rossi', 'Carla');
INSERT INTO tblTask (tasPK, tasDate, tasName, tasResultsType, tasStartType, tasTaskType, tasPositionType,
  tasSSOpen, tasSSClose, tasESClose, tasDistance, tasSSDistance)
  VALUES (1, '2026-07-14', 'Col d''Izoard', 'COMPUTE', 'AIR', 'RACE', 'GEO', '12:00:00', '13:30:00', '18:00:00', 81.2, 75.4),
         (2, '2026-07-15', 'Grimming', 'COMPUTE', 'GROUND', 'FREE', 'GEO', '11:00:00', '12:00:00', '17:00:00', 55.0, 50.0);
INSERT INTO tblResult (pilPK, tasPK, resStatus) VALUES (13, 2, 'NYP'), (11, 2, 'NYP'), (11, 2, 'DNF');
