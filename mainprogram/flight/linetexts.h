#pragma once
// Line texts kept as the file's own bytes.
//
// A read keeps the bytes of its file once: a line is its start and length in
// them, and its text is made (decoded from the file's code page) only when
// someone asks for it. A file of a single-byte code page therefore costs its
// size plus a few bytes a line, whatever its length; a byte is a character,
// so columns in the bytes are columns of the text. A line the reader found
// to be UTF-8 (an IGC header line of a current instrument) is decoded as
// UTF-8 instead, and its bytes stay as they were for writing it back. Texts
// that are not bytes of a file (a UTF-16 file, lines added one by one, a fix
// text set later) lie in a UTF-16 text beside the bytes.
//
// The per-fix texts of the loaded flight (BRecordLines) are spans of the same
// store; the byte array and the text are implicitly shared, so the file is
// kept once for both.

#include "platform/codepage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <iterator>
#include <vector>

// Where a kept text lies in its store. The empty span is the empty text.
struct TextSpan {
    uint32_t Start : 31 = 0;   // below TextStore::MaxSize
    uint32_t Utf8 : 1 = 0;     // bytes of UTF-8 text, not of the store's code page
    uint32_t Length : 31 = 0;
    uint32_t InText : 1 = 0;   // in the store's UTF-16 text, not in its bytes

    // The span without its first `from` characters (bytes of a UTF-8 span).
    TextSpan Mid(qsizetype from) const;
    // The first `count` characters of the span (all of a shorter one; bytes
    // of a UTF-8 span).
    TextSpan Left(qsizetype count) const;
};
// A span per fix and per line of files of millions of lines.
static_assert(sizeof(TextSpan) == 8);

// The bytes of one file in their code page, and a UTF-16 text for what is
// not bytes of the file.
class TextStore {
public:
    // Largest byte array or text a span reaches into.
    static constexpr qsizetype MaxSize = INT32_MAX;

    TextStore() = default;
    // Keeps `bytes` (shared, not copied, unless it only borrows its data).
    TextStore(const QByteArray &bytes, rtl::CodePage codePage);

    // The text of a span, decoded.
    QString Text(TextSpan s) const;
    // The text of a span as a view: into the UTF-16 text, or widened into
    // `scratch` (valid until `scratch` changes).
    QStringView View(TextSpan s, QString &scratch) const;

    // The bytes a span is written as: a UTF-8 span's own bytes, any other
    // text in the code page `codePage`.
    QByteArray Encoded(TextSpan s, rtl::CodePage codePage) const;

    // Appends a text to the UTF-16 text and gives its span.
    TextSpan AppendText(QStringView text);
    // A span of the bytes.
    static TextSpan ByteSpan(qsizetype start, qsizetype length);
    // A span of the UTF-16 text.
    static TextSpan TextSpanAt(qsizetype start, qsizetype length);

    const QByteArray &Bytes() const { return m_bytes; }
    const QString &WideText() const { return m_text; }
    rtl::CodePage CodePage() const { return m_codePage; }
    void SetWideText(const QString &text) { m_text = text; }
    void Clear();

private:
    QByteArray m_bytes;
    rtl::CodePage m_codePage = rtl::CodePage::Cp1252;
    QString m_text;
};

// Lines of a list, in the manner of a QStringList (0-based). A line's text is
// made when asked for (operator[]); View() hands out a view without making
// one, for the readers.
class TextLines {
public:
    TextLines() = default;
    TextLines(const QStringList &lines) { *this = lines; }   // NOLINT: as the list it replaces
    TextLines &operator=(const QStringList &lines);

    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString operator[](qsizetype i) const { return m_store.Text(span(i)); }
    QString at(qsizetype i) const { return (*this)[i]; }
    // Line i as a view (see TextStore::View).
    QStringView View(qsizetype i, QString &scratch) const { return m_store.View(span(i), scratch); }
    TextSpan span(qsizetype i) const { return m_lines.at(i); }
    // Line i as a message box or a list shows it (rtl::LineExcerpt), made
    // from the line's beginning only.
    QString excerpt(qsizetype i) const;

    void append(QStringView line);
    TextLines &operator<<(QStringView line)
    {
        append(line);
        return *this;
    }
    // Keeps the first `count` lines (the store stays as it is).
    void truncate(qsizetype count);
    void clear();

    // Lines that lie in the bytes of a file: `store` keeps them, the spans
    // say where.
    void assign(TextStore store, QList<TextSpan> lines);

    // The store the spans lie in.
    const TextStore &store() const { return m_store; }
    QStringList toStringList() const;
    operator QStringList() const { return toStringList(); }   // NOLINT: list widgets and older callers

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QString;
        const_iterator(const TextLines *lines, qsizetype i) : m_list(lines), m_i(i) {}
        QString operator*() const { return (*m_list)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_i;
            return before;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }

    private:
        const TextLines *m_list;
        qsizetype m_i;
    };
    using iterator = const_iterator;
    using value_type = QString;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const TextLines &a, const QStringList &b);

private:
    TextStore m_store;
    // Shared between copies (the text list of the main window shows the
    // flight's lines without a copy of them).
    QList<TextSpan> m_lines;
};

// One text per fix (BRecordLines): element i is fix i's text, a span of one
// store. The spans form a per-fix array that moves with the fixes.
class FixTexts {
public:
    QString operator[](qsizetype i) const { return m_store.Text(m_spans[static_cast<size_t>(i)]); }
    // Sets fix i's text (appended to the store's UTF-16 text).
    void set(qsizetype i, QStringView text);
    // Every text empty; the spans set from now on lie in `store`.
    void reset(const TextStore &store = TextStore());
    void setSpan(qsizetype i, TextSpan s) { m_spans[static_cast<size_t>(i)] = s; }

    // The per-fix array of spans, for the operations on every per-fix array.
    std::vector<TextSpan> &spans() { return m_spans; }
    const std::vector<TextSpan> &spans() const { return m_spans; }
    const TextStore &store() const { return m_store; }

private:
    TextStore m_store;
    std::vector<TextSpan> m_spans;
};
