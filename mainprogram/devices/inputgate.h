#pragma once
// The input gate of a running instrument operation.
//
// While a driver operation runs on the user-interface thread, its waits
// serve timers, port events and repaints. With the gate open they serve
// input as well, but the gate lets it reach only the stop controls (a "Com
// Abbruch" button, the window's close button) and their children; a click
// or key anywhere else is dropped, so that no second command can start in
// the middle of a send. Closing the window through the window manager is no
// input and always passes; the window stops its operation when it closes.
//
//   {
//       InputGate gate({ButtonStop, BitBtnClose});
//       result = driver.download(ctx);        // waits let the stop click in
//   }

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class DeviceClock;

class InputGate : public QObject {
    Q_OBJECT
public:
    explicit InputGate(const QList<QWidget *> &stopControls);
    ~InputGate() override;
    InputGate(const InputGate &) = delete;
    InputGate &operator=(const InputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allowed(const QWidget *widget) const;

    QList<QPointer<QWidget>> m_stopControls;
    DeviceClock *m_clock;
};
