// The MLR and Garmin paths of the airspace upload window.

#include "mainprogram/varios/upload/formuploadairspace.h"

void TFormUploadAirspace::bnSendMLRClick() {}

void TFormUploadAirspace::bnGarminTypClick() {}

void TFormUploadAirspace::bnSendGarminClick() {}

void TFormUploadAirspace::garminReceive(const QByteArray &) {}

bool TFormUploadAirspace::garminNamedTracks() const
{
    return false;
}
