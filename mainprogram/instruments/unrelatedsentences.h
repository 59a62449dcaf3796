#pragma once
// The NMEA sentences a GPS receiver sends by itself, told apart from an
// instrument's answer.
//
// A logger whose receiver talks NMEA ("$GPGGA,...*hh" CR LF) may put its
// sentences between the bytes of a binary answer (a block of memory, a log
// sector): they are no part of it, and they answer nothing, so a wait for
// the answer is not lengthened by them. The filter takes the bytes as they
// come and gives back the answer's: a whole sentence of any talker ("$", an
// address of five capital letters or digits such as "GPGGA", "BDGSV" or a
// proprietary "PQZXS", fields of printable text, "*", two hex digits,
// CR LF; whether its checksum is right does not matter) is left out, a tail
// that may still become one is held back until it is decided, and given up
// as answer bytes once nothing more comes.
//
//   UnrelatedSentences filter;
//   const QByteArray answer = filter.take(port.read());
//   if (!answer.isEmpty()) lastAnswerAt = clock.nowMs();
//   ...
//   block += filter.release();   // quiet: what was held back is the answer's

#include <QByteArray>

class UnrelatedSentences {
public:
    // The answer's bytes among `bytes` (after what was held back before).
    QByteArray take(const QByteArray &bytes);
    // What is held back, as answer bytes; nothing is held afterwards.
    QByteArray release();
    // Bytes held back: the start of what may be a sentence.
    qsizetype held() const { return m_held.size(); }
    // Sentences left out so far.
    int sentences() const { return m_sentences; }

private:
    QByteArray m_held;
    int m_sentences = 0;
};

// How a sentence stands at `at` of `bytes`: none there, a beginning that the
// bytes so far do not decide, or a whole one of `length` bytes.
enum class UnrelatedSentence { None, Partial, Whole };
UnrelatedSentence UnrelatedSentenceAt(const QByteArray &bytes, qsizetype at, qsizetype &length);

// ---- Line by line
//
// A text protocol's answer comes in lines. A line that begins with "$" is a
// sentence of some talker (a GPS receiver, the instrument's own NMEA
// output) and no answer, unless it begins with the protocol's own head
// `ownHead` (empty: the protocol has no "$" lines of its own).
bool UnrelatedLine(const QByteArray &line, const QByteArray &ownHead = {});
// A line whose end has not come yet that is, as far as it goes, such a
// sentence; one that may still become the protocol's own is not.
bool UnrelatedLineBegun(const QByteArray &rest, const QByteArray &ownHead = {});
// A line whose end has not come yet that may, as far as it goes, still
// begin with `head` (or does).
bool LineBegunAs(const QByteArray &rest, const QByteArray &head);

// The lines that begin with "$" taken out of a text stream as it comes, for
// a protocol without "$" lines of its own: each is decided at its first
// byte, so nothing is held back.
class UnrelatedLines {
public:
    // The bytes among `bytes` that are in no such line.
    QByteArray take(const QByteArray &bytes);
    // The next byte begins a line.
    void restart();

private:
    bool m_atLineStart = true;
    bool m_inSentence = false;
};
