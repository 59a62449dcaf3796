/*
 * Runs the instrument's end of a pseudo-terminal or socket pair on one background thread. The
 * thread polls the served descriptor and an eventfd, hands what the program writes to the handlers
 * and the fixed rules, and writes queued bytes once they are due. The test's thread and the
 * handlers reach that thread only through the shared Impl. send and the rules push onto a
 * time-ordered queue under `mutex` and wake the poll, while waits sleep on `receivedChanged` until
 * handled bytes show up. The constructor opens the descriptors and starts the thread; pullCable or
 * the destructor stops it.
 */
#include "ptyinstrument.h"

#include "mainprogram/instruments/portcatalog.h"

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace testkit {

namespace {

using Clock = std::chrono::steady_clock;

// A chunk for the program, written no earlier than `due`; the queue keeps these sorted by it.
struct Outgoing {
    Clock::time_point due;
    QByteArray bytes;
};

// A rule added by answer(): every received line containing `request` enqueues `reply` after
// `delayMs`.
struct Rule {
    QByteArray request;
    QByteArray reply;
    int delayMs = 0;
};

// Maps a termios speed constant back to bits per second by a linear search; any speed not in the
// table, B0 included, gives 0, which baudRate() passes on as unknown.
int SpeedToBaud(speed_t s)
{
    static const struct {
        speed_t speed;
        int baud;
    } table[] = {{B300, 300},       {B600, 600},       {B1200, 1200},     {B2400, 2400},
                 {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
                 {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
                 {B921600, 921600}};
    for (const auto &e : table)
        if (e.speed == s)
            return e.baud;
    return 0;
}

} // namespace

struct PtyInstrument::Impl {
    PtyInstrument *self = nullptr;
    Transport transport = Transport::Pty;
    int serveFd = -1;      // master side or our socket end
    int keepFd = -1;       // slave kept open (pty) or the program's socket end
    // An eventfd that wake() writes to, so the poll in run() returns at once instead of waiting
    // out its time-out.
    int wakeFd = -1;
    QString slavePath;
    // The program opens the slave through a link of its own name. The
    // serial port's lock file is named after the path it opens, and a
    // pseudo-terminal's number comes back to the next test process as soon
    // as it is free, possibly before the last owner's lock file is gone.
    std::unique_ptr<QTemporaryDir> linkDir;
    // The catalogue variable as it was before the first registerComPort, and whether it was set at
    // all, so the destructor can restore it or unset it.
    QByteArray previousPorts;
    bool hadPorts = false;
    bool registered = false;

    // Guards the queue, buffers, handlers, rules and flags that both threads touch; mutable so the
    // const getters can lock it.
    mutable std::mutex mutex;
    // Held while a handler runs, so that whoever replaces or drops a handler
    // (a simulator going out of scope) waits until its last call is over.
    std::recursive_mutex handlerMutex;
    mutable std::condition_variable receivedChanged;
    std::deque<Outgoing> queue;
    // Everything read from the program, including bytes taken while silent.
    QByteArray receivedAll;
    // What the handlers have been through; waits look here, so that whatever
    // the instrument does with a byte is done when the wait returns.
    QByteArray handledAll;
    // The tail after the last LF, kept until a later chunk ends it.
    QByteArray lineBuffer;
    BytesHandler bytesHandler;
    LineHandler lineHandler;
    std::vector<Rule> rules;
    bool silent = false;
    // Both flags end the loop in run(); only `pull` makes the thread close the served end itself.
    bool stop = false;
    bool pull = false;
    std::thread thread;

    void wake() const
    {
        // An eventfd adds each written value to its counter and a single read resets it, so
        // several wakes before the poll collapse into one.
        const uint64_t one = 1;
        if (wakeFd >= 0)
            (void)!::write(wakeFd, &one, sizeof one);
    }

    void enqueue(const QByteArray &bytes, int delayMs)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            Outgoing o{Clock::now() + std::chrono::milliseconds(delayMs), bytes};
            auto it = queue.begin();
            // Walks past every entry due at or before the new one, so bytes with equal due times
            // go out in the order sent; send(a, 20) followed by send(b, 0) puts b first.
            while (it != queue.end() && it->due <= o.due)
                ++it;
            queue.insert(it, std::move(o));
        }
        // Wakes outside the lock so that run() recomputes its poll time-out for a head that may
        // now be due sooner.
        wake();
    }

    void handleInput(const QByteArray &chunk)
    {
        // Held for the whole call so that onBytes/onLine wait until this call ends; it is
        // recursive so a handler that replaces a handler on this thread does not deadlock.
        std::lock_guard<std::recursive_mutex> handlers(handlerMutex);
        // Copies taken under `mutex` let the handlers run without it held, so they can call send,
        // which locks it.
        BytesHandler onBytes;
        LineHandler onLine;
        std::vector<Rule> rulesNow;
        QList<QByteArray> lines;
        {
            std::lock_guard<std::mutex> lock(mutex);
            receivedAll += chunk;
            // Silent bytes count as received and handled, so waits still return, but no handler,
            // rule or line buffer sees them.
            if (silent) {
                handledAll += chunk;
                receivedChanged.notify_all();
                return;
            }
            onBytes = bytesHandler;
            onLine = lineHandler;
            rulesNow = rules;
            lineBuffer += chunk;
            int lf;
            // A chunk "AB\r\nC" yields the line "AB" and leaves "C" in the buffer.
            while ((lf = lineBuffer.indexOf('\n')) >= 0) {
                QByteArray line = lineBuffer.left(lf);
                lineBuffer.remove(0, lf + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                lines << line;
            }
        }
        // The bytes handler sees the chunk first; then each line goes to the line handler and
        // after that to every matching rule, so duplicate rules answer twice.
        if (onBytes)
            onBytes(*self, chunk);
        for (const QByteArray &line : lines) {
            if (onLine)
                onLine(*self, line);
            for (const Rule &r : rulesNow)
                if (line.contains(r.request))
                    enqueue(r.reply, r.delayMs);
        }
        // handledAll grows only after the handlers return, so waitForReceived returns once the
        // instrument has reacted.
        std::lock_guard<std::mutex> lock(mutex);
        handledAll += chunk;
        receivedChanged.notify_all();
    }

    // Writes what is due; false while the far side cannot take more.
    void flushDue(bool &wantWrite)
    {
        // Set only when a write would block or was partial, which makes run() poll for POLLOUT.
        wantWrite = false;
        for (;;) {
            QByteArray bytes;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Stops at the first entry that is not yet due, since every later one is due
                // later.
                if (queue.empty() || queue.front().due > Clock::now())
                    return;
                // Copies the head out and writes without the lock, so send from other threads is
                // not held up by a write.
                bytes = queue.front().bytes;
            }
            const ssize_t n = bytes.isEmpty() ? 0 : ::write(serveFd, bytes.constData(), size_t(bytes.size()));
            std::lock_guard<std::mutex> lock(mutex);
            // EAGAIN and EINTR keep the entry for another try; any other error drops just this
            // entry.
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    wantWrite = true;
                else
                    queue.pop_front();   // the far side is gone; drop it
                return;
            }
            // A partial write keeps the rest at the front: of 100 bytes with 60 written, the
            // remaining 40 go out first next time.
            if (n < bytes.size()) {
                queue.front().bytes.remove(0, int(n));
                wantWrite = true;
                return;
            }
            queue.pop_front();
        }
    }

    void run()
    {
        char buf[4096];
        bool wantWrite = false;
        for (;;) {
            // At most 50 ms, so stop and pull are seen even without a wake; shorter when the head
            // is due sooner, e.g. 12 ms left gives 12, an overdue head gives 0.
            int timeoutMs = 50;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop || pull)
                    break;
                if (!queue.empty()) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          queue.front().due - Clock::now()).count();
                    timeoutMs = int(std::clamp<qint64>(qint64(left), 0, 50));
                }
            }
            pollfd fds[2] = {{serveFd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {wakeFd, POLLIN, 0}};
            const int r = ::poll(fds, 2, timeoutMs);
            // EINTR only repeats the loop; any other poll error ends the thread without closing
            // anything, leaving the descriptors to the destructor.
            if (r < 0 && errno != EINTR)
                break;
            if (fds[1].revents & POLLIN) {
                uint64_t v;
                (void)!::read(wakeFd, &v, sizeof v);
            }
            // One read of at most 4096 bytes per pass; a read of zero or less is ignored.
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(serveFd, buf, sizeof buf);
                if (n > 0)
                    handleInput(QByteArray(buf, int(n)));
            } else if (fds[0].revents & (POLLHUP | POLLERR)) {
                // No program on the other side at the moment: do not spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Flushes on every pass, whatever woke the poll.
            flushDue(wantWrite);
        }
        std::lock_guard<std::mutex> lock(mutex);
        // On a pull, a pseudo-terminal loses both ends so the program sees a hang-up, while a
        // socket pair keeps the program's end (programFd) open until destruction.
        if (pull) {
            ::close(serveFd);
            serveFd = -1;
            if (transport == Transport::Pty && keepFd >= 0) {
                ::close(keepFd);
                keepFd = -1;
            }
        }
    }
};

PtyInstrument::PtyInstrument(Transport transport)
    : d(std::make_unique<Impl>())
{
    d->self = this;
    d->transport = transport;
    if (transport == Transport::Pty) {
        // Non-blocking, so reads and writes in run() never stall the loop.
        d->serveFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (d->serveFd >= 0 && ::grantpt(d->serveFd) == 0 && ::unlockpt(d->serveFd) == 0) {
            char name[128] = {};
            if (::ptsname_r(d->serveFd, name, sizeof name) == 0) {
                d->slavePath = QString::fromLocal8Bit(name);
                d->linkDir = std::make_unique<QTemporaryDir>();
                const QString link = d->linkDir->filePath(QStringLiteral("instrument"));
                // When the link cannot be made, slavePath stays the raw /dev/pts path.
                if (d->linkDir->isValid() && ::symlink(name, link.toLocal8Bit().constData()) == 0)
                    d->slavePath = link;
            }
            // Raw from the start (no echo, no line editing) and kept open, so
            // the master side never sees a hang-up between program opens.
            d->keepFd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (d->keepFd >= 0) {
                termios t{};
                ::tcgetattr(d->keepFd, &t);
                ::cfmakeraw(&t);
                ::tcsetattr(d->keepFd, TCSANOW, &t);
            }
        }
    } else {
        int sv[2] = {-1, -1};
        // Only the served end is made non-blocking; the program's end keeps the blocking mode a
        // socket pair starts with.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
            d->serveFd = sv[0];
            d->keepFd = sv[1];
            ::fcntl(d->serveFd, F_SETFL, ::fcntl(d->serveFd, F_GETFL) | O_NONBLOCK);
        }
    }
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Started last, so the thread sees every descriptor already in place.
    d->thread = std::thread([this] { d->run(); });
}

// Stops and joins the thread before restoring the environment and closing descriptors, so the
// thread never touches a closed descriptor.
PtyInstrument::~PtyInstrument()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stop = true;
    }
    d->wake();
    if (d->thread.joinable())
        d->thread.join();
    // The variable is touched only if registerComPort ran, and goes back to its value from before
    // the first registration.
    if (d->registered) {
        if (d->hadPorts)
            qputenv(ExtraComPortsVariable, d->previousPorts);
        else
            qunsetenv(ExtraComPortsVariable);
    }
    // Descriptors already closed by a pull are -1 and skipped.
    for (int fd : {d->serveFd, d->keepFd, d->wakeFd})
        if (fd >= 0)
            ::close(fd);
}

QString PtyInstrument::devicePath() const
{
    return d->slavePath;
}

int PtyInstrument::programFd() const
{
    return d->transport == Transport::SocketPair ? d->keepFd : -1;
}

// Appends "number|path|text" entries joined by ';': with "3|/dev/x|A" already set, registering 7
// gives "3|/dev/x|A;7|<path>|<text>". The value saved for restoring is taken only on the first
// call.
void PtyInstrument::registerComPort(int number, const QString &friendlyText)
{
    if (!d->registered) {
        d->hadPorts = qEnvironmentVariableIsSet(ExtraComPortsVariable);
        d->previousPorts = qgetenv(ExtraComPortsVariable);
        d->registered = true;
    }
    QByteArray entries = qgetenv(ExtraComPortsVariable);
    if (!entries.isEmpty())
        entries += ';';
    entries += QByteArray::number(number) + '|' + d->slavePath.toLocal8Bit() + '|' + friendlyText.toUtf8();
    qputenv(ExtraComPortsVariable, entries);
}

// Locks in the same order as handleInput (handler mutex, then `mutex`), so it waits for a running
// handler to finish.
void PtyInstrument::onBytes(BytesHandler handler)
{
    std::lock_guard<std::recursive_mutex> handlers(d->handlerMutex);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->bytesHandler = std::move(handler);
}

void PtyInstrument::onLine(LineHandler handler)
{
    std::lock_guard<std::recursive_mutex> handlers(d->handlerMutex);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->lineHandler = std::move(handler);
}

void PtyInstrument::setBytesHandler(Handler handler)
{
    // An empty handler is passed on as empty rather than wrapped, so the stored handler really is
    // dropped.
    if (!handler)
        return onBytes(nullptr);
    onBytes([handler = std::move(handler)](PtyInstrument &, const QByteArray &bytes) { handler(bytes); });
}

void PtyInstrument::setLineHandler(Handler handler)
{
    if (!handler)
        return onLine(nullptr);
    onLine([handler = std::move(handler)](PtyInstrument &, const QByteArray &line) { handler(line); });
}

void PtyInstrument::answer(const QByteArray &request, const QByteArray &reply, int delayMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->rules.push_back({request, reply, delayMs});
}

void PtyInstrument::send(const QByteArray &bytes, int delayMs)
{
    d->enqueue(bytes, delayMs);
}

QByteArray PtyInstrument::corrupted(QByteArray bytes, int index)
{
    // An index outside the bytes leaves them unchanged; inside, e.g. 0x41 becomes 0xBE.
    if (index >= 0 && index < bytes.size())
        bytes[index] = char(~uchar(bytes[index]));
    return bytes;
}

void PtyInstrument::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->silent = silent;
    // Going silent also drops queued bytes not yet written.
    if (silent)
        d->queue.clear();
}

void PtyInstrument::pullCable()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->pull = true;
    }
    d->wake();
    // Joins the serving thread, which is why a handler running on that thread must not call this.
    if (d->thread.joinable())
        d->thread.join();
}

bool PtyInstrument::lineSettings(termios &settings) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Under `mutex` because the serving thread may close serveFd on a pull.
    if (d->transport != Transport::Pty || d->serveFd < 0)
        return false;
    // The master side reports the settings of its slave.
    return ::tcgetattr(d->serveFd, &settings) == 0;
}

int PtyInstrument::baudRate() const
{
    termios t{};
    if (!lineSettings(t))
        return 0;
    // Reads the output speed only.
    return SpeedToBaud(::cfgetospeed(&t));
}

QByteArray PtyInstrument::received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->receivedAll;
}

bool PtyInstrument::waitForReceived(const QByteArray &part, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Looks at handledAll, not receivedAll; the predicate is checked before sleeping, so bytes
    // already handled return true at once.
    return d->receivedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [this, &part] { return d->handledAll.contains(part); });
}

} // namespace testkit
