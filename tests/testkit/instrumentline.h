#pragma once
// The instrument's side of a line, whatever carries it.
//
// A simulated instrument is written once against this and then serves a
// window or a driver over either transport: the far end of an in-memory
// port (memorycomport.h, memoryport.h; virtual time, the normal case) or a
// pseudo-terminal (ptyinstrument.h; real time, for the one end-to-end test
// of the serial path). Handlers run where the bytes arrive: inside the
// program's write on a memory port, on the instrument's own thread on a
// pseudo-terminal.
//
//   class MtkSim {
//   public:
//       MtkSim(testkit::InstrumentLine &line) : m_line(line)
//       {
//           line.setLineHandler([this](const QByteArray &l) { if (l.startsWith("$PMTK605*")) m_line.send(...); });
//       }
//       ~MtkSim() { m_line.setLineHandler(nullptr); }
//   };

#include "mainprogram/instruments/memoryport.h"

#include <QByteArray>
#include <functional>

namespace testkit {

class InstrumentLine {
public:
    using Handler = std::function<void(const QByteArray &)>;
    virtual ~InstrumentLine() = default;

    // Bytes to the program after `delayMs` (in order of their time).
    virtual void send(const QByteArray &bytes, int delayMs = 0) = 0;
    // The same for bytes that answer the program: `what` names the answer by
    // what it answers (the command, the block asked for), so that the same
    // answer given again has the same name. A faulty line (faultyline.h)
    // tells which answers reached the program whole.
    virtual void sendAnswer(const QByteArray &what, const QByteArray &bytes, int delayMs = 0)
    {
        Q_UNUSED(what);
        send(bytes, delayMs);
    }
    // A text answer and its line end: the CR LF frames the answer and is no
    // part of it (a changed CR loses nothing of what it says).
    void sendAnswerLine(const QByteArray &what, const QByteArray &text, int delayMs = 0)
    {
        sendAnswer(what, text, delayMs);
        send("\r\n", delayMs);
    }
    // Every chunk the program sends; nullptr drops the handler (and waits
    // until a call that runs has ended).
    virtual void setBytesHandler(Handler handler) = 0;
    // Every line the program sends (ended by LF; a CR before it removed).
    virtual void setLineHandler(Handler handler) = 0;
    // The cable is pulled: the program sees the line go away.
    virtual void pullCable() = 0;
    // The baud rate the program set (0 when unknown).
    virtual int baudRate() const = 0;
};

// The lines among the bytes the program sends, as they come: ended by LF,
// a CR before it removed.
class LineSplitter {
public:
    // Hands every line the bytes end to `lines`, looked up anew for each
    // (a handler may drop itself).
    void take(const QByteArray &bytes, const InstrumentLine::Handler &lines)
    {
        m_partial += bytes;
        for (qsizetype at; (at = m_partial.indexOf('\n')) >= 0;) {
            QByteArray line = m_partial.left(at);
            m_partial.remove(0, at + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (!lines)
                return;
            lines(line);
        }
    }
    void clear() { m_partial.clear(); }

private:
    QByteArray m_partial;
};

// The far end of an in-memory port as an instrument's line.
class MemoryInstrumentLine : public InstrumentLine {
public:
    explicit MemoryInstrumentLine(MemoryPort &end)
        : m_end(end)
    {
        m_end.onReceived = [this](const QByteArray &bytes) {
            if (m_bytes)
                m_bytes(bytes);
            if (m_lines)
                m_splitter.take(bytes, m_lines);
        };
    }
    ~MemoryInstrumentLine() override { m_end.onReceived = nullptr; }
    MemoryInstrumentLine(const MemoryInstrumentLine &) = delete;
    MemoryInstrumentLine &operator=(const MemoryInstrumentLine &) = delete;

    void send(const QByteArray &bytes, int delayMs = 0) override { m_end.send(bytes, delayMs); }
    void setBytesHandler(Handler handler) override { m_bytes = std::move(handler); }
    void setLineHandler(Handler handler) override
    {
        m_lines = std::move(handler);
        m_splitter.clear();
    }
    void pullCable() override { m_end.pullCable(); }
    int baudRate() const override { return m_end.baudRate(); }

    MemoryPort &end() const { return m_end; }

private:
    MemoryPort &m_end;
    Handler m_bytes;
    Handler m_lines;
    LineSplitter m_splitter;
};

} // namespace testkit
