// The online-contest submission text: escaping, the rows and their
// conditions, the ".olc" file and the direct text.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/httpwait.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/olcsubmission.h"
#include "mainprogram/flight/xcdirect.h"
#include "mainprogram/flight/xcresult.h"

#include "platform/datetime.h"
#include "platform/inouterror.h"
#include "stubhttpservice.h"
#include "testkit.h"

#include <QNetworkReply>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// 47°05.123' N, 8°30.045' E.
const double Lat = (47 + 5.123 / 60) * DegToRad;
const double Lon = (8 + 30.045 / 60) * DegToRad;

// Six fixes at one position, a minute apart at 10:0i:05, with fixes 3 to 6 in use. The free
// flight's five points are fixes 1 to 5.
struct OlcFixture {
    std::unique_ptr<LoadedFlight> flight = std::make_unique<LoadedFlight>();
    XcResult result;
    OlcPilotData pilot;

    OlcFixture()
    {
        LoadedFlight &f = *flight;
        f.TrackPointCount = 6;
        for (int i = 1; i <= 6; ++i) {
            f.TrackLat[i] = Lat;
            f.TrackLon[i] = Lon;
            f.TrackTime[i] = rtl::EncodeDate(2023, 7, 1) + rtl::EncodeTime(10, i, 5, 0);
            f.TrackUsed[i] = i >= 3;
        }
        f.AutoStartPoint = 1;
        result.FreeStartIdx = 1;
        result.FreeTp1Idx = 2;
        result.FreeTp2Idx = 3;
        result.FreeTp3Idx = 4;
        result.FreeGoalIdx = 5;
        result.BestIsFree = true;
        // Index 0 of each list is a placeholder, so a match in the list yields its index as the
        // submitted ID.
        pilot.GliderBrandList = {QStringLiteral("???"), QStringLiteral("Advance"), QStringLiteral("Gin")};
        pilot.HgCategoryList = {QStringLiteral("???"), QStringLiteral("HG_Kingpost"), QStringLiteral("HG_Topless")};
    }
    QByteArray text(bool direct = false) { return CalcOLCdata(pilot, *flight, result, direct).Text; }
};

// Builds the expected eight fields for each of five points with one prefix: the fixture position
// split into hemisphere, degrees, minutes and thousandths.
QByteArray group(const char *prefix)
{
    QByteArray out;
    for (int k = 0; k < 5; ++k) {
        const QByteArray p = prefix + QByteArray::number(k);
        out += "&" + p + "bh=N&" + p + "bg=47&" + p + "bm=05&" + p + "bmd=123&" + p + "lh=E&" + p + "lg=8&" + p + "lm=30&"
               + p + "lmd=045";
    }
    return out;
}

} // namespace

TEST(OlcSubmission, UrlEscapeKeepsTheFormValid)
{
    // Latin-1 characters become %XX of their code, and underscore and &=+% are escaped. Letters,
    // digits, '.', '-', ':', backslash and slash pass unchanged, and an empty text gives empty
    // bytes.
    const struct {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("Jörg Müller_x"), "J%F6rg%20M%FCller%5Fx"},
        {QStringLiteral("A&B=C+D%"), "A%26B%3DC%2BD%25"},
        {QString(), ""},
        {QStringLiteral("a.b-c:\\/"), "a.b-c:\\/"},
        {QString(QChar(0xBF)) + QChar(0xC0) + QChar(0xFE) + QChar(0xFF), "%BF%C0%FE%FF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlEscape(c.in), c.out) << c.in.toStdString();
}

TEST(OlcSubmission, OptionalRows)
{
    OlcFixture fx;
    const struct {
        int startType;
        const char *field;
    } starts[] = {{1, "&startType=1&"}, {2, "&startType=2&"}, {3, "&startType=4&"}, {0, nullptr}, {4, nullptr}};
    for (const auto &c : starts) {
        fx.pilot.StartType = c.startType;
        const QByteArray t = fx.text();
        EXPECT_EQ(t.contains("&startType="), c.field != nullptr) << c.startType;
        if (c.field) {
            EXPECT_TRUE(t.contains(c.field)) << t.constData();
        }
    }
    fx.pilot.StartType = 0;

    fx.pilot.DhvPgType = true;
    fx.pilot.Certification = 10;
    EXPECT_TRUE(fx.text().contains("&gliderCertCategory=1024&"));
    fx.pilot.Certification = 3;
    EXPECT_TRUE(fx.text().contains("&gliderCertCategory=4&"));
    // With the DhvPgType flag set and no certification, the direct text is not built and the
    // missing certification is reported instead.
    fx.pilot.Certification = 0;
    const OlcFields stopped = CalcOLCdata(fx.pilot, *fx.flight, fx.result, true);
    EXPECT_TRUE(stopped.CertificationMissing);
    EXPECT_TRUE(stopped.Text.isEmpty());
    fx.pilot.DhvPgType = false;

    // Quotes and ampersands are dropped from the comment; other characters are sent as escaped
    // UTF-8.
    fx.pilot.Comment = QStringLiteral("a&b\"c");
    EXPECT_TRUE(fx.text().contains("&comments=abc&"));
    fx.pilot.Comment = QStringLiteral("a=b+ü d");
    EXPECT_TRUE(fx.text().contains("&comments=a%3Db%2B%C3%BC%20d&"));   // UTF-8, escaped
    fx.pilot.Comment = QStringLiteral("abc");
    EXPECT_FALSE(fx.text().contains("&comments="));

    // The file name is lowercased, a .igc in any case is dropped and the last eight characters are
    // kept, then escaped. For example, flight.gpx keeps ight.gpx and my_fl is sent as /p/my%5Ffl.
    const struct {
        const char *file;
        const char *field;
    } names[] = {{"C:\\Flights\\9A1XVT01.IGC", "&igcfn=9a1xvt01&"},
                 {"C:\\F\\ab.igc", "&igcfn=c:\\f\\ab&"},
                 {"C:\\Flights\\flight.gpx", "&igcfn=ight.gpx&"},
                 {"/home/p/my_fl.igc", "&igcfn=/p/my%5Ffl&"}};
    for (const auto &c : names) {
        fx.flight->IgcFileName = QString::fromLatin1(c.file);
        EXPECT_TRUE(fx.text().contains(c.field)) << c.file << " " << fx.text().constData();
    }

    // The brand is matched in the list without regard to case, so gin gives ID 2.
    fx.pilot.GliderBrand = QStringLiteral("gin");
    EXPECT_TRUE(fx.text().contains("&gliderBrandID=2&"));
    fx.pilot.GliderCategory = 1;
    fx.pilot.ClassIndex = 5;
    EXPECT_TRUE(fx.text().contains("&gliderCat=1&klasse=5&Category=3&"));
    fx.pilot.GliderCategory = 2;
    // The hang-glider category is taken from HgCategoryList: HG_Topless is entry 2.
    fx.pilot.HgWithTower = QStringLiteral("HG_Topless");
    EXPECT_TRUE(fx.text().contains("&gliderCat=2&klasse=5&Category=2&"));
}

TEST(OlcSubmission, FlightDayAndBestFigure)
{
    OlcFixture fx;
    const struct {
        double day;
        const char *field;
    } days[] = {{3, "&ft=109208&"}, {40000, "&ft=149205&"}};
    for (const auto &c : days) {
        // Adding 0.5 puts fix 1 at noon of the given day number; the ft field follows that date.
        fx.flight->TrackTime[1] = c.day + 0.5;
        EXPECT_TRUE(fx.text().contains(c.field)) << fx.text().constData();
    }

    fx.result.BestIsFree = false;
    fx.result.BestIsFai = true;
    fx.result.FaiStartIdx = 2;
    fx.result.FaiGoalIdx = 6;
    // With the FAI flight best, its points are used: s0 is fix 2's time 10:02:05 and s4 fix 6's
    // 10:06:05, and no free-flight group is sent.
    const QByteArray t = fx.text();
    EXPECT_TRUE(t.contains("&fai0bh=N&fai0bg=47"));
    EXPECT_FALSE(t.contains("&w0bh="));
    EXPECT_TRUE(t.contains("&s0=10%3A02%3A05&"));
    EXPECT_TRUE(t.contains("&s4=10%3A06%3A05"));
    for (const char *prefix : {"&xo0bh=", "&xt0bh=", "&xf0bh=", "&xf4lmd="})
        EXPECT_TRUE(t.contains(prefix)) << prefix;

    // The automatic start moves on to the first fix in use.
    fx.flight->AutoStartPoint = 2;
    EXPECT_TRUE(fx.text().contains("&s0=10%3A03%3A05&"));
    EXPECT_EQ(fx.flight->AutoStartPoint, 3);
}

TEST(OlcSubmission, GoldenFieldText)
{
    OlcFixture fx;
    fx.pilot.FirstName = QStringLiteral("Jörg");
    fx.pilot.LastName = QStringLiteral("Müller");
    fx.pilot.BirthDate = QStringLiteral("03.04.1975");
    fx.pilot.GliderType = QStringLiteral("Mentor 7");
    fx.pilot.GliderBrand = QStringLiteral("Advance");
    fx.pilot.Site = QStringLiteral("Hohe Salve");
    fx.pilot.StartType = 1;
    fx.pilot.Country = QStringLiteral("AT Austria / Österreich");
    fx.pilot.Registration = QStringLiteral("D-1234");
    fx.pilot.MinDistance = 15;
    fx.pilot.UserName = QStringLiteral("joerg");
    fx.pilot.Password = QStringLiteral("p&ss=1");
    fx.pilot.ApplicationTitle = QStringLiteral("Volantrix_Comp_1.2.3");
    fx.flight->IgcFileName = QStringLiteral("/f/37LXVT01.IGC");
    // Triangles found as well (their points are not the claimed ones).
    XcResult &r = fx.result;
    r.TriStartIdx = r.TriTp1Idx = r.TriTp2Idx = r.TriTp3Idx = r.TriGoalIdx = 3;
    r.FaiStartIdx = r.FaiTp1Idx = r.FaiTp2Idx = r.FaiTp3Idx = r.FaiGoalIdx = 4;
    // The birth year is sent with two digits and its dots escaped, and only the first word of the
    // country is sent as the region. The start s0 is fix 1 and the goal s4 is fix 5 of the free
    // flight.
    const QByteArray expected = "OLCvnolc=J%F6rg&na=M%FCller&geb=03%2E04%2E75&user=joerg&pass=p%26ss%3D1"
                                "&glider=Mentor%207&gliderBrandID=1&sta=Hohe%20Salve&startType=1&region=AT&gid=D-1234"
                                "&igcfn=37lxvt01&ind=100&flugzeug=1&ft=154313&s0=10%3A01%3A05&mindist=15"
                                + group("w") + "&s4=10%3A05%3A05" + group("xo") + group("xt") + group("xf")
                                + "&software=Volantrix%5FComp%5F1.2.3";
    EXPECT_EQ(fx.text(true).toStdString(), expected.toStdString());
    // A sample point group as the server expects it.
    EXPECT_TRUE(expected.contains("&xo0bh=N&xo0bg=47&xo0bm=05&xo0bmd=123&xo0lh=E&xo0lg=8&xo0lm=30&xo0lmd=045"));
    // Without the direct flag there is no account, and no birth date for 1 January 1900.
    fx.pilot.BirthDate = QStringLiteral("01.01.1900");
    const QByteArray file = fx.text(false);
    EXPECT_FALSE(file.contains("&user=") || file.contains("&pass=") || file.contains("&geb="));
    fx.pilot.BirthDate = QStringLiteral("kein Datum");
    EXPECT_FALSE(fx.text(false).contains("&geb="));
}

TEST(OlcSubmission, FileAndDirectText)
{
    testkit::TempDir dir;
    const QByteArray igc = "AXVT001 Volantrix\r\nHFPLTPILOT:A+B&C 50%\r\nB1000004705123N00830045EA0100001000\r\nGABC\r\n";
    const QString path = dir.write(QStringLiteral("f.igc"), igc);

    // The file text is the form data, then &IGCigcIGC=, then the file's bytes as they are.
    EXPECT_EQ(OlcFileBytes("OLCvnolc=x", path), "OLCvnolc=x&IGCigcIGC=" + igc);
    // Without a file only CR LF is appended.
    EXPECT_EQ(OlcFileBytes("OLCvnolc=x", QString()), "OLCvnolc=x\r\n");
    EXPECT_EQ(OlcFileBytes(QByteArray(), path).left(12), "&IGCigcIGC=A");

    const QByteArray direct = OlcDirectText("OLCvnolc=x", path);
    // For the direct text the file's lines are percent-escaped, + & and % included, while spaces
    // and CR LF stay as they are.
    EXPECT_TRUE(direct.contains("&IGCigcIGC=AXVT001 Volantrix\r\nHFPLTPILOT:A%2BB%26C 50%25\r\n"));
    // The server decodes the lines back into the signed file.
    const QByteArray value = direct.mid(direct.indexOf("&IGCigcIGC=") + 11);
    EXPECT_EQ(QByteArray::fromPercentEncoding(value), igc);

    // A missing file raises EInOutError instead of giving an empty text.
    EXPECT_THROW(OlcFileBytes("x", dir.file(QStringLiteral("missing.igc"))), rtl::EInOutError);
}

TEST(XcDirect, ServerAddressOfTheEntry)
{
    // A named host gets https and a numeric address or localhost gets http. A dash, an empty
    // entry, user information or a space give an empty URL.
    const struct {
        const char *entry;
        const char *url;
    } cases[] = {
        {"www.dhv-xc.de/xc/modules/leonardo/flight_submit.php", "https://www.dhv-xc.de/xc/modules/leonardo/flight_submit.php"},
        {"127.0.0.1:8080/submit.php", "http://127.0.0.1:8080/submit.php"},
        {"localhost/x", "http://localhost/x"},
        {"-", ""},
        {"", ""},
        {"user@evil.example/x", ""},
        {"a host/x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XcServerUrl(QString::fromLatin1(c.entry)).toString().toStdString(), std::string(c.url)) << c.entry;
}

// A good status whose connection closes before the whole answer came is no
// success, and says that the answer was cut off.
TEST(XcDirect, AnAnswerCutShortIsNoSuccess)
{
    testkit::StubAnswer answer{"HTTP/1.1 200 OK", "<html><body><b>Flug angenommen</b></body></html>"};
    // Only the first 12 bytes of the body are sent before the connection closes.
    answer.bodySent = 12;
    testkit::StubHttpService service(answer);
    const XcDirectResult r = PostXcDirect(QUrl("http://" + service.host() + "/submit.php"), "OLCvnolc=x", testkit::WaitBoundMs);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Text.contains("the answer was cut off after HTTP 200 OK")) << qPrintable(r.Text);
    // The cut-off text must not be the plain HTTP error description.
    EXPECT_FALSE(r.Text.startsWith("HttpError")) << qPrintable(r.Text);
    EXPECT_TRUE(service.request.startsWith("POST /submit.php"));
}

namespace {

// A finished answer with a good status and no error, as Qt's network code
// hands it over; its header may announce a length.
class FinishedReply : public QNetworkReply {
public:
    // Sets status 200, an optional Content-Length, opens read-only and marks the reply finished in
    // the constructor, so it is already complete when handed over.
    FinishedReply(QByteArray body, qint64 announced)
        : m_body(std::move(body))
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QByteArrayLiteral("OK"));
        if (announced >= 0)
            setHeader(QNetworkRequest::ContentLengthHeader, announced);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    // Nothing runs in the background, so there is nothing to abort.
    void abort() override {}
    // Adds the base class's buffered count to the unread rest of the body, as QIODevice expects of
    // an override.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Copies at most maxSize bytes from the unread rest; at the end n is 0, which signals no
        // more data.
        const qint64 n = std::min(maxSize, qint64(m_body.size()) - m_read);
        std::memcpy(data, m_body.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

} // namespace

// When Qt notices the closed connection only after the answer, it ends the
// reply without an error: an answer shorter than its header announced is
// cut off all the same.
TEST(XcDirect, AnAnswerShorterThanAnnouncedIsNoSuccessWithoutAnErrorToo)
{
    const QByteArray body = "<b>Flug angenommen</b>";
    const struct {
        qint64 announced;   // -1: no length in the header
        bool ok;
    } cases[] = {{body.size() + 10, false}, {body.size(), true}, {-1, true}};
    for (const auto &c : cases) {
        const HttpAnswer a = SendAndWait([&](QNetworkAccessManager &) { return new FinishedReply(body, c.announced); },
                                         testkit::WaitBoundMs);
        EXPECT_EQ(a.Ok, c.ok) << c.announced;
        if (c.ok) {
            EXPECT_EQ(a.Body, body);
        } else {
            EXPECT_EQ(a.ErrorKind, QStringLiteral("RemoteHostClosedError"));
            EXPECT_EQ(a.ErrorMessage, QStringLiteral("the answer was cut off after HTTP 200 OK: 22 of the 32 bytes announced came"));
            EXPECT_TRUE(a.Body.isEmpty());
        }
    }
}
