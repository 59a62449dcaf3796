/*
 * Builds message texts whose German pieces are translated only when shown, and picks, opens and
 * hands a track file to the reader for its extension. TrText keeps its pieces in order, each with
 * a translate flag, and German, Render and Translated join them. ReadTrackFile checks the
 * extension, opens the file and checks its size, then passes the bytes to ReadTrack, which repeats
 * both checks, empties the per-read state, sets the pilot number and calls the format's reader. A
 * refusal before that reset returns NotRead with one message that ends the reading, and the flight
 * stays as it was.
 */
#include "mainprogram/flight/trackreader.h"

#include "mainprogram/flight/gpxcsvreader.h"
#include "mainprogram/flight/igcreader.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QFile>
#include <cerrno>

// Each builder returns *this, so a text is written as one chain, e.g. TrText().tr(...).lit(...).
TrText &TrText::tr(const QString &german)
{
    m_pieces.append({german, true});
    return *this;
}

TrText &TrText::lit(const QString &text)
{
    m_pieces.append({text, false});
    return *this;
}

TrText &TrText::lit(qint64 number)
{
    return lit(QString::number(number));
}

// Each copied piece keeps its flag, so the German pieces of the appended text are still
// translated.
TrText &TrText::append(const TrText &more)
{
    m_pieces += more.m_pieces;
    return *this;
}

QString TrText::German() const
{
    QString out;
    for (const Piece &p : m_pieces)
        out += p.Text;
    return out;
}

QString TrText::Render(const std::function<QString(const QString &)> &translate) const
{
    QString out;
    for (const Piece &p : m_pieces)
        out += p.Translate && translate ? translate(p.Text) : p.Text;
    return out;
}

QString TrText::Translated() const
{
    return Render(Translate::T);
}

// Only the last extension counts, compared in lower case: "Flight.IGC" gives Igc, "flight.igc.bak"
// gives Unknown.
TrackFormat TrackFormatOf(const QString &fileName)
{
    const QString ext = rtl::ExtractFileExt(fileName).toLower();
    if (ext == QLatin1String(".igc"))
        return TrackFormat::Igc;
    if (ext == QLatin1String(".gpx"))
        return TrackFormat::Gpx;
    if (ext == QLatin1String(".csv"))
        return TrackFormat::Csv;
    return TrackFormat::Unknown;
}

void PrepareTrackOpen(LoadedFlight &lf)
{
    // The fixes and other file records are not touched here, so a cancelled dialog leaves the
    // shown flight in place.
    lf.CRecordPoints.clear();
    lf.BaroReplot = true;
    lf.PolarReplot = true;
    lf.IgcFileName.clear();
    lf.PressureAltSeen = false;
    lf.BRecordCount = 0;
}

void ResetPerReadState(LoadedFlight &lf)
{
    ClearFileRecords(lf);
    lf.BaroReplot = true;
    lf.PolarReplot = true;
}

namespace {

TrackReadResult notRead(const QString &fileName, TrackFormat format, TrText text, const QString &errorText)
{
    // The format is kept for the caller, NotRead makes RunsAfterReadChain false, and the user text
    // and the bare error text go into separate fields.
    TrackReadResult r;
    r.FileName = fileName;
    r.Format = format;
    r.Outcome = TrackReadOutcome::NotRead;
    TrackReadMessage m;
    m.FileName = fileName;
    m.ErrorText = errorText;
    m.EndedReading = true;
    m.Text = std::move(text);
    r.Messages.push_back(std::move(m));
    return r;
}

// The line texts of a read are spans of the file's bytes, and a span
// reaches 2 GB: a larger file is refused with the system's words for it.
TrackReadResult tooLarge(const QString &fileName, TrackFormat format)
{
    // The platform's text for a file that is too large serves both as the tail of the message and
    // as ErrorText.
    const QString reason = qt_error_string(EFBIG);
    return notRead(fileName, format, TrText().lit(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, reason)), reason);
}

TrackReadResult unknownFormat(const QString &fileName)
{
    return notRead(fileName, TrackFormat::Unknown,
                   TrText().tr(QStringLiteral("Unbekanntes Dateiformat")).lit(QStringLiteral(": ") + rtl::ExtractFileName(fileName)),
                   QString());
}

} // namespace

int PilotNumberOfFileName(const QString &fileName)
{
    const QString base = rtl::ChangeFileExt(rtl::ExtractFileName(fileName), QString());
    qsizetype first = base.size();
    // Walks back over ASCII digits only, so a digit of another script ends the run: "Task3_017"
    // stops before "017" and gives 17. No trailing digit leaves an empty string, and too many
    // digits overflow; toInt fails either way and 0 is returned.
    while (first > 0 && base.at(first - 1).isDigit() && base.at(first - 1).unicode() < 128)
        --first;
    bool ok = false;
    const int number = base.mid(first).toInt(&ok);
    return ok ? number : 0;
}

TrackReadResult ReadTrack(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf,
                          const TrackReadOptions &options)
{
    const TrackFormat format = TrackFormatOf(fileName);
    if (format == TrackFormat::Unknown)
        return unknownFormat(fileName);
    if (bytes.size() > TextStore::MaxSize)
        return tooLarge(fileName, format);
    TrackReadResult r;
    r.FileName = fileName;
    r.Format = format;
    // The reset comes only after both checks pass, so a refused file never disturbs the loaded
    // flight.
    ResetPerReadState(lf);
    lf.TrackPilotNumber = PilotNumberOfFileName(fileName);
    switch (format) {
    case TrackFormat::Igc: ReadIgc(fileName, bytes, lf, options, r); break;
    case TrackFormat::Gpx: ReadGpx(fileName, bytes, lf, options, r); break;
    case TrackFormat::Csv: ReadCsv(fileName, bytes, lf, options, r); break;
    case TrackFormat::Unknown: break;
    }
    r.FixCount = lf.TrackPointCount;
    r.DroppedFixCount = lf.DroppedFixCount;
    r.InvalidFixCount = lf.InvalidFixCount;
    return r;
}

TrackReadResult ReadTrackFile(const QString &fileName, LoadedFlight &lf, const TrackReadOptions &options)
{
    const TrackFormat format = TrackFormatOf(fileName);
    if (format == TrackFormat::Unknown)
        return unknownFormat(fileName);
    QFile f(rtl::NormalizePath(fileName));
    if (!f.open(QIODevice::ReadOnly)) {
        const QString text = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString());
        return notRead(fileName, format, TrText().lit(text), f.errorString());
    }
    // The size is checked on the open file before any byte is read, so an oversized file is never
    // loaded; ReadTrack checks again for callers that pass bytes directly.
    if (f.size() > TextStore::MaxSize)
        return tooLarge(fileName, format);
    const QByteArray bytes = rtl::ReadAllBytes(f);
    // A failed read shows as the device's error state, which is taken before the file is closed.
    const bool failed = f.error() != QFileDevice::NoError;
    const QString error = f.errorString();
    f.close();
    if (failed)
        return notRead(fileName, format, TrText().lit(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, error)), error);
    return ReadTrack(fileName, bytes, lf, options);
}

TrText TrackWindowCaption(const QString &applicationTitle, const QString &flightTitle, const QString &fileName)
{
    const QString title = flightTitle.isEmpty() ? QString() : flightTitle + QString(6, u' ');
    // The leading part is one literal piece, so only "Datei" passes through the translation.
    return TrText()
        .lit(applicationTitle + QString(8, u' ') + title)
        .tr(QStringLiteral("Datei"))
        .lit(QStringLiteral(": ") + rtl::ExtractFileName(fileName));
}

QStringList TrackOpenDisabledMenus()
{
    return {QStringLiteral("ffen1"),          QStringLiteral("GarminGPS"),   QStringLiteral("Galileo"),
            QStringLiteral("Flytec6015"),     QStringLiteral("Renschler"),   QStringLiteral("MLR"),
            QStringLiteral("VolLogger"),      QStringLiteral("aircotec"),    QStringLiteral("MTKlogger"),
            QStringLiteral("Digifly"),        QStringLiteral("FlymasterB1"), QStringLiteral("wintec201"),
            QStringLiteral("NAVINminiHomer"), QStringLiteral("SkytraqVenus")};
}
