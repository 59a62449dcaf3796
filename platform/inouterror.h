#pragma once
// The input/output error of the original runtime: a file that cannot be
// opened, read or written. Routines that leave such failures to their caller
// raise it; the application's default handler shows its text.

#include <QString>
#include <stdexcept>

namespace rtl {

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace rtl
