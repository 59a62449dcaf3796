// The drivers' list (driveroperations.h) against the drivers as they are:
// the test reads the headers and sources under mainprogram/instruments and
// fails for an operation left off the list, and for a listed one that is
// no public member of a driver any more.
//
// What counts, kept simple:
// - The drivers are the classes of the makers' folders (the folders below
//   mainprogram/instruments; the port layer in the folder itself is
//   transport) that have a public member taking an OperationContext or hold
//   a port or a conversation (a member of type DevicePort or
//   DeviceConversation, in any form but a reference: a class that only
//   borrows one is a helper of the driver that lends it). Left out: abstract classes (the
//   classes that implement them declare the members again), ports (classes
//   derived from DevicePort), and the parts another driver owns (a member
//   by value or std::unique_ptr: the owner's operations reach them, and are
//   swept) unless the part is a maker's driver, named ...Driver, which the
//   windows also use on its own.
// - Their operations are the public, non-static members that take an
//   OperationContext, and those without one whose definition (in the class
//   or in the folder's sources) talks to the instrument: it calls a
//   write..., send..., read... or waitFor... function, or an operation found
//   so. Accessors and setters do none of these.
// - A free function of a makers' folder that takes an OperationContext is
//   an operation under its own name (FindFlytecPort), unless it takes a
//   driver as well: then it is a step of that driver's operations.

#include "mainprogram/instruments/driveroperations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

struct SourceFile {
    QString Folder;   // below mainprogram/instruments; empty for the folder itself
    QString Name;
    QString Text;
};

// The text without comments, and with string and character literals
// emptied (a brace or a quote in them counts for nothing).
QString Code(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    for (qsizetype i = 0; i < text.size();) {
        if (view.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? text.size() : end;
        } else if (view.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
        } else if (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\'')) {
            const QChar quote = text[i];
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != quote)
                j += text[j] == QLatin1Char('\\') ? 2 : 1;
            out += quote;
            out += quote;
            i = j + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The index of the bracket that closes the one at `open`, or -1.
qsizetype Closing(const QString &code, qsizetype open)
{
    const QChar o = code[open];
    const QChar c = o == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(')');
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == o)
            ++depth;
        else if (code[i] == c && --depth == 0)
            return i;
    }
    return -1;
}

// The word (a name, or a destructor's) that ends right before `at`,
// blanks between allowed.
QString NameBefore(const QString &code, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && code[end - 1].isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && (code[start - 1].isLetterOrNumber() || code[start - 1] == QLatin1Char('_')))
        --start;
    if (start > 0 && code[start - 1] == QLatin1Char('~'))
        --start;
    return code.mid(start, end - start);
}

// A function's name and parameter list in a declaration, when it is one:
// the name before the first parenthesis outside template brackets.
bool Function(const QString &declaration, QString &name, QString &parameters)
{
    int angle = 0;
    for (qsizetype i = 0; i < declaration.size(); ++i) {
        const QChar c = declaration[i];
        if (c == QLatin1Char('<'))
            ++angle;
        else if (c == QLatin1Char('>'))
            --angle;
        else if (c == QLatin1Char('(') && angle == 0) {
            name = NameBefore(declaration, i);
            if (name.isEmpty())
                return false;
            parameters = declaration.mid(i);
            return true;
        }
    }
    return false;
}

struct Member {
    QString Declaration;
    QString InlineBody;
    bool Public = false;
    // A member function's name and parameter list; empty for data.
    QString Name;
    QString Parameters;
};

struct Class {
    QString Folder;
    QString Bases;
    QList<Member> Members;
};

// The declarations of a class body at its own level, with their access.
QList<Member> Members(const QString &body, bool publicFirst)
{
    static const QRegularExpression access(QStringLiteral("^(public|private|protected|signals|Q_SIGNALS)(\\s+slots)?\\s*:(?!:)"));
    QList<Member> members;
    bool isPublic = publicFirst;
    QString current;
    int parens = 0;
    for (qsizetype i = 0; i < body.size();) {
        const QChar c = body[i];
        const bool wordStart = i == 0 || !(body[i - 1].isLetterOrNumber() || body[i - 1] == QLatin1Char('_'));
        if (parens == 0 && wordStart && c.isLetter()) {
            const QRegularExpressionMatch m = access.match(QStringView(body).mid(i));
            if (m.hasMatch()) {
                isPublic = m.captured(1) == QLatin1String("public");
                current.clear();
                i += m.capturedLength();
                continue;
            }
        }
        if (c == QLatin1Char('('))
            ++parens;
        else if (c == QLatin1Char(')'))
            --parens;
        if ((c == QLatin1Char('{') || c == QLatin1Char(';')) && parens == 0) {
            const qsizetype end = c == QLatin1Char(';') ? i : Closing(body, i);
            Member m{current.trimmed(), c == QLatin1Char(';') ? QString() : body.mid(i, end - i + 1), isPublic, {}, {}};
            Function(m.Declaration, m.Name, m.Parameters);
            members << m;
            current.clear();
            i = end < 0 ? body.size() : end + 1;
            continue;
        }
        current += c;
        ++i;
    }
    return members;
}

struct Scan {
    QMap<QString, Class> Classes;
    // (class or free function, member): the operations found.
    QSet<QString> Operations;
    QSet<QString> FreeFunctions;
    // Every public member of the drivers, operation or not.
    QSet<QString> PublicMembers;
};

QString Key(const QString &owner, const QString &member)
{
    return owner + QLatin1Char('.') + member;
}

Scan ScanSources(const QList<SourceFile> &files)
{
    Scan scan;
    QMap<QString, QString> sources;   // folder -> its .cpp code
    QMap<QString, QString> topLevel;  // header -> its code outside classes
    static const QRegularExpression classHead(
        QStringLiteral("\\b(class|struct)\\s+(\\w+)\\s*(final\\s*)?(:[^;{]*)?\\{"));
    for (const SourceFile &f : files) {
        if (f.Folder.isEmpty())
            continue;
        const QString code = Code(f.Text);
        if (f.Name.endsWith(QLatin1String(".cpp"))) {
            sources[f.Folder] += code;
            continue;
        }
        QString outside = code;
        QList<std::pair<qsizetype, qsizetype>> spans;
        for (auto it = classHead.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (code.left(m.capturedStart()).trimmed().endsWith(QLatin1String("enum")))
                continue;
            const qsizetype open = m.capturedEnd() - 1;
            const qsizetype close = Closing(code, open);
            if (close < 0)
                continue;
            Class c;
            c.Folder = f.Folder;
            c.Bases = m.captured(4);
            c.Members = Members(code.mid(open + 1, close - open - 1), m.captured(1) == QLatin1String("struct"));
            scan.Classes.insert(m.captured(2), c);
            spans.append({m.capturedStart(), close});
        }
        for (auto s = spans.rbegin(); s != spans.rend(); ++s)
            if (s->first < outside.size())
                outside.remove(s->first, s->second - s->first + 1);
        topLevel.insert(f.Folder + QLatin1Char('/') + f.Name, outside);
    }

    const QRegularExpression ownsPort(QStringLiteral("\\b(DevicePort|DeviceConversation)\\b"));
    const QRegularExpression pureVirtual(QStringLiteral("\\bvirtual\\b.*\\)\\s*(const\\s*)?=\\s*0$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression heldType(
        QStringLiteral("^(?:std::unique_ptr<\\s*(\\w+)\\s*>|(\\w+))\\s+\\w+\\s*(=.*)?$"));
    QSet<QString> candidates;
    QMap<QString, QSet<QString>> holds;
    for (auto it = scan.Classes.cbegin(); it != scan.Classes.cend(); ++it) {
        const Class &c = it.value();
        if (c.Bases.contains(QLatin1String("DevicePort")))
            continue;
        bool abstract = false, owns = false, takesContext = false;
        for (const Member &m : c.Members) {
            if (!m.Name.isEmpty()) {
                abstract = abstract || pureVirtual.match(m.Declaration).hasMatch();
                takesContext = takesContext || (m.Public && m.Parameters.contains(QLatin1String("OperationContext")));
                continue;
            }
            // A port or conversation only borrowed (by reference) makes a
            // helper of the driver that lends it, not a driver.
            owns = owns || (ownsPort.match(m.Declaration).hasMatch() && !m.Declaration.contains(QLatin1Char('&')));
            const QRegularExpressionMatch held = heldType.match(m.Declaration);
            if (held.hasMatch())
                holds[it.key()] << (held.captured(1).isEmpty() ? held.captured(2) : held.captured(1));
        }
        if (!abstract && (owns || takesContext))
            candidates << it.key();
    }
    QSet<QString> drivers = candidates;
    for (const QString &owner : candidates)
        for (const QString &part : holds.value(owner))
            if (candidates.contains(part) && !part.endsWith(QLatin1String("Driver")))
                drivers.remove(part);

    // The definitions of the members without a context, once.
    QMap<QString, QString> bodies;
    for (const QString &name : drivers) {
        const Class &c = scan.Classes[name];
        for (const Member &m : c.Members) {
            if (!m.Public || m.Name.isEmpty() || m.Name == name || m.Name.startsWith(QLatin1Char('~'))
                || m.Declaration.contains(QLatin1String("operator"))
                || m.Declaration.contains(QRegularExpression(QStringLiteral("\\bstatic\\b"))))
                continue;
            scan.PublicMembers << Key(name, m.Name);
            if (m.Parameters.contains(QLatin1String("OperationContext"))) {
                scan.Operations << Key(name, m.Name);
                continue;
            }
            QString body = m.InlineBody;
            const QString &source = sources[c.Folder];
            const QRegularExpression head(QStringLiteral("\\b%1::%2\\s*\\(").arg(name, m.Name));
            for (auto d = head.globalMatch(source); d.hasNext();) {
                const qsizetype open = d.next().capturedEnd() - 1;
                const qsizetype close = Closing(source, open);
                static const QRegularExpression tail(QStringLiteral("^\\s*(const\\s*)?(noexcept\\s*)?(override\\s*)?\\{"));
                const QRegularExpressionMatch t = tail.match(QStringView(source).mid(close + 1));
                if (close >= 0 && t.hasMatch()) {
                    const qsizetype bodyOpen = close + t.capturedLength();
                    body += source.mid(bodyOpen, Closing(source, bodyOpen) - bodyOpen + 1);
                }
            }
            bodies.insert(Key(name, m.Name), body);
        }
    }
    // Sending or reading bytes, or calling an operation that does.
    QStringList callees{QStringLiteral("(?:write|send|read|waitFor)\\w*")};
    for (bool grew = true; grew;) {
        grew = false;
        const QRegularExpression calls(QStringLiteral("\\b(?:%1)\\s*\\(").arg(callees.join(QLatin1Char('|'))));
        for (auto it = bodies.begin(); it != bodies.end(); ++it) {
            if (scan.Operations.contains(it.key()) || !calls.match(it.value()).hasMatch())
                continue;
            scan.Operations << it.key();
            callees << it.key().section(QLatin1Char('.'), 1);
            grew = true;
        }
    }

    // Free functions with a context.
    for (const QString &code : topLevel) {
        for (qsizetype open = code.indexOf(QLatin1Char('(')); open >= 0; open = code.indexOf(QLatin1Char('('), open + 1)) {
            const qsizetype close = Closing(code, open);
            if (close < 0)
                break;
            const QString parameters = code.mid(open, close - open + 1);
            const QString name = NameBefore(code, open);
            if (!parameters.contains(QLatin1String("OperationContext")) || name.isEmpty())
                continue;
            const bool step = std::any_of(drivers.begin(), drivers.end(), [&](const QString &d) {
                return parameters.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(d)));
            });
            if (!step)
                scan.FreeFunctions << name;
            open = close;
        }
    }
    return scan;
}

QList<SourceFile> InstrumentSources()
{
    QList<SourceFile> files;
    const QDir root(QStringLiteral(VTX_SOURCE_ROOT "/mainprogram/instruments"));
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = root.relativeFilePath(path);
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        files << SourceFile{slash < 0 ? QString() : relative.left(slash), relative.mid(slash + 1),
                            QString::fromUtf8(file.readAll())};
    }
    return files;
}

// The instruments' sources, read and scanned once.
const Scan &Drivers()
{
    static const Scan scan = ScanSources(InstrumentSources());
    return scan;
}

QSet<QString> Listed()
{
    QSet<QString> listed;
    for (const DriverOperation &op : DriverOperations())
        listed << Key(QString::fromLatin1(op.Driver), QString::fromLatin1(op.Operation));
    return listed;
}

QString Sorted(const QSet<QString> &names)
{
    QStringList list = names.values();
    list.sort();
    return list.join(QStringLiteral(", "));
}

} // namespace

// The rule on a small maker's folder: what is an operation and what is not.
TEST(DriverOperations, TheRuleTellsOperationsFromAccessorsAndParts)
{
    const QString header = QStringLiteral(R"(
class DevicePort;
enum class Kind { A, B };
// A part of the driver: it sends, but only through the driver.
class ThingLink {
public:
    explicit ThingLink(DevicePort &port);
    bool send(const QByteArray &bytes);
private:
    DevicePort &m_port;
};
class ThingDriver {
public:
    explicit ThingDriver(DevicePort &port);
    ThingDriver &operator=(const ThingDriver &) = delete;
    static constexpr int Baud = 9600;
    DeviceResult<Thing> read(OperationContext &ctx, const std::function<void(int)> &seen = {});
    bool wakeUp();
    bool hello() { return wakeUp(); }
    QByteArray reply(int ms);
    void setSpeed(int baud);
    const ThingLink &link() const { return m_link; }
    QString name() const { return "{"; }
private:
    DeviceStatus talk(OperationContext &ctx);
    ThingLink m_link;
    int m_speed = 0;
};
// A helper that an operation lends its conversation to: no driver.
class ThingPacer {
public:
    explicit ThingPacer(DeviceConversation &conversation);
    bool settle();
private:
    DeviceConversation &m_c;
};
class ThingUpload : public Upload {
public:
    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
};
class Upload {
public:
    virtual DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) = 0;
};
DeviceResult<int> FindThing(OperationContext &ctx, const QString &name, const Opener &open = {});
DeviceStatus SendThingLines(ThingDriver &driver, OperationContext &ctx);
)");
    const QString source = QStringLiteral(R"(
bool ThingDriver::wakeUp() { return m_link.send("\r\n"); }
void ThingDriver::setSpeed(int baud) { m_port.setBaudRate(baud); }
QByteArray ThingDriver::reply(int ms) { return m_link.readLine(ms); }
bool ThingPacer::settle() { return m_c.waitForBytes(1); }
)");
    const Scan scan = ScanSources({{QStringLiteral("thing"), QStringLiteral("thing.h"), header},
                                   {QStringLiteral("thing"), QStringLiteral("thing.cpp"), source},
                                   {QString(), QStringLiteral("port.h"), QStringLiteral("class Port { public: bool "
                                                                                       "open(OperationContext &); };")}});
    EXPECT_EQ(Sorted(scan.Operations),
              QStringLiteral("ThingDriver.hello, ThingDriver.read, ThingDriver.reply, ThingDriver.wakeUp, ThingUpload.send"));
    EXPECT_EQ(Sorted(scan.FreeFunctions), QStringLiteral("FindThing"));
}

TEST(DriverOperations, EveryOperationOfTheDriversIsListed)
{
    const Scan &scan = Drivers();
    ASSERT_FALSE(scan.Operations.isEmpty()) << "no drivers found under " VTX_SOURCE_ROOT "/mainprogram/instruments";
    QSet<QString> missing = scan.Operations - Listed();
    EXPECT_TRUE(missing.isEmpty()) << "operations not in driveroperations.cpp: " << Sorted(missing).toStdString();
}

TEST(DriverOperations, EveryListedOperationExists)
{
    const Scan &scan = Drivers();
    QSet<QString> gone;
    for (const QString &listed : Listed())
        if (!scan.PublicMembers.contains(listed) && !scan.FreeFunctions.contains(listed.section(QLatin1Char('.'), 0, 0)))
            gone << listed;
    EXPECT_TRUE(gone.isEmpty()) << "listed operations that no driver has: " << Sorted(gone).toStdString();
}
