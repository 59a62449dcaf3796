// Answers of the Galileo and 6015 instruments as lines: flight-list items,
// the serial-number answer, the date of a downloaded file and the saved
// file's lines.
#include "fuzzkit.h"

#include "mainprogram/instruments/flytec/pbrprotocol.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A downloaded flight of a few hundred lines shows every path.
    const QStringList lines = QString::fromLatin1(FuzzBytes(data, size)).split(QStringLiteral("\r\n")).mid(0, 256);
    for (const QString &line : lines) {
        FlightListItem(PbrInstrument::Galileo, line, FlightListWords());
        FlightListItem(PbrInstrument::Flytec6015, line, FlightListWords());
    }
    Flytec6015Identity identity;
    if (ParseFlytec6015Identity(lines.mid(0, 3), identity))
        Flytec6015IdentityText(lines[0], identity, QStringLiteral("S"), QStringLiteral("F"));
    for (const PbrInstrument i : {PbrInstrument::Galileo, PbrInstrument::Flytec6015})
        InstrumentIgcNameDate(lines, i, rtl::EncodeDate(2024, 1, 1));
    InstrumentIgcFileLines(lines, IgcCompetitionValues(), rtl::EncodeDate(2024, 1, 1));
    return 0;
}
