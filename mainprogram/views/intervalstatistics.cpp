#include "mainprogram/views/intervalstatistics.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramchart.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int WideAxisFrom = 62;   // from this bucket on the axis gets no room to spare
constexpr int DefaultLastBucket = 30;
constexpr int EdgeGap = 2;   // pixels between a text and the picture's right edge
constexpr int NumberLeft = 4;   // a bucket's number starts this far left of its bar
constexpr int LastNumberGap = 8;   // pixels between the last number and the picture's right edge
} // namespace

int IntervalBucket(double fromTime, double toTime)
{
    const double ms = static_cast<double>(rtl::Round((toTime - fromTime) * rtl::MSecsPerDay));
    const int64_t s = rtl::Round(ms / 1000.0);
    return static_cast<int>(std::clamp<int64_t>(s, 0, IntervalLastBucket));
}

IntervalHistogram CountIntervals()
{
    const LoadedFlight &lf = loadedFlight();
    IntervalHistogram h;
    for (int i = 1; i <= lf.TrackPointCount - 1; ++i)
        ++h.IntervalCounts[IntervalBucket(lf.TrackTime[i], lf.TrackTime[i + 1])];
    int last = DefaultLastBucket;
    for (int k = IntervalLastBucket; k >= 1; --k) {
        if (h.IntervalCounts[k] > 0) {
            last = k;
            break;
        }
    }
    if (last < WideAxisFrom)
        last += 2;
    h.LastBucket = last;
    const int most = *std::max_element(h.IntervalCounts.begin(), h.IntervalCounts.end());
    h.YScale = DecadeScale(most, 0, false);
    return h;
}

void DrawIntervalChart(QImage &image, const IntervalHistogram &h, const QString &countText,
                       const QString &axisText)
{
    image.fill(Qt::white);
    const int w = image.width();
    const int ht = image.height();
    const int pw = static_cast<int>(rtl::Trunc(0.9 * w));
    const int ph = static_cast<int>(rtl::Trunc(0.9 * ht));
    const int lm = w - pw;
    const AxisScale &s = h.YScale;
    const int L = std::max(h.LastBucket, 1);

    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(lm, 0), QPoint(w - 1, ph - 1)));

    for (int k = 0; k <= s.LastGridIndex(); ++k) {
        const double v = s.Decade() * s.Step * k;
        const int y = s.Y(v, ph);
        TextOut(p, lm - 45, y - 8, rtl::FloatToStrFixed(v, 0, 5));
        p.drawLine(lm, y, w, y);
    }
    TextOut(p, 16, 20, countText);
    // The last bucket stands inside the frame, as far from its right edge as
    // its number needs to be read whole under its bar and clear of the edge.
    const QFontMetrics metrics(font);
    const int lastRoom = std::max(metrics.horizontalAdvance(QString::number(L)) - NumberLeft, 0) + LastNumberGap;
    const int axisWidth = std::max(pw - lastRoom, 1);
    auto bx = [&](int b) { return static_cast<int>(rtl::Trunc(double(axisWidth) / L * b + lm)); };
    for (int b = 0; b <= L; ++b)
        TextOut(p, bx(b) - NumberLeft, ph + 10, QString::number(b));
    // The axis title moves left as far as it needs to be read whole.
    TextOut(p, std::min(w - 160, w - metrics.horizontalAdvance(axisText) - EdgeGap), ht - 16, axisText);

    p.setPen(Qt::black);
    p.setBrush(Qt::blue);
    const int half = static_cast<int>(rtl::Trunc(double(w) / (3 * L)));
    for (int b = 0; b <= L; ++b) {
        const int x = bx(b);
        const int y = s.Y(h.IntervalCounts[b], ph);
        p.drawRect(QRect(QPoint(x - half, y), QPoint(x + half, ph)));
    }
}
