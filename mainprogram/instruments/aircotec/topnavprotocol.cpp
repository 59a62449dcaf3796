/*
 * Decodes the track transfer of the TopNavigator and XC-Trainer out of a receive buffer.
 * DecodeTopNavTransfer finds the first "@", cuts the header line with TakeLine and reads it with
 * ParseTopNavHeader, then takes each further CR LF line as a position record whose hex fields
 * TopNavHex and TopNavDegrees read. Length, checksum, numbering and time stamp faults become
 * reports while the fix is kept; fixes that fail IsPlausibleFix are only counted. Whatever follows
 * the last CR LF goes back as Rest.
 */
#include "mainprogram/instruments/aircotec/topnavprotocol.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/xorchecksum.h"

namespace {

constexpr char HeaderMark = '@';
// The header checksum covers the 36 characters before it, the "@" among them.
constexpr int HeaderChecksumAt = 36;    // 0-based: characters 37-38

// The checksum of the first `count` characters (of as many as there are).
quint8 Xor(const QByteArray &text, qsizetype count)
{
    // qMin keeps first() inside the text: a count of 36 on a 20-byte text takes all 20.
    return XorChecksum(QByteArrayView(text).first(qMin(count, text.size())));
}

// Two decimal digits; -1 when they are not digits.
int Decimal2(const QByteArray &line, int at)
{
    // No bounds check here: ParseTopNavHeader checks for 38 characters first, and its last pair is
    // characters 23-24.
    const char a = line[at];
    const char b = line[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

bool TakeLine(const QByteArray &buffer, qsizetype &pos, QByteArray &line)
{
    // The line excludes the CR LF. Without one, pos stays where it was, so an unfinished line
    // remains for Rest.
    const qsizetype end = buffer.indexOf("\r\n", pos);
    if (end < 0)
        return false;
    line = buffer.mid(pos, end - pos);
    pos = end + 2;
    return true;
}

} // namespace

qint64 TopNavHex(const QByteArray &field)
{
    // Each character shifts the value by four bits: "01A" gives (0*16+1)*16+10 = 26.
    qint64 v = 0;
    for (const char c : field)
        v = v * 16 + HexDigitValue(c);
    return v;
}

double TopNavDegrees(const QByteArray &field)
{
    // Only the low 24 bits count, and bit 23 is the sign: "FFFFFF" is -1, i.e. -1/24000 degree;
    // "0927C0" is 600000, i.e. 25 degrees.
    qint64 v = TopNavHex(field) & 0xFFFFFF;
    if (v & 0x800000)
        v -= 0x1000000;
    return static_cast<double>(v) / TopNavUnitsPerDegree;
}

QByteArray TopNavWithChecksum(const QByteArray &text)
{
    // The two checksum characters cover all of `text` and follow it directly.
    return text + XorChecksumText(XorChecksum(text));
}

bool ParseTopNavHeader(const QByteArray &line, TopNavHeader &h)
{
    // The length check first keeps every fixed position read below inside the line.
    if (line.size() != TopNavHeaderLength)
        return false;
    // Character 0 is not checked here; the decoder starts the line at its "@".
    const QByteArray model = line.mid(1, 2);
    if (model != "tn" && model != "xc")
        return false;
    h.XcTrainer = model == "xc";
    h.Firmware = line.mid(3, 4);
    h.SerialNumber = static_cast<int>(TopNavHex(line.mid(7, 4)));
    const int year = Decimal2(line, 13), month = Decimal2(line, 15), day = Decimal2(line, 17);
    const int hour = Decimal2(line, 19), minute = Decimal2(line, 21), second = Decimal2(line, 23);
    rtl::TDateTime date = 0, time = 0;
    // The year is checked by itself because 2000 + -1 would be a valid year; a -1 month, day or
    // time field makes the Try functions fail.
    if (year < 0 || !rtl::TryEncodeDate(2000 + year, month, day, date)
        || !rtl::TryEncodeTime(hour, minute, second, 0, time))
        return false;
    h.Start = date + time;
    h.Datum = static_cast<int>(TopNavHex(line.mid(25, 2)));
    h.Announced = static_cast<int>(TopNavHex(line.mid(27, 4)));
    h.Interval = static_cast<int>(TopNavHex(line.mid(31, 2)));
    // Any character but '1' or '2' means barometric.
    switch (line[33]) {
    case '1':
        h.AltitudeKind = TopNavAltitudeKind::Gps;
        break;
    case '2':
        h.AltitudeKind = TopNavAltitudeKind::Both;
        break;
    default:
        h.AltitudeKind = TopNavAltitudeKind::Barometric;
        break;
    }
    // A wrong checksum does not fail the parse; the decoder reports it as HeaderChecksum.
    h.ChecksumOk = TopNavHex(line.mid(HeaderChecksumAt, 2)) == Xor(line, HeaderChecksumAt);
    return true;
}

QString TopNavModelText(const TopNavHeader &h)
{
    const QString fw = QString::fromLatin1(h.Firmware);
    QString s = h.XcTrainer ? QStringLiteral("XC-Trainer ") : QStringLiteral("TopNavigator ");
    // Firmware "1604" gives "v1.6", then "-04" for the XC-Trainer and "04" for the TopNavigator.
    s += QStringLiteral("FirmwareVersion: v") + fw.mid(0, 1) + QLatin1Char('.') + fw.mid(1, 1);
    if (h.XcTrainer)
        s += QLatin1Char('-');
    s += fw.mid(2, 2) + QStringLiteral(" SerNr. ") + QString::number(h.SerialNumber);
    return s;
}

QString TopNavProblemText(TopNavProblem problem)
{
    switch (problem) {
    case TopNavProblem::HeaderChecksum:
    case TopNavProblem::RecordChecksum:
        return QStringLiteral("Checksummenfehler");
    case TopNavProblem::RecordLength:
        return QStringLiteral("Recordlänge im Position-Record");
    case TopNavProblem::RecordNumber:
        return QStringLiteral("Fehler fortlaufende Recordnummer");
    case TopNavProblem::TimeStamp:
        return QStringLiteral("Fehler Zeitstempel");
    case TopNavProblem::TooManyRecords:
        return QStringLiteral("Maximal 64K Trackpunkte erlaubt");
    }
    // Reached only for a value outside the enum.
    return {};
}

bool TopNavTransfer::Complete() const
{
    // Announced 100 with 98 fixes and 2 dropped is complete, but only with an empty Rest; short
    // lines and lines past the capacity count for nothing.
    return static_cast<int>(Fixes.size()) + Dropped >= Header.Announced && Rest.isEmpty();
}

bool TopNavTransfer::Whole() const
{
    // A fix dropped as impossible is the instrument's, not the line's: the
    // transfer that brought it is whole all the same.
    return Status == TopNavStatus::Decoded && Complete() && Reports.empty();
}

TopNavTransfer DecodeTopNavTransfer(const QByteArray &buffer, std::optional<rtl::TDateTime> nowUtc)
{
    // One moment for all fixes, so every plausibility check of a transfer measures against the
    // same time.
    const rtl::TDateTime now = nowUtc ? *nowUtc : rtl::NowUtc();
    TopNavTransfer t;
    const qsizetype at = buffer.indexOf(HeaderMark);
    if (at < 0) {
        t.Status = TopNavStatus::NoData;
        t.Rest = buffer;
        return t;
    }
    qsizetype pos = at;
    QByteArray header;
    if (!TakeLine(buffer, pos, header)) {
        // With no CR LF after the "@", the rest of the buffer is tried as the header and counted
        // as taken, so Rest ends up empty.
        header = buffer.mid(pos);
        pos = buffer.size();
    }
    if (!ParseTopNavHeader(header, t.Header)) {
        t.Status = TopNavStatus::BadHeader;
        // Bytes before the "@" and the header line itself are dropped; the next decode searches
        // for the next "@".
        t.Rest = buffer.mid(pos);
        return t;
    }
    if (!t.Header.ChecksumOk)
        t.Reports.push_back({0, TopNavProblem::HeaderChecksum});
    if (t.Header.Announced > TopNavCapacity) {
        t.Status = TopNavStatus::TooManyAnnounced;
        // No record is read: they stay in Rest.
        t.Rest = buffer.mid(pos);
        return t;
    }
    t.Status = TopNavStatus::Decoded;
    const TopNavHeader &h = t.Header;
    t.Fixes.reserve(static_cast<size_t>(qMax(h.Announced, 0)));
    int firstNumber = 0;
    int lineNumber = 0;
    // Position records decoded so far, the dropped ones too: the numbering
    // and the time stamps count them.
    int decoded = 0;
    // Only the first line past the capacity is reported; every later one is skipped silently.
    bool overflowReported = false;
    for (QByteArray line; TakeLine(buffer, pos, line);) {
        ++lineNumber;
        const int length = static_cast<int>(line.size());
        // A short line does not raise `decoded`, so the record after it is reported as
        // misnumbered.
        if (length < TopNavShortRecord) {
            // Its fields would lie beyond it.
            t.Reports.push_back({lineNumber, TopNavProblem::RecordLength});
            continue;
        }
        // The capacity counts kept fixes only; dropped ones do not fill it.
        if (static_cast<int>(t.Fixes.size()) >= TopNavCapacity) {
            if (!overflowReported)
                t.Reports.push_back({lineNumber, TopNavProblem::TooManyRecords});
            overflowReported = true;
            continue;
        }
        const int k = ++decoded;
        // A length of 29-31 or over 32 is reported and then read as the short form, its checksum
        // at characters 26-27.
        if (length != TopNavShortRecord && length != TopNavLongRecord)
            t.Reports.push_back({lineNumber, TopNavProblem::RecordLength});
        const bool longForm = length == TopNavLongRecord;
        const int checksumAt = longForm ? TopNavLongRecord - 2 : TopNavShortRecord - 2;
        if (TopNavHex(line.mid(checksumAt, 2)) != Xor(line, checksumAt))
            t.Reports.push_back({lineNumber, TopNavProblem::RecordChecksum});

        const int number = static_cast<int>(TopNavHex(line.mid(0, 4)));
        if (k == 1)
            firstNumber = number;
        // Numbers count from the first record's: with 5 first, the third must be 7.
        if (number + 1 - firstNumber != k)
            t.Reports.push_back({lineNumber, TopNavProblem::RecordNumber});
        const qint64 seconds = TopNavHex(line.mid(4, 4));
        // Expected seconds are (k-1) times the interval: with 4 s the third record should say 8.
        // The field's own value is still used for the time.
        if (seconds != qint64(k - 1) * h.Interval)
            t.Reports.push_back({lineNumber, TopNavProblem::TimeStamp});

        TDownloadedFix f;
        f.Number = k;
        f.Time = h.Start + static_cast<double>(seconds) / rtl::SecsPerDay;
        f.Flags = static_cast<uint8_t>(TopNavHex(line.mid(8, 2)));
        f.Lat = TopNavDegrees(line.mid(10, 6));
        f.Lon = TopNavDegrees(line.mid(16, 6));
        const int altitude = static_cast<int>(TopNavHex(line.mid(22, 4)));
        // The single altitude field goes to GpsAlt only for GPS; for Both it is the barometric
        // one, and the long form adds GpsAlt from characters 26-29.
        if (h.AltitudeKind == TopNavAltitudeKind::Gps) {
            f.GpsAlt = altitude;
            f.Alt = 0;
        } else {
            f.Alt = altitude;
            f.GpsAlt = 0;
        }
        if (longForm)
            f.GpsAlt = static_cast<int>(TopNavHex(line.mid(26, 4)));
        // Both altitudes go into the file.
        if (!IsPlausibleFix(f.Lat, f.Lon, f.Alt, f.Time, now) || !IsPlausibleFix(f.Lat, f.Lon, f.GpsAlt, f.Time, now)) {
            // `decoded` has already counted this record, so the numbering and time checks of later
            // records stay aligned.
            ++t.Dropped;
            continue;
        }
        t.Fixes.push_back(f);
    }
    // pos stands after the last CR LF taken, so a record still arriving waits in Rest.
    t.Rest = buffer.mid(pos);
    return t;
}
