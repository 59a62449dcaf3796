/*
 * Hands out one UploadAirspaceState, built on first call and shared by every caller.
 */
#include "mainprogram/varios/uploadairspace.h"

UploadAirspaceState &uploadAirspace()
{
    static UploadAirspaceState state;
    return state;
}
