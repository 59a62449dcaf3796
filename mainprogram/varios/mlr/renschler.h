#pragma once
// The read-out window of the Renschler SOL and CoMo instruments ("$PMLR"
// protocol, pmlrwindow.h).
//
// Beyond the MLR window it keeps a read-out log (every received line, the
// accepted records, the missing ones), accepts identifications with a wrong
// checksum, ends a read-out at an empty record, drops fixes of 20000 m and
// more, and lets the mouse wheel walk through the fix list. A read-out with
// missing records is repeated by "Track auslesen", which keeps the records
// received. The records and the fixes go with the window.

#include "mainprogram/varios/mlr/pmlrwindow.h"

class TRenschler : public TPmlrWindow {
    Q_OBJECT
public:
    TRenschler();

    void FormShow() override;
    void FormMouseWheelDown();
    void FormMouseWheelUp();

protected:
    void FillSpeeds(PmlrKind kind) override;
    int ChosenSpeed() const override;
    DownloadedFixWindow ListKind() const override;
    QList<QWidget *> ListingHides() const override;
    void PortChanged(bool opened) override;
    void wheelEvent(QWheelEvent *event) override;
    void done(int result) override;
};

void ShowRenschler();
