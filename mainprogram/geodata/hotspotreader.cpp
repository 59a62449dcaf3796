/*
 * Reads thermal hotspots from a text file, one line at a time, into a 1-based list, and draws
 * arrows with heads on a QPainter. Parsing cuts each line step by step with takeUntil; readAngle
 * turns "DD:MM.mmm" plus a hemisphere letter into radians. Any missing mark or unreadable number
 * throws rtl::EConvertError, which ReadHotspots turns into a single message before it stops.
 * HotspotInit refills the shared HotspotData from hotspotData(). ArrowHeadPoints computes the head
 * corners, which DrawArrow then draws.
 */
#include "mainprogram/geodata/hotspotreader.h"

#include "mainprogram/geodata/rgbcolor.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QColor>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Cuts `rest` at the first `mark`: returns the text before it, keeps the text after it.
QString takeUntil(QString &rest, QChar mark)
{
    // A missing mark throws the same exception as a bad number, so both end the line's parse in
    // the same catch.
    const qsizetype i = rest.indexOf(mark);
    if (i < 0)
        throw rtl::EConvertError(QStringLiteral("'%1' lacks \"%2\"").arg(rest, mark));
    const QString before = rest.left(i);
    rest = rest.mid(i + 1);
    return before;
}

// "DD:MM.mmm" followed by the hemisphere letter, in radians.
double readAngle(QString &rest, QChar hemisphere)
{
    const double degrees = rtl::StrToFloat(takeUntil(rest, u':'));
    double minutes = rtl::StrToFloat(takeUntil(rest, u'.'));
    // The digits after the point are read as a whole number of thousandths. "47:12.345N" gives 12
    // + 345 × 0.001 = 12.345 minutes, that is 47.20575°.
    minutes += rtl::StrToFloat(takeUntil(rest, hemisphere)) * 0.001;
    return (degrees + minutes / 60) * DegToRad;
}

} // namespace

HotspotData &hotspotData()
{
    static HotspotData data;
    return data;
}

HotspotResult ReadHotspots(const QByteArray &bytes, const QString &fileName)
{
    HotspotResult result;
    int lineNo = 0;
    // lineNo counts blank lines too, so the message names the line as it is numbered in the file.
    for (const QString &line : rtl::SplitLines(rtl::Decode(bytes))) {
        ++lineNo;
        if (line.trimmed().isEmpty())
            continue;
        try {
            QString rest = line;
            // The first field, the name, is dropped.
            takeUntil(rest, u',');
            TLatLon p;
            p.Lat = readAngle(rest, u'N');
            // This drops the text between the 'N' and the next comma, so the longitude must follow
            // that comma directly.
            takeUntil(rest, u',');
            p.Lon = readAngle(rest, u'E');
            result.List.push_back(p);
            ++result.Count;
        } catch (const rtl::EConvertError &e) {
            GeodataMessage m;
            m.FileName = fileName;
            m.LineNumber = lineNo;
            m.ErrorText = GeodataErrorText(QStringLiteral("EConvertError"), e.message());
            m.Details << fileName << QStringLiteral("Linie number: %1").arg(lineNo) << line << m.ErrorText;
            result.Messages.push_back(m);
            // Only the first faulty line is reported. The hotspots read before it are kept.
            break;
        }
    }
    return result;
}

GeodataMessages HotspotInit(HotspotData &data)
{
    // The list is reset to just the unused element 0 first, so a file that cannot be opened leaves
    // no hotspots.
    data.HotspotList.assign(1, TLatLon());
    data.HotspotCount = 0;
    const QString path = rtl::FindFileNoCase(data.HotspotFilePath + data.HotspotFileName);
    QByteArray bytes;
    if (!rtl::ReadFileBytes(path, bytes)) {
        GeodataMessage m;
        m.FileName = path;
        m.ErrorText = GeodataErrorText(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\"").arg(path));
        m.Details << m.ErrorText;
        return {m};
    }
    HotspotResult r = ReadHotspots(bytes, path);
    data.HotspotList = std::move(r.List);
    data.HotspotCount = r.Count;
    return r.Messages;
}

ArrowHead ArrowHeadPoints(QPoint tail, QPoint tip, int size, int angle)
{
    const int dx = tip.x() - tail.x();
    const int dy = tip.y() - tail.y();
    // Screen y grows downwards, so the atan result is negated below to get a counter-clockwise
    // direction. Vertical lines (dx 0) are handled by the dy cases.
    const double a = dx == 0 ? 0.0 : std::atan(static_cast<double>(dy) / dx) * 180.0 / kPi;
    // Direction of the line in degrees, counter-clockwise on the screen.
    double d = 0;
    if (dx > 0)
        d = dy < 0 ? -a : (dy > 0 ? 360 - a : 0);
    else if (dx < 0)
        d = 180 - a;
    else if (dy < 0)
        d = 90;
    else if (dy > 0)
        d = 270;
    // Each side lies half the opening angle from the line. Odd angles lose their half degree: 23
    // gives 11.
    const int h = angle / 2;
    const auto corner = [&](double deg) {
        const double r = deg * kPi / 180.0;
        // The corners lie `size` pixels back from the tip along d ± h, with y added because the
        // screen's y is inverted. For tail (0,0), tip (10,0), size 14 and angle 22, the corners
        // are (−4,−3) and (−4,3).
        return QPoint(static_cast<int>(rtl::Round(tip.x() - std::cos(r) * size)),
                      static_cast<int>(rtl::Round(tip.y() + std::sin(r) * size)));
    };
    return {corner(d - h), corner(d + h)};
}

void DrawArrow(QPainter &painter, int32_t color, uint8_t size, uint8_t angle, bool filled, QPoint tail, QPoint tip)
{
    const QColor c = ColorOf(color);
    // save and restore keep the caller's pen and brush. The new pen keeps the current width and
    // changes only its colour and style.
    painter.save();
    painter.setPen(QPen(c, painter.pen().widthF(), Qt::SolidLine));
    painter.setBrush(c);
    painter.drawLine(tail, tip);
    const ArrowHead head = ArrowHeadPoints(tail, tip, size, angle);
    if (filled) {
        painter.drawPolygon(QPolygon({tip, head.P1, head.P2}));
    } else {
        painter.drawLine(tip, head.P1);
        painter.drawLine(tip, head.P2);
    }
    painter.restore();
}
