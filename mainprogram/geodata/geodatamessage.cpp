/*
 * Builds the text of a geodata message box from a GeodataMessage: translated prefix and sentence
 * with the untranslated suffix, then the details, then an optional labelled file name, joined by
 * newlines.
 */
#include "mainprogram/geodata/geodatamessage.h"

QString GeodataErrorText(const QString &kind, const QString &text)
{
    return kind + QStringLiteral(":  ") + text;
}

QString GeodataMessageText(const GeodataMessage &message,
                           const std::function<QString(const QString &)> &translate)
{
    // Without a translator the German texts are shown as they stand.
    const auto t = [&](const QString &german) { return translate ? translate(german) : german; };
    QStringList lines;
    QString first;
    if (!message.Prefix.isEmpty())
        first = t(message.Prefix) + QStringLiteral(": ");
    if (!message.Sentence.isEmpty())
        first += t(message.Sentence);
    first += message.Suffix;
    // A message with no prefix, sentence or suffix starts directly with its detail lines, with no
    // blank first line.
    if (!first.isEmpty())
        lines << first;
    lines << message.Details;
    if (!message.LabelledFileName.isEmpty())
        lines << t(QStringLiteral("Dateiname")) + QStringLiteral(": ") + message.LabelledFileName;
    return lines.join(QLatin1Char('\n'));
}
