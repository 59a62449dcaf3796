// A receiver's own NMEA sentences told apart from the bytes of an answer.

#include "mainprogram/instruments/unrelatedsentences.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

const QByteArray Gga = "$GPGGA,105326.000,5238.0882,N,00115.8042,E,1,03,2.1,-64.1,M,47.0,M,,*47\r\n";
// Its checksum does not match: a sentence of the receiver's all the same.
const QByteArray Rmc = "$GPRMC,105326.000,A,5238.0882,N,00115.8042,E,0.0,0.0,150715,,,A*6B\r\n";
// Other satellite systems' talkers, and a proprietary sentence.
const QByteArray Bd = "$BDGSV,1,1,03,06,55,161,31,09,33,244,27,16,61,120,35*52\r\n";
const QByteArray Own = "$PQZXS,1,0471,STATUS,OK*73\r\n";

TEST(UnrelatedSentences, WholeSentencesGoAndTheAnswerStays)
{
    const QByteArray block("\x01\x24\x47\x00\xA0$GPxx", 10);   // "$G" in binary data that is none
    const struct {
        const char *what;
        QList<QByteArray> chunks;
        QByteArray answer;
        int sentences;
    } cases[] = {
        {"between the bytes", {block.left(4) + Gga + block.mid(4)}, block, 1},
        {"split over three reads", {block.left(3) + Gga.left(5), Gga.mid(5, 30), Gga.mid(35) + Rmc + block.mid(3)},
         block, 2},
        {"no sentence at all", {block, block}, block + block, 0},
        {"other talkers", {block.left(2) + Bd + block.mid(2, 5) + Own.left(9), Own.mid(9) + block.mid(7)}, block, 2},
        {"a sentence's start that turns out binary", {"AB$GPGG", "\x01\x02"}, QByteArray("AB$GPGG\x01\x02"), 0},
        {"a line that is no sentence", {"$GPGGA,1*4\r\nX"}, QByteArray("$GPGGA,1*4\r\nX"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UnrelatedSentences filter;
        QByteArray answer;
        for (const QByteArray &chunk : c.chunks)
            answer += filter.take(chunk);
        answer += filter.release();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(filter.sentences(), c.sentences);
    }
}

TEST(UnrelatedSentences, AStartIsHeldUntilItIsDecided)
{
    UnrelatedSentences filter;
    EXPECT_EQ(filter.take("abc" + Gga.left(20)), "abc");
    EXPECT_EQ(filter.held(), 20);
    EXPECT_EQ(filter.take(Gga.mid(20)), QByteArray());
    EXPECT_EQ(filter.held(), 0);
    // Nothing more comes: what was held back was the answer's.
    EXPECT_EQ(filter.take("xy$GP"), "xy");
    EXPECT_EQ(filter.release(), "$GP");
    EXPECT_EQ(filter.held(), 0);
}

// Line by line: a "$" line is another talker's unless it has the protocol's
// own head; a begun one only once it can no longer become one.
TEST(UnrelatedSentences, LinesThatBeginWithADollar)
{
    const struct {
        const char *line;
        const char *head;
        bool whole, begun;
    } cases[] = {
        {"$GPGGA,1", "", true, true},
        {"$", "", true, true},
        {"@AL,07", "", false, false},
        {"", "", false, false},
        {"$PBRSNP,x", "$PBR", false, false},
        {"$PB", "$PBR", true, false},   // whole: another's; begun: may still be "$PBR"
        {"$PFMSNP,", "$PBR", true, true},
        {"$GPG", "$PBR", true, true},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string(t.line) + " / " + t.head);
        EXPECT_EQ(UnrelatedLine(t.line, t.head), t.whole);
        EXPECT_EQ(UnrelatedLineBegun(t.line, t.head), t.begun);
    }

    // As the lines come, split anywhere: a "$" line goes up to its LF.
    UnrelatedLines lines;
    QByteArray kept;
    for (const QByteArray &chunk : {QByteArray("A1\r\n$GP"), QByteArray("GGA,1*00\r"), QByteArray("\nB$2\r\n$"),
                                   QByteArray("x\nC")})
        kept += lines.take(chunk);
    EXPECT_EQ(kept, "A1\r\nB$2\r\nC");
    // A stopped transfer: the next byte begins a line.
    EXPECT_EQ(lines.take("\n$half"), "\n");
    lines.restart();
    EXPECT_EQ(lines.take("D\n"), "D\n");
}

} // namespace
