/*
 * Builds MTK flash images byte by byte in little-endian order, and MtkSim plays the chip on a line
 * by handling each sentence the line passes to it. A sentence is answered only if it carries its
 * right checksum; the answer goes back through the line, tagged with the sentence it answers. The
 * fault switches change only the first answer for a chunk, or every answer when SpoilEveryAnswer
 * is set. The constructor installs the handler and the destructor removes it, so the simulator
 * must outlive nothing that still sends on the line.
 */
#include "mtksim.h"

#include "ptyinstrument.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QList>
#include <cstring>

namespace mtksim {

namespace {

// The logger's flash: sectors of 64 KB.
constexpr int SectorBytes = 65536;

// Low byte first: 0x1234 is written as 34 12.
void putU16(QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void putU32(QByteArray &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void putDouble(QByteArray &b, double v)
{
    uint64_t u = 0;
    // Copies the double's bit pattern into an integer so its eight IEEE bytes can be written low
    // byte first.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
        b.append(char((u >> (8 * i)) & 0xFF));
}
void putFloat(QByteArray &b, float v)
{
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    putU32(b, u);
}

// The fields take 4 + 2 + 8 + 8 + 4 = 26 bytes; FixRecord's "*" and zero byte make the 28 bytes of
// the basic record.
QByteArray fixFields(uint32_t utc, double lat, double lon, float height)
{
    QByteArray b;
    putU32(b, utc);
    putU16(b, 1);
    putDouble(b, lat);
    putDouble(b, lon);
    putFloat(b, height);
    return b;
}

} // namespace

// 2 + 4 + 502 + 4 = 512 bytes: zero, format, 0xFF filler, then the BBBBBBBB mark.
QByteArray SectorHeader(uint32_t format)
{
    QByteArray h;
    putU16(h, 0);
    putU32(h, format);
    h.append(QByteArray(502, char(0xFF)));
    putU32(h, 0xBBBBBBBB);
    return h;
}

QByteArray FixRecord(uint32_t utc, double lat, double lon, float height)
{
    return fixFields(utc, lat, lon, height) + QByteArray("*\x00", 2);
}

QByteArray FixRecordWithSatellites(uint32_t utc, double lat, double lon, float height, const QList<int> &inUse,
                                   int notInUse)
{
    QByteArray b = fixFields(utc, lat, lon, height);
    // Each satellite takes four bytes (id, in-use flag, inView, 0), and unused ids count up from
    // 40. For {14,6,31} with 2 unused, inView is 5 and 2 + 5 × 4 = 22 bytes follow the fields.
    const int inView = int(inUse.size()) + notInUse;
    b.append(char(inView)).append(char(inUse.size()));
    for (int id : inUse)
        b.append(char(id)).append(char(1)).append(char(inView)).append(char(0));
    for (int i = 0; i < notInUse; ++i)
        b.append(char(40 + i)).append(char(0)).append(char(inView)).append(char(0));
    if (inView == 0)
        b.append(QByteArray(4, '\0'));
    return b + QByteArray("*\x00", 2);
}

QByteArray Special(int kind, uint32_t value)
{
    // 7 × 0xAA, the kind byte, the value, 4 × 0xBB: 16 bytes.
    QByteArray b(7, char(0xAA));
    b.append(char(kind));
    putU32(b, value);
    b.append(QByteArray(4, char(0xBB)));
    return b;
}

QByteArray Erased(QByteArray sector)
{
    sector.append(QByteArray(SectorBytes - sector.size(), char(0xFF)));
    return sector;
}

uint32_t Utc(int y, int m, int d, int hh, int mm, int ss)
{
    return uint32_t(QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC).toSecsSinceEpoch());
}

} // namespace mtksim

// The handler captures this, which is why copying is deleted and the destructor clears it.
MtkSim::MtkSim(testkit::InstrumentLine &line, QByteArray flash)
    : AddressInUse(uint32_t(flash.size()))
    , m_line(line)
    , m_flash(std::move(flash))
{
    line.setLineHandler([this](const QByteArray &text) { this->line(text); });
}

MtkSim::~MtkSim()
{
    // Drops the handler before the simulator goes.
    m_line.setLineHandler(nullptr);
}

namespace {

// The XOR of the characters between "$" and "*", two upper-case hex digits.
QString Checksum(const QByteArray &body)
{
    quint8 x = 0;
    const char *text = body.constData();
    // Starts at 1 to skip the "$"; the body handed in stops before "*".
    for (qsizetype i = 1; i < body.size(); ++i)
        x ^= quint8(text[i]);
    return QStringLiteral("%1").arg(x, 2, 16, QLatin1Char('0')).toUpper();
}

// A sentence that came with its right checksum, without it: the logger
// ignores any other.
bool Checked(const QByteArray &text, QByteArray &body)
{
    const qsizetype star = text.lastIndexOf('*');
    // Exactly two characters must follow the last "*"; anything after them fails the check.
    if (star < 0 || text.size() != star + 3 || Checksum(text.left(star)) != QString::fromLatin1(text.mid(star + 1)))
        return false;
    body = text.left(star);
    return true;
}

} // namespace

QString MtkSim::withChecksum(const QString &body)
{
    return body + QLatin1Char('*') + Checksum(body.toLatin1()) + QStringLiteral("\r\n");
}

QMap<QByteArray, QByteArray> MtkSim::holdings() const
{
    // Only the bytes below AddressInUse are hashed.
    const QByteArray used = m_flash.left(AddressInUse);
    return {{"log", used.isEmpty() ? QByteArray("empty")
                                   : QCryptographicHash::hash(used, QCryptographicHash::Md5).toHex()},
            {"format", Format},
            {"interval", Interval}};
}

void MtkSim::line(const QByteArray &text)
{
    testkit::InstrumentLine &self = m_line;
    if (Silent)
        return;
    QByteArray body;
    if (!Checked(text, body))
        return;
    auto send = [this, &self, &body](const QString &answer) {
        // Drops the "\r\n", so a bad-checksum answer flips the last hex digit of "*hh" between '0'
        // and '1'.
        QByteArray sentence = withChecksum(answer).toLatin1().chopped(2);
        if (BadChecksumAnswers.value(body) > 0) {
            --BadChecksumAnswers[body];
            sentence.back() = sentence.back() == '0' ? '1' : '0';
        }
        self.sendAnswerLine(body, sentence, 2);
    };
    // Chatter: NMEA sentences instead of answers until the output is off.
    if (NmeaChatter && !m_chattered) {
        // While chattering, every checked sentence gets two $GP lines instead of its answer; the
        // switch-off itself gets no reply.
        if (body.startsWith("$PMTK314,0,")) {
            m_chattered = true;
            Output = "off";
            return;
        }
        self.send("$GPGGA,105326.000,5238.0882,N,00115.8042,E,1,03,2.1,-64.1,M,47.0,M,,*5A\r\n", 1);
        self.send("$GPRMC,105326.000,A,5238.0882,N,00115.8042,E,0.0,0.0,150715,,,A*6B\r\n", 1);
        return;
    }
    if (body == "$PMTK605") {
        send(QStringLiteral("$PMTK705,") + QString::fromLatin1(Release));
    } else if (body == "$PMTK182,2,8") {
        send(QStringLiteral("$PMTK182,3,8,%1").arg(AddressInUse, 8, 16, QLatin1Char('0')).toUpper());
    } else if (body.startsWith("$PMTK182,7,")) {
        // "$PMTK182,7," address "," size, both 8 hex digits.
        const uint32_t address = body.mid(11, 8).toUInt(nullptr, 16);
        // "$PMTK182,7," is 11 characters, so the address sits at 11–18 and the size at 20–27.
        // "…,00000800,00000400" gives address 0x800, size 0x400, chunk 1.
        const int size = int(body.mid(20, 8).toUInt(nullptr, 16));
        const int chunk = int(address / uint32_t(ChunkBytes));
        // A stopped chunk returns before it is counted in ChunkRequests.
        if (StopAtChunk >= 0 && chunk >= StopAtChunk)
            return;
        ++ChunkRequests;
        const bool first = !m_answered.contains(chunk) || SpoilEveryAnswer;
        m_answered << chunk;
        QByteArray data = m_flash.mid(address, size);
        // Past the image, the answer is padded with 0xFF to the asked size.
        data.append(QByteArray(size - data.size(), char(0xFF)));
        uint32_t shown = address;
        if (first && chunk == WrongAddressChunk)
            shown += uint32_t(size);
        QString answer = QStringLiteral("$PMTK182,8,%1,").arg(shown, 8, 16, QLatin1Char('0')).toUpper()
            + QString::fromLatin1(data.toHex().toUpper());
        // Removes 10 hex digits, that is 5 bytes of data.
        if (first && chunk == ShortChunk)
            answer.chop(10);
        QString out = withChecksum(answer);
        if (first && chunk == CorruptChunk)
            out[40] = QLatin1Char('G');
        if (first && chunk == BadChecksumChunk)
            out[out.size() - 3] = out[out.size() - 3] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        self.sendAnswerLine(body, out.toLatin1().chopped(2), 2);
    } else if (body.startsWith("$PMTK182,1,2,") || body.startsWith("$PMTK182,1,3,")) {
        if (!RefuseConfiguration)
            (body[11] == '2' ? Format : Interval) = body.mid(13);
        send(RefuseConfiguration ? QStringLiteral("$PMTK001,182,1,2") : QStringLiteral("$PMTK001,182,1,3"));
    } else if (body == "$PMTK182,6,1") {
        ++Erases;
        m_flash.fill(char(0xFF));
        // After the erase, holdings() reports the log as "empty".
        AddressInUse = 0;
        send(QStringLiteral("$PMTK001,182,6,3"));
    } else if (body == "$PMTK314,-1") {
        Output = "default";
    } else if (body.startsWith("$PMTK314,0,")) {
        Output = "off";
    }
}
