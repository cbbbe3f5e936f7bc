// Hand-counted for the house counts: an overlay of rings declared at file
// scope makes this file polygon code, all 18 of its lines.
#include <vector>

struct Ring {
    std::vector<double> xy;
};

std::vector<Ring> UniteRings(const std::vector<Ring> &rings)
{
    return rings;
}

// A member defined out of its class counts as well.
struct CEngine {
    int ClipPolygons(int subject, int clip);
};
int CEngine::ClipPolygons(int subject, int clip) { return subject & clip; }
