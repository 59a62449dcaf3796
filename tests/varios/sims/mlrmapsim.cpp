/*
 * Frames the incoming bytes into CR LF sentences and records every sentence. Each sentence is
 * checked against the $GPWPL shape and its exclusive-or checksum; a good one becomes a point, and
 * every failure becomes a fault text instead. Each constructor hooks onBytes into one kind of line
 * and keeps in m_detach how to unhook it, which the destructor runs. The lists the test reads are
 * guarded by m_mutex.
 */
#include "mlrmapsim.h"

#include "mainprogram/instruments/memoryport.h"

#include <QRegularExpression>

MlrMapSim::MlrMapSim(testkit::PtyInstrument &line)
{
    // The lambda holds the line by reference, so the line must outlive the simulator.
    m_detach = [&line] { line.onBytes(nullptr); };
    line.onBytes([this](testkit::PtyInstrument &, const QByteArray &bytes) { onBytes(bytes); });
}

MlrMapSim::MlrMapSim(MemoryPort &end)
{
    m_detach = [&end] { end.onReceived = nullptr; };
    end.onReceived = [this](const QByteArray &bytes) { onBytes(bytes); };
}

MlrMapSim::MlrMapSim(testkit::InstrumentLine &line)
{
    m_detach = [&line] { line.setBytesHandler(nullptr); };
    line.setBytesHandler([this](const QByteArray &bytes) { onBytes(bytes); });
}

MlrMapSim::~MlrMapSim()
{
    // Unhooking here keeps later bytes from reaching a destroyed object.
    m_detach();
}

QList<MlrMapSim::Point> MlrMapSim::points() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_points;
}

QMap<QByteArray, QByteArray> MlrMapSim::holdings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QByteArray, QByteArray> h;
    // Keys count from 1 in the order taken, e.g. a second point at 4730.000,N,01115.000,E named
    // ------FC gives "point 2" -> "47.50000 11.25000 ------FC".
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const Point &p = m_points[i];
        h.insert("point " + QByteArray::number(i + 1),
                 QByteArray::number(p.LatDeg, 'f', 5) + ' ' + QByteArray::number(p.LonDeg, 'f', 5) + ' ' + p.Name);
    }
    return h;
}

QList<QByteArray> MlrMapSim::sentences() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sentences;
}

QStringList MlrMapSim::faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void MlrMapSim::fault(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults << text;
}

void MlrMapSim::onBytes(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c != '\n') {
            m_buffer.append(c);
            continue;
        }
        // A bare LF faults and drops everything gathered since the last line end.
        if (!m_buffer.endsWith('\r'))
            fault(QStringLiteral("LF without CR after ") + QString::fromLatin1(m_buffer));
        else
            onSentence(m_buffer.chopped(1));
        m_buffer.clear();
    }
}

void MlrMapSim::onSentence(const QByteArray &line)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before any check, so sentences() also lists the ones that fault.
        m_sentences << line;
    }
    // Captures 1 and 2: latitude degrees and minutes; 3: N or S; 4 and 5: longitude degrees and
    // minutes; 6: E or W; 7: the name; 8: the checksum in upper-case hex.
    static const QRegularExpression shape(QStringLiteral(
        R"(^\$GPWPL,(\d\d)(\d\d\.\d\d\d),([NS]),(\d\d\d)(\d\d\.\d\d\d),([EW]),(------F[CA])\*([0-9A-F]{2})$)"));
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(line));
    if (!m.hasMatch()) {
        fault(QStringLiteral("sentence out of shape: ") + QString::fromLatin1(line));
        return;
    }
    // The shape match guarantees a "*", so the loop stops there.
    quint8 sum = 0;
    for (qsizetype i = 1; i < line.size() && line[i] != '*'; ++i)
        sum ^= quint8(line[i]);
    if (m.captured(8).toUInt(nullptr, 16) != sum) {
        fault(QStringLiteral("wrong checksum: ") + QString::fromLatin1(line));
        return;
    }
    Point p;
    // Degrees plus minutes / 60, e.g. 4730.000 gives 47 + 30 / 60 = 47.5. South and west become
    // negative.
    p.LatDeg = m.captured(1).toDouble() + m.captured(2).toDouble() / 60;
    if (m.captured(3) == QLatin1String("S"))
        p.LatDeg = -p.LatDeg;
    p.LonDeg = m.captured(4).toDouble() + m.captured(5).toDouble() / 60;
    if (m.captured(6) == QLatin1String("W"))
        p.LonDeg = -p.LonDeg;
    p.Name = m.captured(7).toLatin1();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_points << p;
}
