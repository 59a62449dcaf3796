#pragma once
// The results workbook of the Ostrawind race: one ".xlsx" file that collects
// one row per scored flight on its first sheet.
//
// A missing workbook is made new: the header in row 1 (row height 45,
// wrapped, top and centred, column A 60 characters wide with A1 to the left)
// and the result in row 2. An existing workbook gets its row in the first
// row from 2 on whose cell in column A is empty; only the first sheet's XML
// (and its name, which becomes "Ergebnisse") is rewritten, so other sheets,
// styles and everything else in the file stay as they are. The file is
// replaced only when the new one has been written completely.
//
// Written here because no library both reads and edits a workbook in
// place: libxlsxwriter only creates new files, so an existing one is patched
// on libzip.

#include <QString>
#include <QStringList>

// The name of the first sheet once a row was added to an existing workbook.
inline constexpr char XlsSheetName[] = "Ergebnisse";

struct XlsAppendResult {
    bool Ok = false;
    int Row = 0;          // the row written, 1-based
    QString Error;        // what went wrong, for the log of a failed export
};

// Adds `cells` (columns A, B, ...) as one row of text cells. `header` is row
// 1 of a new workbook (columns A, B, ...). A file that exists but is no
// readable workbook is left alone.
XlsAppendResult AppendWorkbookRow(const QString &path, const QStringList &header, const QStringList &cells);

// Where the setting's file name lies: a name without a folder in the
// documents folder.
QString WorkbookPath(const QString &setting, const QString &documentsFolder);

// "A", "B", ... "Z", "AA" for column 1, 2, ...
QString ColumnLetters(int column);
