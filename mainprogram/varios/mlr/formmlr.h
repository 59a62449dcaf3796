#pragma once
// The read-out window of the MLR GPS loggers, the Log_it! logger and the
// SKYTRAXX variometer ("$PMLR" protocol, pmlrwindow.h).
//
// The instrument's identification decides the kind: a Log_it! offers four
// line speeds and the erasure of its track memory, and repeats a read-out
// with missing records by itself (at most three passes in all). The window
// keeps its instrument's state from one showing to the next: the show
// routine takes it from its owner (the registry of the device menu).

#include "mainprogram/varios/mlr/pmlrwindow.h"

class TFormMLR : public TPmlrWindow {
    Q_OBJECT
public:
    // `state` null: the window keeps its own.
    explicit TFormMLR(PmlrUnitState *state = nullptr);

    QPushButton *ButtonErase = nullptr;

    void ButtonEraseClick();

protected:
    void FillSpeeds(PmlrKind kind) override;
    int ChosenSpeed() const override;
    void ShowIdentifiedButtons() override;
    void HideButtons() override;
    void CommunicationEnded() override;
    DownloadedFixWindow ListKind() const override;
};

void ShowMLR(PmlrUnitState &state);
