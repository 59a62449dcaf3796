/*
 * Keeps the times of the first and last F record in one static state and draws the F-record chart
 * from it. TakeFRecordTimes must run before DrawFRecordChart or FRecordX, because both map time to
 * x through those two stored times rather than through the records themselves. The chart splits
 * the height above a 50-pixel bottom margin into 33 equal row slots, and rowY(k) puts satellite k
 * that many slot heights up.
 */
#include "mainprogram/views/frecordchart.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramchart.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace {
constexpr int LeftMargin = 40;
constexpr int RightMargin = 20;
constexpr int BottomMargin = 50;
constexpr int RowSlots = 33;   // 32 rows and half a row above and below
} // namespace

FRecordState &fRecordState()
{
    static FRecordState s;
    return s;
}

void TakeFRecordTimes()
{
    const auto &recs = loadedFlight().FRecords;
    FRecordState &st = fRecordState();
    // An empty list leaves both times at 0, which FRecordX and DrawFRecordChart treat as no span.
    st.FRecordFirstTime = recs.empty() ? 0 : recs.front().Time;
    st.FRecordLastTime = recs.empty() ? 0 : recs.back().Time;
}

QStringList FRecordTextLines()
{
    QStringList lines;
    for (const TFRecordEntry &r : loadedFlight().FRecords) {
        QString line = rtl::TimeToStr(r.Time);
        // Sats is read from index 1, so slot 0 is never listed.
        for (int k = 1; k <= MaxFRecordSats; ++k)
            if (r.Sats[k] != 0)
                line += QLatin1Char(' ') + QStringLiteral("%1").arg(int(r.Sats[k]), 2);
        lines << line;
    }
    return lines;
}

int FRecordX(double time, int width)
{
    const FRecordState &st = fRecordState();
    const double span = st.FRecordLastTime - st.FRecordFirstTime;
    // Also catches NaN, since !(span > 0) is true for it.
    if (!(span > 0))
        return LeftMargin;
    return static_cast<int>(
        rtl::Trunc((time - st.FRecordFirstTime) / span * (width - LeftMargin - RightMargin) + LeftMargin));
}

void DrawFRecordChart(QImage &image)
{
    image.fill(Qt::white);
    const auto &recs = loadedFlight().FRecords;
    const FRecordState &st = fRecordState();
    const int W = image.width();
    const int H = image.height();
    // This is integer division: a 380-pixel-high image gives h = 330 / 33 = 10.
    const int h = (H - BottomMargin) / RowSlots;
    auto rowY = [&](int k) { return H - (k * h + BottomMargin); };
    auto x = [&](double t) { return FRecordX(t, W); };
    const int yBottom = static_cast<int>(rtl::Trunc(H - (0.5 * h + BottomMargin)));
    const int yTop = static_cast<int>(rtl::Trunc(H - (32.5 * h + BottomMargin)));

    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);

    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(LeftMargin, yTop), QPoint(W - RightMargin, yBottom)));

    const QPen grey(QColor(128, 128, 128), 1);
    p.setPen(grey);
    for (int k = 1; k <= FRecordChartRows; ++k) {
        TextOut(p, 10, rowY(k) - 5, QString::number(k));
        p.drawLine(LeftMargin, rowY(k), W - RightMargin, rowY(k));
    }

    // Without a span of time there is no time axis to draw the records on.
    if (recs.size() < 2 || !(st.FRecordLastTime > st.FRecordFirstTime))
        return;

    const double hour = 1.0 / 24;
    // Starts at the first whole hour after the first record: a first time of 0.52 days (12.48 h)
    // gives 13/24.
    for (double t = (rtl::Trunc(st.FRecordFirstTime * 24) + 1) / 24.0; t < st.FRecordLastTime; t += hour) {
        TextOut(p, x(t) - 22, static_cast<int>(rtl::Trunc(H - (0.5 * h + BottomMargin) + 5)), rtl::TimeToStr(t));
        p.drawLine(x(t), yBottom, x(t), yTop);
    }

    p.setPen(QPen(QColor(255, 0, 0), 1));
    QPoint pos;
    // Each record draws a horizontal step at its SatCount height, from its own time to the next
    // record's. A vertical line joins the step to the end of the previous one.
    for (size_t i = 0; i + 1 < recs.size(); ++i) {
        const int y = H - (recs[i].SatCount * h + BottomMargin);
        const QPoint here(x(recs[i].Time), y);
        if (i > 0)
            p.drawLine(pos, here);
        const QPoint next(x(recs[i + 1].Time), y);
        p.drawLine(here, next);
        pos = next;
    }

    p.setPen(QPen(QColor(0, 0, 255), 4));
    for (size_t i = 0; i + 1 < recs.size(); ++i) {
        for (int k = 1; k <= FRecordChartRows; ++k) {
            bool listed = false;
            for (int j = 1; j <= MaxFRecordSats && !listed; ++j)
                listed = recs[i].Sats[j] == k;
            if (listed)
                p.drawLine(x(recs[i].Time), rowY(k), x(recs[i + 1].Time), rowY(k));
        }
    }
}
