#ifndef RACEVTX_H
#define RACEVTX_H
/*
 * RaceVtx: reads pilots and tasks from the database of the scoring program
 * Race and writes tasks, turnpoints, formulas, pilot states, results and
 * penalties into it.
 *
 * Plain C interface; the program loads the library ("libRaceVtx.so") from
 * its own folder by the file's absolute name. Every call opens the
 * database, does its work and closes it again; between calls only the path
 * given to Init and the key of the WGS84 datum are kept. Calls are
 * serialised inside the library.
 *
 * Types:
 *   - Boolean results: 1 (true) or 0 (false); integer results int32_t.
 *   - Dates and times: double, days since 1899-12-30, the fraction being the
 *     time of day.
 *   - Latitudes and longitudes in radians (north and east positive),
 *     distances in kilometres, altitudes in metres.
 *   - Texts: zero-terminated UTF-8, copied at once; NULL counts as "".
 *   - Lists: a new list per call, owned by the caller, released with
 *     RaceVtxListFree. A call that fails returns an empty list, never NULL.
 *
 * Errors: no call throws or shows anything. A call that fails returns its
 * "not connected" value (0, -1 or an empty list) and leaves the reason in
 * RaceVtxLastError(): the database it could not reach (missing, or locked
 * beyond the five seconds' wait), the error that ended it, the pilot or
 * turnpoint it did not find, the date outside 1 January 100 to
 * 31 December 9999 it refused.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(RACEVTX_BUILDING)
#define RACEVTX_API __attribute__((visibility("default")))
#else
#define RACEVTX_API
#endif

typedef struct RaceVtxList RaceVtxList;

/* "1.0.1.0" */
RACEVTX_API const char *RaceVtxVersion(void);
/* The error text that ended this thread's last call, "" when none did.
   Valid until the thread's next call into the library. */
RACEVTX_API const char *RaceVtxLastError(void);

RACEVTX_API int32_t RaceVtxListCount(const RaceVtxList *list);
/* The item's text, NULL outside 0..count-1; valid while the list lives. */
RACEVTX_API const char *RaceVtxListItem(const RaceVtxList *list, int32_t index);
RACEVTX_API void RaceVtxListFree(RaceVtxList *list);

/* A file ending ".mdb" or ".accdb" opens through ODBC with the connection
   template of RACEVTX_ODBC ("%1" the path); any other file is an SQLite
   database that must exist. */
RACEVTX_API int32_t Init(const char *path);

RACEVTX_API RaceVtxList *GetPilots(void);                /* "17 Meier, Anna" */
RACEVTX_API RaceVtxList *GetPilPk(void);
RACEVTX_API RaceVtxList *GetPilotsTask(int32_t tasPk);
RACEVTX_API RaceVtxList *GetPilPkTask(int32_t tasPk);
RACEVTX_API RaceVtxList *GetTasks(void);                 /* "Name (date)" */
RACEVTX_API int32_t GetTasPK(const char *name);          /* -1: none */

/* 1 inserted, 0 a task of that name exists, -1 not connected or failed. */
RACEVTX_API int32_t MakeTask(double date, const char *name, int32_t startType, int32_t taskType,
                             double distance, double ssDistance, double ssOpen, double ssClose,
                             double esClose);
RACEVTX_API int32_t EditTask(double date, const char *name, int32_t startType, int32_t taskType,
                             double distance, double ssDistance, double ssOpen, double ssClose,
                             double esClose);
RACEVTX_API int32_t AddFormulaTask(int32_t formulaId, int32_t tasPk, const char *parameter);
RACEVTX_API int32_t DeleteTaskTP(int32_t tasPk);
RACEVTX_API int32_t AddTaskTP(const char *trnId, int32_t tasPk, int32_t nr, const char *nrText,
                              const char *timeGateType, double distanceDiff, double distanceTotal);
RACEVTX_API int32_t AddTurnpoint(const char *name, const char *id, double lat, double lon,
                                 double altitude);

RACEVTX_API int32_t AddStatus(int32_t tasPk, int32_t pilPk, const char *status);
RACEVTX_API int32_t AddResult(int32_t pilNumber, int32_t tasPk, int32_t turnpointsReached,
                              const char *status, double lat, double lon, double ssTime,
                              double esTime, double time, double speed, double distance);
RACEVTX_API int32_t AddResultABS(int32_t pilNumber, int32_t tasPk, int32_t turnpointsReached,
                                 double distance);
RACEVTX_API int32_t SetPenalty(int32_t pilNumber, int32_t tasPk, int32_t value, const char *comment);
RACEVTX_API int32_t SetAllABS(int32_t tasPk);

#ifdef __cplusplus
}
#endif

#endif
