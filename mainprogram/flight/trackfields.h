#pragma once
// Field access shared by the track readers: fixed columns of a line and the
// strict number conversions, with a fast path for the plain digit fields
// that make up almost every record (the result and the error text are those
// of rtl::StrToInt).

#include "platform/rtl.h"

#include <QStringView>
#include <algorithm>
#include <exception>
#include <typeinfo>

namespace trackfields {

// Characters col .. col+len-1 (1-based) of the line, as far as it has them;
// a column below 1 counts as 1.
inline QStringView Copy(QStringView line, qsizetype col, qsizetype len)
{
    if (col < 1)
        col = 1;
    if (len <= 0 || col > line.size())
        return {};
    return line.mid(col - 1, std::min(len, line.size() - col + 1));
}

inline bool plainDigits(QStringView s, int &value)
{
    if (s.isEmpty() || s.size() > 9)
        return false;
    int v = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        v = v * 10 + (u - u'0');
    }
    value = v;
    return true;
}

// rtl::StrToInt: raises rtl::EConvertError.
inline int ToInt(QStringView s)
{
    int v = 0;
    if (plainDigits(s, v))
        return v;
    return rtl::StrToInt(s.toString());
}

inline bool TryToInt(QStringView s, int &value)
{
    if (plainDigits(s, value))
        return true;
    return rtl::TryStrToInt(s.toString(), value);
}

inline int ToIntDef(QStringView s, int defaultValue)
{
    int v = 0;
    return TryToInt(s, v) ? v : defaultValue;
}

// The class name a message shows for an error.
inline QString ErrorClassName(const std::exception &e)
{
    if (dynamic_cast<const rtl::EConvertError *>(&e))
        return QStringLiteral("EConvertError");
    if (dynamic_cast<const rtl::EInvalidOp *>(&e))
        return QStringLiteral("EInvalidOp");
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

inline QString ErrorMessage(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace trackfields
