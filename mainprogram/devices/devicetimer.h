#pragma once
// The watchdog timer of the device windows ("Timer1").
//
// It measures on the device clock (clock.h), like every other wait of a
// device conversation, so that a test with a fake clock sees a three-second
// time-out fire as soon as its waits have moved the clock on. It fires once
// per start; starting it again while it runs restarts the interval.

#include <QObject>
#include <QtGlobal>

class QTimer;

class DeviceTimer : public QObject {
    Q_OBJECT
public:
    explicit DeviceTimer(QObject *parent = nullptr);

    void setInterval(int ms);
    int interval() const { return m_interval; }
    // Arms the timer: it fires `interval` ms (device clock) from now.
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    void check();

    QTimer *m_timer = nullptr;
    int m_interval = 1000;
    qint64 m_deadline = 0;
    bool m_active = false;
};
