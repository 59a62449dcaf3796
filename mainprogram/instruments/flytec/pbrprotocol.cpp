/*
 * Builds the $PBR command lines (with their checksum) and the 6015 command lines, and collects the
 * answers' lines from the received bytes. It also parses the 6015 identity, formats flight-list
 * items, and rebuilds the instrument's IGC file with the competition header lines. Between Feed
 * calls, PbrLineCollector keeps the unfinished rest of a line in buffer_ and the XON/XOFF state in
 * xoff_. The complete lines it returns are what the parsing functions here read.
 */
#include "mainprogram/instruments/flytec/pbrprotocol.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/flight/igcrecords.h"
#include "mainprogram/instruments/hexdigit.h"
#include "mainprogram/instruments/xorchecksum.h"

namespace {

// For example, Field(line, 11, 12) is mid(10, 2). mid gives empty or shorter text beyond the
// line's end.
QString Field(const QString &line, int from, int to)
{
    // 1-based positions from .. to
    return line.mid(from - 1, to - from + 1);
}

int HexByte(const QString &line, int pos)
{
    // Two hexadecimal digits at 1-based pos; a character that is no digit counts 255.
    const auto digit = [&](int p) {
        // Positions past the end also count 255, so a short line gives a value out of range rather
        // than a failure.
        return p - 1 < line.size() ? HexDigitValue(line.at(p - 1).toLatin1()) : 255;
    };
    // For example, "4F" gives 4 * 16 + 15 = 79.
    return digit(pos) * 16 + digit(pos + 1);
}

bool StartsWithCi(const QString &line, QChar c)
{
    return !line.isEmpty() && line.at(0).toUpper() == c;
}

} // namespace

QString PbrChecksum(const QString &text)
{
    const QByteArray bytes = rtl::Encode(text, rtl::CodePage::Cp1252);
    // Only a leading '$' is left out of the sum; text without one is summed whole.
    const qsizetype from = bytes.startsWith('$') ? 1 : 0;
    return QString::fromLatin1(XorChecksumText(XorChecksum(QByteArrayView(bytes).sliced(from))));
}

QString PbrCommand(const QString &text)
{
    return text + QLatin1Char('*') + PbrChecksum(text);
}

QByteArray PbrCommandLine(const QString &text)
{
    return Flytec6015CommandLine(PbrCommand(text));
}

QByteArray Flytec6015CommandLine(const QString &text)
{
    return rtl::Encode(text, rtl::CodePage::Cp1252) + "\r\n";
}

bool PbrLineCollector::TakeLine(QByteArray &buffer, QString &line, rtl::CodePage cp)
{
    QByteArray bytes;
    // The global TakeLine is false while no CR LF has arrived; the buffer then keeps its bytes.
    if (!::TakeLine(buffer, DeviceLineEnd::CrLf, bytes))
        return false;
    line = rtl::Decode(bytes, cp);
    return true;
}

PbrLineCollector::Piece PbrLineCollector::Feed(const QByteArray &bytes, rtl::CodePage cp)
{
    Piece r;
    for (const char c : bytes) {
        // Without flowBytes_, bytes 17 and 19 are kept as ordinary data.
        if (flowBytes_ && (c == PbrXoff || c == PbrXon)) {
            // The last XON or XOFF of the piece decides the state.
            xoff_ = c == PbrXoff;
            ++r.XoffChanges;
            continue;
        }
        buffer_ += c;
        ++r.DataBytes;
        // The test runs after every byte, so four NULs in a row anywhere drop everything collected
        // so far, the NULs included. Later bytes are collected afresh.
        if (flowBytes_ && buffer_.endsWith(QByteArray(4, '\0'))) {
            buffer_.clear();
            r.NotInMenuMode = true;
        }
    }
    r.Xoff = xoff_;
    // Lines are taken only after all bytes are in, so one piece may give several lines or none. An
    // unended rest waits in buffer_ for the next Feed.
    for (QString line; TakeLine(buffer_, line, cp);)
        r.Lines << line;
    return r;
}

QString GalileoTrackCommand(int index)
{
    // Index 3 gives "$PBRTR,03"; index 123 gives "$PBRTR,123".
    return QStringLiteral("$PBRTR,%1").arg(index, 2, 10, QLatin1Char('0'));
}

QString Flytec6015TrackCommand(int index)
{
    // Index 26 gives "ACT_21_1a", which toUpper turns into "ACT_21_1A".
    return QStringLiteral("ACT_21_%1").arg(index, 2, 16, QLatin1Char('0')).toUpper();
}

bool ParseFlytec6015Identity(const QStringList &lines, Flytec6015Identity &identity)
{
    if (lines.size() != 3 || !lines[1].startsWith(QLatin1String("RPA_00_")))
        return false;
    identity = Flytec6015Identity();
    // The hex pairs start at 1-based position 8, right after "RPA_00_", low byte first:
    // "RPA_00_341200" gives 0x34 + 256 * 0x12 = 52 + 4608 = 4660.
    identity.SerialNumber = HexByte(lines[1], 8) + 256 * HexByte(lines[1], 10) + 65536 * HexByte(lines[1], 12);
    if (lines[2].startsWith(QLatin1String("RPA_02_"))) {
        identity.HasFirmware = true;
        // "RPA_02_B204" gives 0xB2 + 256 * 0x04 = 178 + 1024 = 1202, shown as "1.2.02".
        identity.Firmware = HexByte(lines[2], 8) + 256 * HexByte(lines[2], 10);
        const QString digits = QString::number(identity.Firmware);
        // With any other number of digits, Version stays empty, and the identity text then leaves
        // the firmware out.
        if (digits.size() == 4)
            identity.Version = digits.left(1) + QLatin1Char('.') + digits.mid(1, 1) + QLatin1Char('.') + digits.mid(2);
        // Old firmware of fewer digits is no less old.
        identity.Unsupported = identity.Firmware < 1202;
    }
    return true;
}

QString Flytec6015IdentityText(const QString &firstLine, const Flytec6015Identity &identity,
                               const QString &serialWord, const QString &firmwareWord)
{
    QString text = firstLine + QStringLiteral("  ") + serialWord + QStringLiteral(": ")
                   + QString::number(identity.SerialNumber);
    if (!identity.Version.isEmpty())
        text += QStringLiteral("  ") + firmwareWord + QStringLiteral(": ") + identity.Version;
    return text;
}

QString FlightListItem(PbrInstrument instrument, const QString &line, const FlightListWords &w)
{
    // The two instruments put the same four fields at different fixed columns. The 6015 item also
    // has no blank after "Nr.:".
    if (instrument == PbrInstrument::Galileo)
        return w.Nr + QStringLiteral(".: ") + Field(line, 11, 12) + QStringLiteral("   ") + w.Datum
               + QStringLiteral(": ") + Field(line, 14, 21) + QStringLiteral("   ") + w.Start
               + QStringLiteral(" UTC: ") + Field(line, 23, 30) + QStringLiteral("  ") + w.Dauer
               + QStringLiteral(": ") + Field(line, 32, 39);
    return w.Nr + QStringLiteral(".:") + Field(line, 3, 6) + QStringLiteral("   ") + w.Datum + QStringLiteral(": ")
           + Field(line, 9, 16) + QStringLiteral("   ") + w.Start + QStringLiteral(" UTC: ") + Field(line, 19, 26)
           + QStringLiteral("  ") + w.Dauer + QStringLiteral(": ") + Field(line, 39, 46);
}

bool InstrumentIgcDate(const QStringList &lines, PbrInstrument instrument, int &day, int &month, int &year)
{
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("HFDTE")))
            continue;
        // 0-based 5 is the character right after "HFDTE".
        int from = 5;   // 0-based position 6
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // For example, "HFDTEDATE: 240723" is read from after the colon and the blank.
        if (instrument == PbrInstrument::Galileo && colon >= 0) {
            from = colon + 1;
            while (from < line.size() && line.at(from) == QLatin1Char(' '))
                ++from;
        }
        const QString digits = line.mid(from, 6);
        bool okD = false, okM = false, okY = false;
        day = digits.mid(0, 2).toInt(&okD);
        month = digits.mid(2, 2).toInt(&okM);
        year = digits.mid(4, 2).toInt(&okY);
        // Only the first HFDTE line is judged; a bad one is not replaced by a later one. The year
        // is only checked to be two digits. day, month and year are written even when the result
        // is false.
        return digits.size() == 6 && okD && okM && okY && day >= 1 && day <= 31 && month >= 1 && month <= 12;
    }
    return false;
}

rtl::TDateTime InstrumentIgcNameDate(const QStringList &lines, PbrInstrument instrument, rtl::TDateTime today)
{
    int day = 0, month = 0, year = 0;
    if (!InstrumentIgcDate(lines, instrument, day, month, year))
        return rtl::DateOf(today);
    // The name takes only the year's last digit and the day's and month's
    // characters: any day 1 .. 31 of any month will do.
    return rtl::EncodeDate(2000 + year, month, 1) + (day - 1);
}

int InstrumentARecordPos(const QStringList &lines)
{
    if (lines.isEmpty())
        return -1;
    // -1 when there is no 'A' at all. Anything before the 'A' in the first line is cut off below.
    const qsizetype pos = lines[0].indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive);
    return static_cast<int>(pos);
}

QStringList InstrumentIgcFileLines(const QStringList &rxLines, const IgcCompetitionValues &values, rtl::TDateTime now)
{
    // The copy leaves the received lines untouched while the first one is shortened.
    QStringList lines = rxLines;
    const int a = InstrumentARecordPos(lines);
    // No lines, or no 'A' in the first line, gives an empty file.
    if (a < 0)
        return {};
    lines[0] = lines[0].mid(a);
    QStringList out;
    qsizetype i = 0;
    // The leading A and H lines are recognised in either case.
    while (i < lines.size() && (StartsWithCi(lines[i], QLatin1Char('A')) || StartsWithCi(lines[i], QLatin1Char('H'))))
        out << lines[i++];
    out << QStringLiteral("HOCIDCOMPETITIONID: ") + values.CompetitionId;
    out << QStringLiteral("HOCCLCOMPETITION CLASS: ") + values.Class;
    out << QStringLiteral("HOSITSite: ") + values.Site;
    // Only an upper-case 'G' ends this part.
    while (i < lines.size() && !lines[i].startsWith(QLatin1Char('G')))
        out << lines[i++];
    // The closing lines go just before the G records, which are copied unchanged after them.
    out << IgcClosingLines(QStringLiteral("LXVT "), now);
    while (i < lines.size())
        out << lines[i++];
    return out;
}
