/*
 * Builds the VolLogger's command and memory-write byte strings, sends a command, switches the line
 * to the answer's speed, and tracks which incoming bytes are answer. VolLogCommand's text goes out
 * through VolLogSendCommand. VolLogSettingsTable and VolLogDeclarationTable turn settings and a
 * declaration (the text from VolLogDeclarationText) into address/byte pairs, each written by one
 * VolLogSetSentence. One speed index is both written into the command and mapped to a baud rate by
 * SpeedBauds.
 */
#include "mainprogram/instruments/vollogger/vollogprotocol.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "platform/codepage.h"

namespace {

// Baud rates by speed-box index; the default index 4 gives 57600.
constexpr int SpeedBauds[VolLogSpeedCount] = {4800, 9600, 19200, 38400, 57600, 115200};
constexpr char Blank = ' ';
constexpr uint8_t LcdOn = 255;
constexpr char Lf = '\n';
// An index outside 0..5, such as -1 or 6, falls back to index 4.
int SpeedIndexOrDefault(int index)
{
    return index >= 0 && index < VolLogSpeedCount ? index : VolLogDefaultSpeedIndex;
}

// Pads to at least two digits: 7 gives "07"; longer numbers keep all their digits.
QByteArray TwoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

} // namespace

int VolLogSpeedBaud(int index)
{
    return SpeedBauds[SpeedIndexOrDefault(index)];
}

QString VolLogSpeedText(int index)
{
    return QString::number(VolLogSpeedBaud(index)) + QStringLiteral(" bps");
}

QByteArray VolLogCommand(VolLogCmd command, int speedIndex)
{
    QByteArray text;
    switch (command) {
    case VolLogCmd::On:
        text = "$PVLG,ON";
        break;
    case VolLogCmd::Off:
        text = "$PVLG,OFF";
        break;
    case VolLogCmd::Status:
        text = "$PVLG,STA";
        break;
    case VolLogCmd::Erase:
        text = "$PVLG,DEL";
        break;
    case VolLogCmd::Tracks:
        // The index is written as given, without the fallback that VolLogSpeedBaud applies.
        text = "$PVLG,IGC," + QByteArray::number(speedIndex);
        break;
    case VolLogCmd::Hex:
        text = "$PVLG,HEX," + QByteArray::number(speedIndex);
        break;
    }
    return text + "\r\n";
}

bool VolLogSendCommand(DeviceConversation &conversation, const QByteArray &command, int speedIndex)
{
    DevicePort &port = conversation.port();
    // The line is set to the command speed before every send, because an earlier command may have
    // left it at an answer speed.
    port.setBaudRate(VolLogCommandBaud);
    // The write returns once the bytes have left, so the pause counts from
    // the command's end on the line.
    if (!conversation.send(command))
        return false;
    // A negative index (the default) means the answer comes at 4800, so the speed stays.
    if (speedIndex >= 0) {
        // The pause serves the window, so that the user's stop ends it at
        // once; the line then stays at the commands' speed.
        conversation.waitOut(VolLogSpeedSwitchMs);
        if (!conversation.cancelled())
            port.setBaudRate(VolLogSpeedBaud(speedIndex));
    }
    return true;
}

bool VolLogAnswerScan::take(const QByteArray &chunk)
{
    // Every byte is kept. Only what UnrelatedSentences passes on after removing complete sentences
    // counts as answer, and once set, m_answer stays set for later chunks.
    m_bytes += chunk;
    const bool answer = !m_sentences.take(chunk).isEmpty();
    m_answer = m_answer || answer;
    return answer;
}

QByteArray VolLogSetSentence(const VolLogSetEntry &entry)
{
    // The address is four uppercase hex digits (207 gives "00CF"), and the value goes as one raw
    // byte, not as digits.
    return "$PVLG,SET," + QByteArray::number(entry.Address, 16).toUpper().rightJustified(4, '0') + ','
           + char(entry.Value) + "\r\n";
}

std::vector<VolLogSetEntry> VolLogSettingsTable(const VolLogSettings &settings)
{
    std::vector<VolLogSetEntry> table;
    table.reserve(VolLogSettingsEntries);
    uint16_t address = 0;
    // Each text takes 16 addresses in turn: Pilot 0..15, GliderType 16..31, GliderId 32..47,
    // Reserve 48..63. Longer texts are cut, shorter ones blank-padded.
    for (const QString *text : {&settings.Pilot, &settings.GliderType, &settings.GliderId, &settings.Reserve}) {
        const QByteArray bytes = rtl::Encode(*text, rtl::CodePage::Cp1252);
        for (int i = 0; i < VolLogTextLength; ++i)
            table.push_back({address++, uint8_t(i < bytes.size() ? bytes[i] : Blank)});
    }
    // Values are cast to one byte unchecked; the ranges in the struct's comments keep them within
    // a byte.
    table.push_back({VolLogIntervalAddress, uint8_t(settings.MinInterval)});
    table.push_back({VolLogPowerDownAddress, uint8_t(settings.PowerDown)});
    table.push_back({VolLogLcdAddress, settings.Lcd ? LcdOn : uint8_t(0)});
    return table;
}

const QStringList &VolLogSampleTurnpointLines()
{
    static const QStringList lines = {
        QStringLiteral("C5111359N00101899WClubhouse"),
        QStringLiteral("C5110179N00102644WLasham Strt, Start"),
        QStringLiteral("C5209092N00255227WSarnesfield, TP1"),
        QStringLiteral("C5230147N00017612WNorman Cross, TP2"),
        QStringLiteral("C5110179N00102644WLasham Strt, Finish"),
        QStringLiteral("C5111359N00101899WClubhouse"),
    };
    return lines;
}

QByteArray VolLogDeclarationText(const VolLogDeclaration &d)
{
    // Subtracts the offset in days: an offset of 2 h takes 2/24 day off local time.
    const rtl::TDateTime utc = d.Now - d.UtcOffsetHours / 24.0;
    int y, mo, day, h, mi, s, ms;
    rtl::DecodeDateTime(utc, y, mo, day, h, mi, s, ms);
    int fy, fm, fd;
    rtl::DecodeDate(d.FlightDate, fy, fm, fd);
    // First record: "C", the declaration's UTC date and time as DDMMYYhhmmss, the flight date
    // DDMMYY, a four-digit task number (12 gives "0012"), "0", the turnpoint count, then the
    // comment.
    QByteArray text = "C" + TwoDigits(day) + TwoDigits(mo) + TwoDigits(y % 100) + TwoDigits(h) + TwoDigits(mi)
                      + TwoDigits(s) + TwoDigits(fd) + TwoDigits(fm) + TwoDigits(fy % 100)
                      + QByteArray::number(d.TaskNumber).rightJustified(4, '0') + '0'
                      + QByteArray::number(d.TurnpointCount) + rtl::Encode(d.Comment, rtl::CodePage::Cp1252) + Lf;
    for (const QString &line : VolLogSampleTurnpointLines())
        text += rtl::Encode(line, rtl::CodePage::Cp1252) + Lf;
    return text;
}

std::vector<VolLogSetEntry> VolLogDeclarationTable(const QByteArray &text)
{
    std::vector<VolLogSetEntry> table;
    // A text over 270 bytes gives an empty table, so nothing is written.
    if (text.size() > VolLogDeclarationBytes)
        return table;
    table.reserve(VolLogDeclarationBytes);
    // Entry i goes to address 239+i. A 100-byte text puts its first 99 bytes at 240..338 and 0 at
    // 339..509, so its final LF becomes 0.
    for (int i = 1; i <= VolLogDeclarationBytes; ++i)
        table.push_back({uint16_t(VolLogDeclarationAddress - 1 + i), uint8_t(i < text.size() ? text[i - 1] : 0)});
    return table;
}
