#pragma once
// The watchdog and pacing timer of the instrument conversations ("Timer1").
//
// It measures on the device clock (clock.h), like every other wait of a
// device conversation: its deadline is a call in the clock's schedule, so
// that a test's clock fires a three-second time-out as soon as its waits
// (or its runUntil) reach it. It fires once per start; starting it again
// while it runs restarts the interval.

#include <QObject>
#include <QtGlobal>

class DeviceTimer : public QObject {
    Q_OBJECT
public:
    explicit DeviceTimer(QObject *parent = nullptr);
    ~DeviceTimer() override;

    void setInterval(int ms);
    int interval() const { return m_interval; }
    // Arms the timer: it fires `interval` ms (device clock) from now.
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return m_call != 0; }

signals:
    void timeout();

private:
    int m_interval = 1000;
    int m_call = 0;   // the clock's handle of the pending deadline
};
