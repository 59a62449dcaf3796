// The task file reader over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/taskfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TaskFileReadResult result = ReadTaskFile(FuzzBytes(data, size));
    CompetitionState state;
    // The read result is loaded into the state whatever it holds, and the state is new for each
    // input, so no earlier input's task remains.
    LoadTaskIntoState(result, state);
    return 0;
}
