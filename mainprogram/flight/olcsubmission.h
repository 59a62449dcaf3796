#pragma once
// The online-contest submission text: the pilot's and glider's data, the
// flight date, the start time and the optimiser's points as one
// form-urlencoded line, followed by the lines of the IGC file.
//
// Two things are made of it: the ".olc" file, which the pilot uploads by
// hand (its IGC lines stay as they are), and the text of the direct
// submission, which goes to an XC server as the body of a form post (its
// IGC lines are escaped so that the server receives the signed file byte
// for byte).
//
// Every value a user typed is escaped, so the text stays a valid form
// whatever a name or comment holds.

#include <QByteArray>
#include <QString>
#include <QStringList>

class SettingsStore;
struct LoadedFlight;
struct XcResult;

// The form escape of the contest servers, on 8-bit characters: a blank is
// "%20"; "_", "&", "=", "+", "%" and the codes 128 .. 255 are "%" and two
// upper-case hexadecimal digits; everything else stays.
QByteArray UrlEscape(const QByteArray &bytes);
// The text in the default code page, escaped.
QByteArray UrlEscape(const QString &text);

// What the fields are made of, as the settings dialog keeps it.
struct OlcPilotData {
    QString FirstName;        // "Global"/"PilotVN"
    QString LastName;         // "PilotNN"
    QString BirthDate;        // "PilotGDate", dd.MM.yyyy
    QString GliderType;       // "GleiterTyp"
    QString GliderBrand = QStringLiteral("???");   // "GleiterBrand"
    QString Site;             // "Startplatz"
    int StartType = 0;        // "StartArt"
    // "OLCdirect"/"Land" (the settings dialog's and the pilot import's), else
    // "Global"/"Land" (an earlier import's): the whole entry of the country list
    QString Country;
    QString Registration;     // "Kennzeichen"
    bool DhvPgType = false;   // "OLCdirect"/"DHV-PG-Typ"
    int Certification = 0;    // "GliderCertification"
    int GliderCategory = 0;   // "GliderKategorie"
    int ClassIndex = 0;       // "KlasseIndex"
    QString HgWithTower;      // "HGmitTurm"
    QString Comment;          // "Pilotenkommentar"
    int MinDistance = 0;      // "Mindeststrecke"
    // Direct submission only: the selected server's account.
    int ServerGroup = 0;      // "OLCdirect"/"SelectetGroup"
    QString UserName = QStringLiteral("username");
    QString Password;

    QStringList GliderBrandList;   // entry 0 "???"
    QStringList HgCategoryList;    // entries 1 and 2 the hang-glider kinds
    QString ApplicationTitle;
};

// Reads the pilot data from the store; with `direct` also the selected
// server's user name and its password from the keyring (`passwordDefault`
// when none is kept).
OlcPilotData ReadOlcPilotData(SettingsStore &store, bool direct, const QString &passwordDefault);

struct OlcFields {
    QByteArray Text;
    // The DHV certification is demanded but not given: Text is empty and
    // the caller shows CertificationMissingText().
    bool CertificationMissing = false;
};

// The field text of the loaded flight and its optimiser result; `direct`
// adds the account. Moves the flight's AutoStartPoint forward to the first
// fix in use, as the start time is taken from there.
OlcFields CalcOLCdata(const OlcPilotData &pilot, LoadedFlight &flight, const XcResult &result, bool direct);
QString CertificationMissingText();

// Field text "&IGCigcIGC=" and the IGC lines as read, each with CR LF; a
// single CR LF when there is no IGC file. Raises rtl::EInOutError when the
// file cannot be read.
QByteArray OlcFileBytes(const QByteArray &fields, const QString &igcFileName);
// Field text, "&IGCigcIGC=" and the IGC lines with "%", "+" and "&" escaped,
// each with CR LF. Raises rtl::EInOutError when the file cannot be read.
QByteArray OlcDirectText(const QByteArray &fields, const QString &igcFileName);

// A direct submission whose field text is not longer than this is not sent
// (it lacks the points, or the certification stopped it).
constexpr int OlcDirectMinFieldLength = 300;
