/*
 * Builds and reads the waypoint traffic of two instrument protocols. CompeoReceiver splits the
 * Compeo's byte stream into XON/XOFF state, data bytes and CR LF lines, and EvaluateCompeoLine
 * scans each line for identification and waypoint answers. Flytec6015Receiver collects the 6015's
 * lines across receive events and evaluates each line once, or takes a three-line identification
 * answer as a whole. Both write to a ReadBackTally and a memo list that the caller owns. The
 * formatting helpers build the 6015's fixed-width waypoint line.
 */
#include "mainprogram/varios/flytec/flytecwaypoints.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/devices/hexdigit.h"
#include "platform/codepage.h"

#include <cmath>

using Translate::T;

QString CompeoWaypointSentence(const TWpt &w)
{
    return UploadWaypointSentence(QStringLiteral("$PBRWPR"), w);
}

CompeoReceiver::Result CompeoReceiver::Feed(const QByteArray &bytes)
{
    Result r;
    for (char c : bytes) {
        if (c == CompeoXoff) {
            xoff_ = true;
            ++r.XoffChanges;
        } else if (c == CompeoXon) {
            xoff_ = false;
            ++r.XoffChanges;
        } else {
            buffer_ += c;
            ++r.DataBytes;
            // The test runs after every byte, so four NULs in a row trigger it even when they are
            // split across pieces. Everything held is dropped, unfinished line included.
            if (buffer_.endsWith(QByteArray(4, '\0'))) {
                buffer_.clear();
                r.NotInMenuMode = true;
            }
        }
    }
    r.Xoff = xoff_;
    // Lines are split off only after the whole piece has been taken in, so a four-NUL drop in a
    // piece also removes lines that were completed earlier in that piece. An unfinished line waits
    // in buffer_ for the next piece.
    for (qsizetype p; (p = buffer_.indexOf("\r\n")) >= 0;) {
        r.Lines << rtl::Decode(buffer_.left(p), rtl::CodePage::Cp1252);
        buffer_.remove(0, p + 2);
    }
    return r;
}

void EvaluateCompeoLine(const QString &line, ReadBackTally &tally, QStringList &memo)
{
    // Fixed columns: the identification text is read from character 8, 36 characters long.
    if (line.contains(QStringLiteral("$PBRSNP")))
        memo << line.mid(8, 36);
    if (line.contains(QStringLiteral("$PBRWPS"))) {
        ++tally.WptReadCount;
        // The waypoint name field is read from character 38, 17 characters long.
        const QString name = line.mid(38, 17);
        if (name.startsWith(u'-'))
            tally.AddPilotId(name, memo);
    }
}

QString FormatDegMinApostrophe(double angle)
{
    // Works in thousandths of a minute so that rounding carries into the degrees. angle / DegToRad
    // is taken as degrees and the sign is dropped; the caller adds N/S or E/W. Example: 47.5
    // degrees gives t = 2850000, deg 47, m 30000, text 47'30.000.
    const qint64 t = std::llround(std::fabs(angle) / DegToRad * 60000.0);
    const qint64 deg = t / 60000;
    const qint64 m = t % 60000;
    const QString text = QString::number(deg) + u'\'' + QString::number(m / 1000).rightJustified(2, u'0') + u'.'
        + QString::number(m % 1000).rightJustified(3, u'0');
    // 11'15.000 is nine characters and gets two leading spaces.
    return text.rightJustified(11, u' ');
}

QString Flytec6015WaypointLine(const TWpt &w)
{
    // ';' is the line's field separator and is passed to UploadSafeText; the text is then cut or
    // padded to exactly 16 characters.
    const QString text = UploadSafeText(w.Name + u' ' + w.Description, QStringLiteral(";"));
    return text.left(16).leftJustified(16, u' ') + u';' + (w.Lat >= 0 ? u'N' : u'S') + FormatDegMinApostrophe(w.Lat)
        + u';' + (w.Lon >= 0 ? u'E' : u'W') + FormatDegMinApostrophe(w.Lon) + u';'
        + QString::number(w.Altitude).rightJustified(6, u' ') + QStringLiteral(";   400");
}

namespace {
int hexByte(const QString &s, int i)
{
    // One byte from the two characters at i and i+1, high digit first. A character past the end or
    // outside ASCII gives 255 in place of a digit.
    const auto h = [&](int k) { return k < s.size() && s[k].unicode() < 128 ? HexDigitValue(char(s[k].unicode())) : 255; };
    return h(i) * 16 + h(i + 1);
}
} // namespace

qint64 Flytec6015SerialNumber(const QString &rpa00Line)
{
    // Bytes at 0-based positions 7, 9 and 11, least significant first. Example: "0A0100" from
    // position 7 gives 10 + 1 * 256 = 266.
    return hexByte(rpa00Line, 7) + qint64(hexByte(rpa00Line, 9)) * 256 + qint64(hexByte(rpa00Line, 11)) * 65536;
}

int Flytec6015Firmware(const QString &rpa02Line)
{
    return hexByte(rpa02Line, 7) + hexByte(rpa02Line, 9) * 256;
}

void Flytec6015Receiver::Restart()
{
    buffer_.clear();
    lines_.clear();
    evaluated_ = 0;
}

void Flytec6015Receiver::Feed(const QByteArray &bytes, bool checkMode, ReadBackTally &tally, QStringList &memo)
{
    buffer_ += bytes;
    for (qsizetype p; (p = buffer_.indexOf("\r\n")) >= 0;) {
        lines_ << rtl::Decode(buffer_.left(p), rtl::CodePage::Cp1252);
        buffer_.remove(0, p + 2);
    }
    // Checked once after each piece. An identification answer is taken only when exactly three
    // lines are held at that point and the second starts with RPA_00_; it becomes one memo line
    // and is not counted as waypoints.
    if (lines_.size() == 3 && lines_[1].startsWith(QStringLiteral("RPA_00_"))) {
        QString text = lines_[0] + QStringLiteral("  ") + T(QStringLiteral("Seriennummer")) + QStringLiteral(": ")
            + QString::number(Flytec6015SerialNumber(lines_[1]));
        int firmware = -1;
        if (lines_[2].startsWith(QStringLiteral("RPA_02_"))) {
            firmware = Flytec6015Firmware(lines_[2]);
            const QString d = QString::number(firmware);
            // Only a four-digit firmware value is shown, as d.d.dd: 1202 gives 1.2.02.
            if (d.size() == 4)
                text += QStringLiteral("  ") + T(QStringLiteral("Firmware Version")) + QStringLiteral(": ") + d[0]
                    + u'.' + d[1] + u'.' + d.mid(2);
        }
        memo << text;
        // Without a firmware line there is nothing to compare; no warning.
        if (firmware >= 0 && firmware < 1202)
            memo << T(QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen"));
        Restart();
        return;
    }
    // evaluated_ skips the lines already evaluated for earlier pieces, so no line is counted
    // twice.
    for (; evaluated_ < lines_.size(); ++evaluated_) {
        const QString &line = lines_[evaluated_];
        if (!checkMode)
            memo << line;
        // Every line except the closing " Done" counts as a waypoint. "No Data" is counted first
        // and then resets the count to 0.
        if (!line.startsWith(QStringLiteral(" Done")))
            ++tally.WptReadCount;
        if (line.startsWith(u'-'))
            tally.AddPilotId(line, memo);
        if (line == QStringLiteral("No Data"))
            tally.WptReadCount = 0;
    }
}
