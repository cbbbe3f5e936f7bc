// The DXF reader: lines, points and texts of the ENTITIES sections of an
// ASCII DXF drawing, with the layers of its LAYER table. The registry's
// reader (DxfReader()) reads through the installed text measure; tests
// call ReadDxfFile with their own and look at what each entity built.
#ifndef ZEL_FORMATS_DXFREADER_H
#define ZEL_FORMATS_DXFREADER_H

#include <map>
#include <string>

#include "draw/TextMeasure.h"
#include "formats/VectorFormat.h"

// What one read built, by entity.
struct CDxfReadCounts {
    // What the entities of the ENTITIES sections built, by entity.
    long lines = 0;       // LINE
    long polylines = 0;   // POLYLINE
    long lwpolylines = 0; // LWPOLYLINE
    long circles = 0;
    long arcs = 0;
    long ellipses = 0;
    long splines = 0;
    long leaders = 0;     // LEADER, as the line of its vertices
    long points = 0;      // POINT
    long texts = 0;       // TEXT
    long mtexts = 0;      // MTEXT
    long attribs = 0;     // ATTRIB texts of block references
    long hatchRings = 0;  // closed lines made from HATCH boundary paths
    long inserts = 0;     // INSERT and DIMENSION entities that built their block
    long blockParts = 0;  // lines, points and notes the blocks' entities built
    long layersAdded = 0; // layers the file named that the table did not have
    long entities = 0;    // entities of the ENTITIES sections
    // Entities that made nothing, by name ("DIMENSION" -> 3); inside
    // blocks once for every time the block was placed.
    std::map<std::string, long> notRead;

    long Made() const
    {
        return lines + polylines + lwpolylines + circles + arcs + ellipses + splines + leaders + points + texts +
               mtexts + attribs + hatchRings + blockParts;
    }
    // "3 DIMENSION entities not read, 1 INSERT entity not read"; "" when
    // everything was read.
    std::string NotReadText() const;
};

// The message of a file that cannot be opened or read, and of a binary DXF.
extern const char *const kDxfReadError;

// Reads the file into the target's lists and layer table; coordinates go
// through toImage. FALSE, after the message, when the file cannot be opened
// or read or is a binary DXF; what was read before a read error stays.
BOOL ReadDxfFile(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target,
                 const CTextMeasure &measure, CDxfReadCounts *counts = nullptr);

const CVectorReader &DxfReader();

#endif
