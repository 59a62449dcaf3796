/*
 * Formats geodata reader messages: joins a kind and a text with a colon, or puts an optional
 * sentence, translated when a translator is given, above the message details.
 */
#include "geodatamessage.h"

QString GeodataErrorText(const QString &kind, const QString &text)
{
    return kind + QStringLiteral(":  ") + text;
}

QString GeodataMessageText(const GeodataMessage &message,
                           const std::function<QString(const QString &)> &translate)
{
    QStringList lines;
    if (!message.Sentence.isEmpty())
        lines << (translate ? translate(message.Sentence) : message.Sentence);
    lines << message.Details;
    return lines.join(QLatin1Char('\n'));
}
