// Hand-counted for the house counts: an overlay of rings declared at file
// scope makes this file polygon code, the 15 of its lines that hold code
// (marked "code n"); comments, blank lines and the lines of a comment hold
// none, however the comment is written.
#include <vector> // code 1

/* A comment over lines,
   closed on a line of its own
*/
struct Ring {                                 // code 2
    std::vector<double> xy; /* a closed ring */ // code 3
};                                            // code 4
    	
/** A comment opened and closed on its line. */
std::vector<Ring> UniteRings(const std::vector<Ring> &rings) // code 5
{                                                             // code 6
    const char *text = "\"// no comment /* nor this\"";      // code 7
    const char quote = '"', slash = '/'; /* a comment after code 8
       and a line of the comment */ return rings;             // code 9, after the comment's end
}                                                             // code 10

/* a comment */ int after = 1; /* and another */ // code 11
/* a comment with a text "that // ends */
// A member defined out of its class counts as well.
struct CEngine {                                                            // code 12
    int ClipPolygons(int subject, int clip);                                // code 13
};                                                                          // code 14
int CEngine::ClipPolygons(int subject, int clip) { return subject & clip; } // code 15
