#include "mainprogram/geodata/geodatamessage.h"

#include "platform/codepage.h"

GeodataMessage GeodataCannotOpenMessage(const QString &sentence, const QString &path, const QString &reason)
{
    GeodataMessage m;
    m.Sentence = sentence;
    m.FileName = path;
    m.ErrorText = GeodataErrorText(QStringLiteral("EFOpenError"), rtl::CannotOpenText(path, reason));
    return m;
}

GeodataMessage GeodataNoDataMessage(const QString &fileName)
{
    GeodataMessage m;
    m.Sentence = QStringLiteral("keine Daten");
    m.Suffix = QStringLiteral(": ") + fileName;
    m.FileName = fileName;
    return m;
}

QString GeodataErrorText(const QString &kind, const QString &text)
{
    return kind + QStringLiteral(":  ") + text;
}

QString GeodataMessageText(const GeodataMessage &message,
                           const std::function<QString(const QString &)> &translate)
{
    const auto t = [&](const QString &german) { return translate ? translate(german) : german; };
    QStringList lines;
    QString first;
    if (!message.Prefix.isEmpty())
        first = t(message.Prefix) + QStringLiteral(": ");
    if (!message.Sentence.isEmpty())
        first += t(message.Sentence);
    first += message.Suffix;
    if (!first.isEmpty())
        lines << first;
    lines << message.Details;
    if (!message.LabelledFileName.isEmpty())
        lines << t(QStringLiteral("Dateiname")) + QStringLiteral(": ") + message.LabelledFileName;
    return lines.join(QLatin1Char('\n'));
}
