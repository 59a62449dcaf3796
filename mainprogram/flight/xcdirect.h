#pragma once
// The direct submission of a flight to the XC server selected in the
// settings: the submission text (olcsubmission.h) goes as the body of a
// form post to the server entry's page, and the server's answer is shown.
//
// The server entry ("OLCdirect"/"Webpath<n>") is a host and path without a
// scheme. The request goes over HTTPS with the usual certificate checks;
// only a loopback host (a local test service) is spoken to in plain HTTP.

#include <QByteArray>
#include <QString>
#include <QUrl>

class SettingsStore;

inline constexpr int XcDirectTimeoutMs = 60000;

// The text of the selected server entry: "Webpath" + "SelectetGroup".
QString SelectedXcServerEntry(const SettingsStore &store);
// The page's address; an empty URL when the entry names no host ("-").
QUrl XcServerUrl(const QString &entry);

struct XcDirectResult {
    bool Ok = false;
    // The server's answer as readable text, or what went wrong.
    QString Text;
};

// Posts the text and waits at most timeoutMs with the window's input held
// back.
XcDirectResult PostXcDirect(const QUrl &url, const QByteArray &text, int timeoutMs = XcDirectTimeoutMs);
