#include "mainprogram/flight/linetexts.h"

#include "mainprogram/flight/igcreader.h"
#include "mainprogram/flight/loadedflight.h"

#include <QScopeGuard>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The lines of a file are spans of its bytes, decoded in the file's code
// page when asked for, whatever the code page is by then; lines added later
// and UTF-16 files live beside the bytes in the same list.
TEST(LineTexts, BytesDecodeInTheirCodePageWhenAsked)
{
    const QByteArray bytes("AXVT\r\nHFPLTPILOT:\x8a\xe8ka\r\nB1\r\n");
    TextLines lines = SplitTrackText(bytes, rtl::CodePage::Cp1250);
    const rtl::CodePage before = rtl::DefaultCodePage();
    const auto restore = qScopeGuard([before] { rtl::SetDefaultCodePage(before); });
    rtl::SetDefaultCodePage(rtl::CodePage::Cp1251);
    ASSERT_EQ(lines.size(), 3);
    const QString pilot = QStringLiteral("HFPLTPILOT:\u0160\u010dka");
    EXPECT_EQ(lines[1], pilot);
    QString scratch;
    EXPECT_EQ(lines.View(1, scratch), pilot);
    EXPECT_EQ(lines.View(0, scratch), QStringLiteral("AXVT"));
    // The file's bytes are kept, not copied.
    EXPECT_EQ(lines.store().Bytes().constData(), bytes.constData());

    lines << QStringLiteral("G\u00e9") << QStringView();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("AXVT"), pilot, QStringLiteral("B1"), QStringLiteral("G\u00e9"), QString()}));
    EXPECT_EQ(lines.toStringList().size(), 5);
    lines.truncate(2);
    EXPECT_EQ(QStringList(lines), (QStringList{QStringLiteral("AXVT"), pilot}));

    // A span's tail (a CSV line from its second field on) stays in its store.
    EXPECT_EQ(lines.store().Text(lines.span(1).Mid(5)), QStringLiteral("PILOT:\u0160\u010dka"));
    EXPECT_EQ(lines.store().Text(lines.span(1).Mid(100)), QString());

    const TextLines wide = SplitTrackText(QByteArray("\xff\xfe" "A\0\r\0\n\0\xe9\0", 10));
    EXPECT_EQ(wide, (QStringList{QStringLiteral("A"), QStringLiteral("\u00e9")}));
}

// Bytes that only borrow their data are copied: the lines outlive the
// buffer they were read from.
TEST(LineTexts, BorrowedBytesAreCopied)
{
    TextLines lines;
    {
        auto buffer = std::make_unique<std::string>("HFDTE150711\nB1234\n");
        lines = SplitTrackText(QByteArray::fromRawData(buffer->data(), static_cast<qsizetype>(buffer->size())));
        (*buffer)[0] = 'X';
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("HFDTE150711"), QStringLiteral("B1234")}));
}

// Fix texts share the store of the lines and take texts of their own beside
// it; a reset empties every one.
TEST(LineTexts, FixTextsSpanTheLinesAndTheirOwnTexts)
{
    const TextLines lines = SplitTrackText("B1\nB2\n");
    LoadedFlight flight;
    FixTexts &texts = flight.BRecordLines;
    texts.reset(lines.store());
    texts.setSpan(1, lines.span(1));
    texts.set(2, QStringLiteral("B3 \u00fc"));
    EXPECT_EQ(texts[1], QStringLiteral("B2"));
    EXPECT_EQ(texts[2], QStringLiteral("B3 \u00fc"));
    EXPECT_EQ(texts[3], QString());
    // Setting a text does not change the lines' own store.
    EXPECT_TRUE(lines.store().WideText().isEmpty());
    texts.reset();
    EXPECT_TRUE(texts[1].isEmpty());
    EXPECT_TRUE(texts[2].isEmpty());
}
