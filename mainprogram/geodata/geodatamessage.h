#pragma once
// What a geodata reader (airspaces, waypoints, hotspots, elevation grid,
// calibrated map) reports about a faulty file.
//
// The readers do not show anything: they hand back one entry per message box.
// The first line is [T(Prefix) ": "] T(Sentence) Suffix, with T the
// translation; the detail lines follow, each on a line of its own, and last,
// when given, T("Dateiname") ": " LabelledFileName.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct GeodataMessage {
    QString Prefix;       // German word before the sentence ("Fehler"), untranslated
    QString Sentence;     // German first line, untranslated; empty when there is none
    QString Suffix;       // appended to the first line as it stands
    QStringList Details;  // the lines below it, complete as they are shown
    QString FileName;     // the file concerned
    int LineNumber = 0;   // 1-based line of the file, 0 when none
    QString ErrorText;    // kind and text of the error ("EConvertError:  ...")
    QString LabelledFileName;   // shown last after the translated "Dateiname: "
};

using GeodataMessages = std::vector<GeodataMessage>;

// Progress of a long read, in the reader's own range (stated where it is used).
using GeodataProgress = std::function<void(int)>;

// Kind and text of an error the way the message boxes show them: "kind:  text".
QString GeodataErrorText(const QString &kind, const QString &text);

// The text of the message box; `translate` turns the German texts into the
// user's language (left as they are when empty).
QString GeodataMessageText(const GeodataMessage &message,
                           const std::function<QString(const QString &)> &translate = {});
