/*
 * Keeps line texts as spans into one store that holds a file's bytes plus a UTF-16 text for
 * everything else, and turns a span into text only when it is asked for. A span's flags pick the
 * decoding: UTF-16 text, UTF-8 bytes, plain ASCII bytes widened directly, or other bytes decoded
 * in the store's code page. TextLines and FixTexts are both lists of spans over one store, so
 * lines and per-fix texts read from the same file share its bytes.
 */
#include "mainprogram/flight/linetexts.h"

#include "platform/rtl.h"

#include <algorithm>
#include <stdexcept>

namespace {

// ORs every byte together, so one byte at 0x80 or above makes the result 0x80 or more; for example
// "B12" ORs to 0x73 and passes.
bool isAscii(const char *data, qsizetype length)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < length; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

} // namespace

// Clamps `from` to 0 .. Length, so a span of length 10 asked for Mid(15) starts 10 further on with
// length 0, and a negative `from` leaves it unchanged.
TextSpan TextSpan::Mid(qsizetype from) const
{
    TextSpan s = *this;
    const uint32_t skip = static_cast<uint32_t>(std::clamp<qsizetype>(from, 0, Length));
    s.Start = Start + skip;
    s.Length = Length - skip;
    return s;
}

TextSpan TextSpan::Left(qsizetype count) const
{
    TextSpan s = *this;
    s.Length = static_cast<uint32_t>(std::clamp<qsizetype>(count, 0, Length));
    return s;
}

// Throws std::length_error above MaxSize, because a span's 31-bit Start and Length could not reach
// further.
TextStore::TextStore(const QByteArray &bytes, rtl::CodePage codePage)
    : m_bytes(bytes), m_codePage(codePage)
{
    if (bytes.size() > MaxSize)
        throw std::length_error("text too large");
    // Bytes that only borrow their data (fromRawData) would not outlive
    // their owner: the store keeps its own copy of those.
    if (!m_bytes.data_ptr().isMutable() && !m_bytes.isEmpty())
        m_bytes = QByteArray(bytes.constData(), bytes.size());
}

TextSpan TextStore::ByteSpan(qsizetype start, qsizetype length)
{
    TextSpan s;
    s.Start = static_cast<uint32_t>(start);
    s.Length = static_cast<uint32_t>(length);
    return s;
}

TextSpan TextStore::TextSpanAt(qsizetype start, qsizetype length)
{
    TextSpan s = ByteSpan(start, length);
    s.InText = 1;
    return s;
}

// An empty span gives a null QString without reading the store; ASCII bytes go through Latin-1,
// which maps each byte to the same code point, so only bytes with the high bit set need the code
// page.
QString TextStore::Text(TextSpan s) const
{
    if (s.Length == 0)
        return QString();
    if (s.InText)
        return m_text.mid(s.Start, s.Length);
    const char *data = m_bytes.constData() + s.Start;
    if (s.Utf8)
        return QString::fromUtf8(data, s.Length);
    if (isAscii(data, s.Length))
        return QString::fromLatin1(data, s.Length);
    return rtl::Decode(QByteArray::fromRawData(data, s.Length), m_codePage);
}

// Only UTF-16 spans come back without touching `scratch`; every byte span overwrites it, so a
// caller holding one view must not ask for another through the same scratch.
QStringView TextStore::View(TextSpan s, QString &scratch) const
{
    if (s.Length == 0)
        return {};
    if (s.InText)
        return QStringView(m_text).mid(s.Start, s.Length);
    const char *data = m_bytes.constData() + s.Start;
    const qsizetype n = s.Length;
    if (s.Utf8) {
        scratch = QString::fromUtf8(data, n);
        return scratch;
    }
    if (!isAscii(data, n)) {
        scratch = rtl::Decode(QByteArray::fromRawData(data, n), m_codePage);
        return scratch;
    }
    // Widened by hand into the scratch text, which keeps its room from line
    // to line: no allocation per line.
    scratch.resize(n);
    char16_t *out = reinterpret_cast<char16_t *>(scratch.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(data[i]);
    return scratch;
}

// A UTF-8 byte span goes out byte for byte as read; a UTF-16 span, even one marked UTF-8, is
// decoded and encoded again in `codePage`.
QByteArray TextStore::Encoded(TextSpan s, rtl::CodePage codePage) const
{
    if (s.Utf8 && !s.InText)
        return m_bytes.mid(s.Start, s.Length);
    return rtl::Encode(Text(s), codePage);
}

// The new span starts at the old end of the UTF-16 text, so spans handed out earlier stay valid;
// nothing is ever removed from that text except by Clear.
TextSpan TextStore::AppendText(QStringView text)
{
    if (m_text.size() + text.size() > MaxSize)
        throw std::length_error("text too large");
    const TextSpan s = TextSpanAt(m_text.size(), text.size());
    m_text.append(text);
    return s;
}

void TextStore::Clear()
{
    m_bytes = QByteArray();
    m_text = QString();
}

// Adds up the characters first so the joined text is reserved once; clear() drops any file bytes,
// so afterwards every line is a span of the new UTF-16 text.
TextLines &TextLines::operator=(const QStringList &lines)
{
    qsizetype characters = 0;
    for (const QString &l : lines)
        characters += l.size();
    clear();
    QString text;
    text.reserve(characters);
    m_lines.reserve(lines.size());
    for (const QString &l : lines) {
        m_lines.push_back(TextStore::TextSpanAt(text.size(), l.size()));
        text.append(l);
    }
    m_store.SetWideText(text);
    return *this;
}

QString TextLines::excerpt(qsizetype i) const
{
    QString scratch;
    // A UTF-8 line (a header line, short) is decoded whole: cut at a byte
    // count, it could end in half a character.
    const TextSpan s = span(i);
    return rtl::LineExcerpt(m_store.View(s.Utf8 ? s : s.Left(rtl::LineExcerptLength + 1), scratch));
}

void TextLines::append(QStringView line)
{
    m_lines.push_back(m_store.AppendText(line));
}

// A negative count keeps no line, a count at or above size() changes nothing; the text of dropped
// lines stays in the store.
void TextLines::truncate(qsizetype count)
{
    if (count < size())
        m_lines.resize(std::max<qsizetype>(count, 0));
}

void TextLines::clear()
{
    m_store.Clear();
    m_lines.clear();
}

void TextLines::assign(TextStore store, QList<TextSpan> lines)
{
    m_store = std::move(store);
    m_lines = std::move(lines);
}

QStringList TextLines::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append((*this)[i]);
    return out;
}

// One scratch text is reused for every line, so lines kept as bytes are compared without a QString
// each.
bool operator==(const TextLines &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    QString scratch;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.View(i, scratch) != b[i])
            return false;
    return true;
}

// Each call appends, so setting fix i twice leaves its first text in the store unused.
void FixTexts::set(qsizetype i, QStringView text)
{
    m_spans[static_cast<size_t>(i)] = m_store.AppendText(text);
}

// Keeps the number of spans and only empties them, so indices up to the array's size stay usable.
void FixTexts::reset(const TextStore &store)
{
    std::fill(m_spans.begin(), m_spans.end(), TextSpan{});
    m_store = store;
}
