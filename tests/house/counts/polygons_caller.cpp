// Hand-counted for the house counts: none of this is polygon code. Calling
// the overlay, clipping a line to a polygon or naming a region of interest
// is using the engine, not being one; nor does a comment that says
// UniteRings(rings), a declaration commented out or a text make a file
// polygon code.
#include "PolygonEngine.h"

int ClipToPolygon(int line, int polygon) { return ClipPolygons(line, polygon); }
int ClipRegionsOfInterest(int rois);

int Stage(int rois)
{
    return ClipPolygons(rois, 1) + ClipRegionsOfInterest(rois);
}

/* Not declared here:
std::vector<Ring> UnitePolygons(const std::vector<Ring> &rings);
*/
const char *kHelp = "ClipPolygons(subject, clip) clips the subject";
