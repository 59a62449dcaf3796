#include "mainprogram/competition/competitionstate.h"

CompetitionState &competitionState()
{
    static CompetitionState state;
    return state;
}
