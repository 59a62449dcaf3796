#include "mainprogram/devices/loggerwindow.h"

#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/prompt.h"

#include <QComboBox>

BaudChoice::BaudChoice(QComboBox *combo, ComDevicePort *link, std::vector<int> rates, QString section, int defaultIndex)
    : m_combo(combo)
    , m_link(link)
    , m_rates(std::move(rates))
    , m_section(std::move(section))
    , m_default(defaultIndex)
{
}

void BaudChoice::Restore()
{
    const int stored = settingsObjects().SettingsIni.ReadInteger(
        m_section, QLatin1String(SettingsKeys::Device::Baudrate), m_default);
    m_combo->setCurrentIndex(stored >= 0 && stored < m_combo->count() ? stored : m_default);
    Apply();
}

void BaudChoice::Apply()
{
    const int index = m_combo->currentIndex();
    if (index < 0 || index >= int(m_rates.size()) || m_rates[size_t(index)] == m_link->baudRate())
        return;
    settingsObjects().SettingsIni.WriteInteger(m_section, QLatin1String(SettingsKeys::Device::Baudrate), index);
    m_link->setBaudRate(m_rates[size_t(index)]);
}

bool ConfirmTrackErase(const TDeviceWindow &window)
{
    return rtl::Confirm(window.T(QStringLiteral("Sollen alle Trackdaten im GPS wirklich gelöscht werden")) + QLatin1Char('?'),
                        rtl::Ok | rtl::Cancel, window.T(QStringLiteral("Löschen bestätigen")))
        == rtl::Ok;
}

void ReportWrittenIgc(TDeviceWindow &window, const IgcFromFixesResult &result)
{
    if (result.Status != IgcFromFixesStatus::Written)
        return;
    const QString written = window.T(QStringLiteral("IGC-Datei geschrieben mit G-Record"));
    window.AddMemoLine(written);
    window.AddMemoLine(result.FileName);
    window.SetPanelText(2, written);
}
