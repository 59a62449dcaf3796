#pragma once
// A simulated Garmin GPS on the serial link, written from the published
// link and application tables (not from the program's own framing): it
// answers the product request with its product data and protocol array
// (A301/D310/D301, A100/D108), the track log command with records, a track
// header, the points and transfer complete, and waits for the host's ACK
// after every frame; a NAK makes it send the frame again.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class GarminSim {
public:
    struct Point {
        double LatDeg = 0;
        double LonDeg = 0;
        quint32 Time = 0;
        float Alt = 0;
        bool NewTrack = false;
    };
    QList<Point> Track;
    QString TrackName = QStringLiteral("ACTIVE LOG");
    quint16 ProductId = 410;
    QString Description = QStringLiteral("Outdoor GPS Software Version 3.10");

    // Switches: spoil the checksum of the next frame sent once.
    bool CorruptNext = false;

    // Bytes from the host; the bytes the device sends back.
    QByteArray Receive(const QByteArray &hostBytes);
    int NaksReceived = 0;

private:
    static QByteArray frame(int id, const QByteArray &data);
    QByteArray sendCurrent();
    void queue(int id, const QByteArray &data) { m_queue.append(frame(id, data)); }
    QByteArray m_in;
    QList<QByteArray> m_queue;   // frames still to send; the first is out
    bool m_waiting = false;      // the first frame of the queue awaits its ACK
};
