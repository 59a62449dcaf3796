#pragma once
// The read-out window of the MLR GPS loggers, the Log_it! logger and the
// SKYTRAXX variometer ("$PMLR" protocol, pmlrwindow.h).
//
// The instrument's identification decides the kind: a Log_it! offers four
// line speeds and the erasure of its track memory, and repeats a read-out
// with missing records by itself (at most three passes in all).

#include "mainprogram/varios/mlr/pmlrwindow.h"

PmlrUnitState &mlrState();

class TFormMLR : public TPmlrWindow {
    Q_OBJECT
public:
    TFormMLR();

    QPushButton *ButtonErase = nullptr;

    void ButtonEraseClick();

protected:
    void FillSpeeds(PmlrKind kind) override;
    int ChosenSpeed() const override;
    void ShowIdentifiedButtons() override;
    DownloadedFixWindow ListKind() const override;
};

void ShowMLR();
