/*
 * Holds a single MapSources instance, created on first use and reset in place.
 */
#include "mainprogram/map/mapsources.h"

MapSources &mapSources()
{
    static MapSources sources;
    return sources;
}

void ResetMapSources()
{
    // Resetting assigns a default-constructed value, so references previously taken from
    // mapSources() stay valid.
    mapSources() = MapSources();
}
