#include "mainprogram/instruments/comportlists.h"

#include "mainprogram/instruments/portcatalog.h"

#include <algorithm>
#include <functional>

namespace {

// Names are padded with zeros after "COM" so that a text sort orders them by
// number; the widths and the length cuts are those the lists always used.
constexpr int PortNameWidth = 7;        // "COM0003"
constexpr int EntryPortWidth = 6;       // "COM003|..."
constexpr int PaddedTailLength = 100;
constexpr int PortNameTailLength = 10;
constexpr int FallbackPortCount = 8;

void SortCaseInsensitive(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

void Unpad(QStringList &list, int tailLength)
{
    for (QString &s : list)
        while (s.indexOf(QLatin1Char('0')) == 3)
            s = QStringLiteral("COM") + s.mid(4, tailLength);
}

QStringList FallbackPorts()
{
    QStringList list;
    for (int i = 1; i <= FallbackPortCount; ++i)
        list << ComPortName(i);
    return list;
}

QStringList NamesOf(const QList<ComPort> &catalog)
{
    QStringList names;
    for (const ComPort &p : catalog)
        names << ComPortName(p.Number) + QLatin1Char('|') + p.FriendlyText + QLatin1Char('|') + p.Enumerator;
    for (QString &s : names)
        while (s.indexOf(QLatin1Char('|')) >= 0 && s.indexOf(QLatin1Char('|')) < EntryPortWidth)
            s = QStringLiteral("COM0") + s.mid(3, PaddedTailLength);
    SortCaseInsensitive(names);
    Unpad(names, PaddedTailLength);
    return names;
}

QStringList PortsOf(const QList<ComPort> &catalog)
{
    QStringList ports;
    for (const ComPort &p : catalog)
        ports << ComPortName(p.Number);
    return ports;
}

// The search of the three Find operations: every port of the catalogue that
// has a friendly entry passing the test. The entry is upper-cased; the test
// sees all of it, port name and enumerator included.
QStringList FindPorts(const std::function<bool(const QString &)> &test)
{
    const QList<ComPort> catalog = ComPortCatalog();
    const QStringList names = NamesOf(catalog);
    QStringList found;
    for (const QString &port : PortsOf(catalog)) {
        for (const QString &entry : names) {
            const QString u = entry.toUpper();
            if (u.left(u.indexOf(QLatin1Char('|'))) == port && test(u))
                found << port;
        }
    }
    SortComPorts(found);
    return found;
}

// An empty search text is contained nowhere.
bool ContainsText(const QString &upperEntry, const QString &upperText)
{
    return !upperText.isEmpty() && upperEntry.contains(upperText);
}

} // namespace

QStringList ListComPortNames()
{
    return NamesOf(ComPortCatalog());
}

void SortComPortNames(QStringList &list)
{
    for (QString &s : list)
        while (s.size() < PortNameWidth)
            s = QStringLiteral("COM0") + s.mid(3, PaddedTailLength);
    SortCaseInsensitive(list);
    Unpad(list, PortNameTailLength);
}

void SortComPorts(QStringList &list)
{
    SortComPortNames(list);
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.isEmpty())
        list = FallbackPorts();
}

QStringList ListComPorts()
{
    QStringList ports = PortsOf(ComPortCatalog());
    SortComPorts(ports);
    return ports;
}

QStringList FindComPorts(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    return FindPorts([&t](const QString &u) { return ContainsText(u, t); });
}

QStringList FindComPortsExcept(const QString &firstText, const QString &secondText)
{
    const QString a = firstText.trimmed().toUpper();
    const QString b = secondText.trimmed().toUpper();
    return FindPorts([&a, &b](const QString &u) { return ContainsText(u, a) || ContainsText(u, b); });
}

QStringList FindComPortsWithout(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    return FindPorts([&t](const QString &u) { return !ContainsText(u, t); });
}
