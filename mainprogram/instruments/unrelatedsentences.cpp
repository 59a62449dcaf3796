/*
 * Recognises NMEA sentences of any talker inside a byte stream and removes them.
 * UnrelatedSentenceAt classifies the bytes at a '$' as none, partial or whole.
 * UnrelatedSentences::take copies everything else to the answer and keeps an undecided tail in
 * m_held for the next call, and release hands that tail back. The line-based helpers decide by a
 * line's first characters, and UnrelatedLines carries its line-start state across calls, so a
 * chunk may end anywhere.
 */
#include "mainprogram/instruments/unrelatedsentences.h"

#include "mainprogram/instruments/hexdigit.h"

namespace {

// NMEA allows 82 characters; a little more is still taken for one.
constexpr qsizetype LongestSentence = 100;
// "$", the talker's letter and four more characters of the address
// ("$GPGGA", "$BDGSV", "$PQZXS").
constexpr int AddressLength = 6;

bool AddressCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool FieldCharacter(char c) { return c >= 0x20 && c <= 0x7E && c != '$' && c != '*'; }

} // namespace

UnrelatedSentence UnrelatedSentenceAt(const QByteArray &bytes, qsizetype at, qsizetype &length)
{
    using S = UnrelatedSentence;
    const qsizetype n = bytes.size();
    qsizetype i = at;
    if (i >= n || bytes[i] != '$')
        return S::None;
    ++i;
    if (i >= n)
        return S::Partial;
    if (bytes[i] < 'A' || bytes[i] > 'Z')
        return S::None;
    // Checks the address characters up to at + 6, so for "$GPGGA" i ends on the byte after the
    // last letter, which must be the comma.
    for (++i; i < at + AddressLength; ++i) {
        if (i >= n)
            return S::Partial;
        if (!AddressCharacter(bytes[i]))
            return S::None;
    }
    if (i >= n)
        return S::Partial;
    if (bytes[i] != ',')
        return S::None;
    for (;; ++i) {
        // Gives up once more than 100 bytes past the '$' have gone by without a '*', so a stray
        // '$' in binary data holds back at most that much.
        if (i - at > LongestSentence)
            return S::None;
        if (i >= n)
            return S::Partial;
        if (bytes[i] == '*')
            break;
        if (!FieldCharacter(bytes[i]))
            return S::None;
    }
    const qsizetype star = i;
    // "*hh" CR LF; a sentence of the receiver's own is none of the answer,
    // whether its checksum is right or not.
    for (qsizetype k = 1; k <= 4; ++k) {
        if (star + k >= n)
            return S::Partial;
        const char c = bytes[star + k];
        // Positions 1 and 2 after the star must be hex digits, 3 CR and 4 LF; length then counts
        // from '$' through LF, e.g. "$GPGGA,1*3F\r\n" is 13 bytes.
        if (k <= 2 ? HexDigitValue(c) > 15 : c != (k == 3 ? '\r' : '\n'))
            return S::None;
    }
    length = star + 5 - at;
    return S::Whole;
}

QByteArray UnrelatedSentences::take(const QByteArray &bytes)
{
    const QByteArray all = m_held + bytes;
    m_held.clear();
    QByteArray answer;
    answer.reserve(all.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype dollar = all.indexOf('$', from);
        if (dollar < 0) {
            answer.append(all.constData() + from, all.size() - from);
            return answer;
        }
        answer.append(all.constData() + from, dollar - from);
        qsizetype length = 0;
        switch (UnrelatedSentenceAt(all, dollar, length)) {
        case UnrelatedSentence::None:
            // Only the '$' is passed on and the search resumes at the next byte, so a real
            // sentence starting inside the rejected bytes is still found.
            answer += '$';
            from = dollar + 1;
            break;
        case UnrelatedSentence::Whole:
            ++m_sentences;
            from = dollar + length;
            break;
        case UnrelatedSentence::Partial:
            // The held tail begins at this '$' and the bytes after it are not examined yet; the
            // next take puts it in front of the new bytes.
            m_held = all.mid(dollar);
            return answer;
        }
    }
}

QByteArray UnrelatedSentences::release()
{
    QByteArray held;
    held.swap(m_held);
    return held;
}

bool UnrelatedLine(const QByteArray &line, const QByteArray &ownHead)
{
    return line.startsWith('$') && (ownHead.isEmpty() || !line.startsWith(ownHead));
}

bool UnrelatedLineBegun(const QByteArray &rest, const QByteArray &ownHead)
{
    // Without an own head every '$' line is unrelated; with one, a rest that may still grow into
    // the head is kept as answer.
    if (!rest.startsWith('$') || ownHead.isEmpty())
        return rest.startsWith('$');
    return !LineBegunAs(rest, ownHead);
}

bool LineBegunAs(const QByteArray &rest, const QByteArray &head)
{
    // A rest shorter than the head only has to be a prefix of it, so "$PF" counts as begun for a
    // head "$PFMC".
    return rest.size() >= head.size() ? rest.startsWith(head) : head.startsWith(rest);
}

QByteArray UnrelatedLines::take(const QByteArray &bytes)
{
    QByteArray kept;
    kept.reserve(bytes.size());
    for (const char c : bytes) {
        // The decision is made at the first byte of each line and lasts through its '\n', which is
        // dropped together with a sentence line.
        if (m_atLineStart)
            m_inSentence = c == '$';
        m_atLineStart = c == '\n';
        if (!m_inSentence)
            kept += c;
    }
    return kept;
}

void UnrelatedLines::restart()
{
    m_atLineStart = true;
    m_inSentence = false;
}
