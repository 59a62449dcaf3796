#include "mainprogram/flight/linetexts.h"

#include <algorithm>

TextLines &TextLines::operator=(const QStringList &lines)
{
    qsizetype characters = 0;
    for (const QString &l : lines)
        characters += l.size();
    clear();
    reserve(lines.size(), characters);
    for (const QString &l : lines)
        append(l);
    return *this;
}

void TextLines::append(QStringView line)
{
    const TextSpan s{static_cast<int32_t>(m_text.size()), static_cast<int32_t>(line.size())};
    m_text.append(line);
    m_lines.push_back(s);
}

void TextLines::append(QLatin1String line)
{
    const TextSpan s{static_cast<int32_t>(m_text.size()), static_cast<int32_t>(line.size())};
    m_text.append(line);
    m_lines.push_back(s);
}

void TextLines::truncate(qsizetype count)
{
    if (count < size())
        m_lines.resize(static_cast<size_t>(std::max<qsizetype>(count, 0)));
}

void TextLines::clear()
{
    m_text = QString();
    m_lines.clear();
}

void TextLines::reserve(qsizetype lines, qsizetype characters)
{
    m_lines.reserve(static_cast<size_t>(lines));
    m_text.reserve(characters);
}

QStringList TextLines::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (QStringView line : *this)
        out.append(line.toString());
    return out;
}

bool operator==(const TextLines &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void FixTexts::set(qsizetype i, QStringView text)
{
    m_spans[static_cast<size_t>(i)] = {static_cast<int32_t>(m_text.size()), static_cast<int32_t>(text.size())};
    m_text.append(text);
}

void FixTexts::reset(const QString &text)
{
    std::fill(m_spans.begin(), m_spans.end(), TextSpan{});
    m_text = text;
}
