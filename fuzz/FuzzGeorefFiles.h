// What the georeference file targets share: the input as a file, read by
// one reader into a list or world transform that already holds something,
// then written back in every form and fitted, so that whatever a reader
// lets through passes every use.
#ifndef ZEL_FUZZ_FUZZGEOREFFILES_H
#define ZEL_FUZZ_FUZZGEOREFFILES_H

#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "georef/GeorefFiles.h"
#include "platform/UiServices.h"

namespace fuzzsupport {

inline void UseGeoreference(const CControlPtList &points, const CTfw &tfw, const std::string &scratch)
{
    points.WriteCptFile(scratch.c_str());
    points.WriteTabFile(scratch.c_str(), "image.tif", "CoordSys Earth Projection 1, 104");
    points.WriteWorldFileFromFit(scratch.c_str());
    tfw.WriteWorldFile(scratch.c_str());
    double x[4], y[4];
    points.FitTransform(x, y, kTransformBilinear, TRUE);
    tfw.GetAffine4(x, y, TRUE);
    unlink(scratch.c_str());
}

// kind: the reader, as the file's extension names it.
inline int RunGeorefReader(GeorefFileKind kind, const char *name, const uint8_t *data, size_t size)
{
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    const std::string file = TempPath(name);
    if (!WriteFile(file, data, size))
        return 0;
    CControlPtList points;
    points.AddCopy(CControlPt(0, 0, 10, 20));
    CTfw tfw;
    tfw.Set(1, 0, 5, 0, -1, 7);
    std::string coordSys = "CoordSys Earth Projection 1, 104";
    switch (kind) {
    case GeorefFileKind::ControlPoints: points.ReadCptFile(file.c_str()); break;
    case GeorefFileKind::WorldFile: tfw.ReadWorldFile(file.c_str()); break;
    case GeorefFileKind::Table: points.ReadTabFile(file.c_str(), coordSys); break;
    case GeorefFileKind::Kml: points.ReadKmlCorners(file.c_str(), 640, 480); break;
    case GeorefFileKind::None: break;
    }
    unlink(file.c_str());
    UseGeoreference(points, tfw, TempPath(name, "_out"));
    return 0;
}

} // namespace fuzzsupport

#endif
