// Library routines that work on the whole image in one call and can neither
// report progress nor be stopped (classification, background removal), run
// so that the person can still stop waiting for them: on a copy of the image
// in a thread aside, while this thread shows a busy bar in the status bar
// and hears Esc.
#ifndef ZEL_RASTER_ROUTINEASIDE_H
#define ZEL_RASTER_ROUTINEASIDE_H

#include <functional>

#include "raster/RasterImage.h"

// 1: routine gave 1 and its record replaced the image (the same record as a
// call on the image itself); 0: it failed; -1: the person pressed Esc. In
// both the image is as it was, and after Esc the call returns at once: the
// routine, which cannot be stopped inside, finishes on its copy and drops
// it, and the process does not wait for it at its end. Without memory for
// the copy the routine runs on the image itself, without Esc.
int RunRoutineAside(CRasterImage &image, const std::function<int(CRasterImage &)> &routine);

// Waits until every routine left running by Esc has finished (tests).
void WaitForRoutinesLeftRunning();

#endif
