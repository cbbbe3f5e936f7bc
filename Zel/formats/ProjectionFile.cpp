#include "formats/ProjectionFile.h"

#include <cerrno>
#include <unistd.h>

#include "formats/Shapefile.h"
#include "georef/CoordSystem.h"
#include "platform/SafeFile.h"

bool WriteProjectionBeside(const std::string &path, const std::string &coordSys)
{
    const std::string prjPath = ShapefileSiblingPath(path, "prj");
    const std::string wkt = CoordSysEsriWkt(coordSys);
    if (wkt.empty())
        return unlink(prjPath.c_str()) == 0 || errno == ENOENT;
    return WriteFileSafely(prjPath, wkt.data(), wkt.size());
}
