/*
 * Gives the version texts the main window shows and probes the connector library.
 * ProgramFileVersion feeds ProgramVersionText, whose result VersionShortText shortens.
 * ConnectorLoadable and ConnectorVersionText each call LoadConnectorLibrary.
 */
#include "mainprogram/mainwindow/startupprobes.h"

#include "connector/racevtx.h"
#include "mainprogram/flight/mainformvalues.h"

#include <QLibrary>
#include <memory>

QString ProgramFileVersion()
{
    // The build's version macro and ".0" are joined at compile time as adjacent string literals.
    return QStringLiteral(VTX_VERSION_TEXT ".0");
}

QString ProgramVersionText(const QString &fileVersion)
{
    QString v = fileVersion;
    if (v.endsWith(QLatin1String(".0")))
        v.chop(2);
    if (v.isEmpty() || !v.back().isDigit())
        return QStringLiteral("(") + QLatin1String(NoVersionInfoText) + QStringLiteral(")");
    return v;
}

QString VersionShortText(const QString &version)
{
    const qsizetype first = version.indexOf(u'.');
    // With no first dot the second search is skipped; "3.4" has no second dot and comes back
    // whole.
    const qsizetype second = first < 0 ? -1 : version.indexOf(u'.', first + 1);
    return second < 0 ? version : version.left(second);
}

bool ConnectorLoadable()
{
    return LoadConnectorLibrary() != nullptr;
}

QString ConnectorVersionText()
{
    const auto lib = LoadConnectorLibrary();
    if (!lib)
        return QLatin1String(NoVersionInfoText);
    using VersionFunction = decltype(&RaceVtxVersion);
    // resolve yields null when the library exports no such function.
    const auto fn = reinterpret_cast<VersionFunction>(lib->resolve(ConnectorVersionFunction));
    // A missing function or a null return both give an empty text, which falls back to
    // NoVersionInfoText below.
    const QString text = fn && fn() ? QString::fromUtf8(fn()).trimmed() : QString();
    return text.isEmpty() ? QLatin1String(NoVersionInfoText) : text;
}

