#pragma once
// Line texts kept in one buffer.
//
// A read keeps the text of its file once: every line's text lies in one
// QString, one line after the other, and a line is its start and length in
// it. Reading a file therefore allocates for the whole text, not for every
// line. The per-fix texts of the loaded flight (BRecordLines) are spans of
// the same buffer; QString's implicit sharing keeps one copy for both.
//
// Views handed out (operator[]) stay valid while the container they came
// from is not changed; take toString() to keep a text beyond that.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <iterator>
#include <vector>

// Where a kept text lies in its buffer. The empty span is the empty text.
struct TextSpan {
    int32_t Start = 0;
    int32_t Length = 0;
};

// Lines of a list, in the manner of a QStringList (0-based).
class TextLines {
public:
    TextLines() = default;
    TextLines(const QStringList &lines) { *this = lines; }   // NOLINT: as the list it replaces
    TextLines &operator=(const QStringList &lines);

    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    QStringView operator[](qsizetype i) const { return view(m_lines[static_cast<size_t>(i)]); }
    QStringView at(qsizetype i) const { return (*this)[i]; }
    TextSpan span(qsizetype i) const { return m_lines[static_cast<size_t>(i)]; }

    void append(QStringView line);
    void append(QLatin1String line);
    TextLines &operator<<(QStringView line)
    {
        append(line);
        return *this;
    }
    // Keeps the first `count` lines (the buffer stays as it is).
    void truncate(qsizetype count);
    void clear();
    void reserve(qsizetype lines, qsizetype characters);

    // The buffer the spans lie in.
    const QString &text() const { return m_text; }
    QStringList toStringList() const;
    operator QStringList() const { return toStringList(); }   // NOLINT: list widgets and older callers

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QStringView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QStringView;
        const_iterator(const TextLines *lines, qsizetype i) : m_list(lines), m_i(i) {}
        QStringView operator*() const { return (*m_list)[m_i]; }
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
    using value_type = QStringView;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const TextLines &a, const QStringList &b);

private:
    QStringView view(TextSpan s) const { return QStringView(m_text).mid(s.Start, s.Length); }

    QString m_text;
    std::vector<TextSpan> m_lines;
};

// One text per fix (BRecordLines): element i is fix i's text, a span of one
// buffer. The spans form a per-fix array that moves with the fixes.
class FixTexts {
public:
    QStringView operator[](qsizetype i) const
    {
        const TextSpan s = m_spans[static_cast<size_t>(i)];
        return QStringView(m_text).mid(s.Start, s.Length);
    }
    // Sets fix i's text (appended to the buffer).
    void set(qsizetype i, QStringView text);
    // Every text empty; the texts set from now on are spans of `text`.
    void reset(const QString &text = QString());
    void setSpan(qsizetype i, TextSpan s) { m_spans[static_cast<size_t>(i)] = s; }

    // The per-fix array of spans, for the operations on every per-fix array.
    std::vector<TextSpan> &spans() { return m_spans; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    std::vector<TextSpan> m_spans;
};
