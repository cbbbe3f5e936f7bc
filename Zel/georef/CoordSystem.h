// The coordinate system a document's map coordinates are in, held as one
// definition the projection library understands ("EPSG:26771", or a
// "+proj=... +type=crs" string); "" when the document does not know it.
// Each file format's own form (the .prj text beside a shapefile, GeoTIFF's
// EPSG code, MIF's CoordSys clause) is derived from it here, so that every
// export of one document names the same system.
//
// The projection library is opened at the first call that needs it: runs
// that write no georeferenced file never map it. Without it every
// conversion answers "" or 0, and the files are written as they would be
// for a document without a coordinate system.
#ifndef ZEL_GEOREF_COORDSYSTEM_H
#define ZEL_GEOREF_COORDSYSTEM_H

#include <string>

struct StatePlaneZone;

// "EPSG:code"; "" for a code that is not positive.
std::string CoordSysFromEpsg(int code);

// WGS 84 longitude and latitude in degrees (what a KML box gives).
std::string CoordSysLonLat();
// Longitude and latitude on one row of the ellipsoid table, and on a State
// Plane zone's datum.
std::string CoordSysGeographic(int ellipsoidRow);
std::string CoordSysStatePlaneGeographic(const StatePlaneZone &zone);

// UTM zone 1 to 60 of the northern or southern hemisphere on one row of the
// ellipsoid table; the NAD27, NAD83 and WGS 84 choices become those datums.
// "" for a zone or row out of range.
std::string CoordSysUtm(int ellipsoidRow, int zone, bool south);

// A State Plane zone of the converter's tables (transverse Mercator,
// Lambert or polyconic) in metres, or in US survey feet; "" for a zone
// without such a projection.
std::string CoordSysStatePlane(const StatePlaneZone &zone, bool feet);

// The EPSG system equivalent to the definition when the library finds one
// ("EPSG:26716" for NAD27 UTM zone 16), else the definition itself.
std::string CanonicalCoordSys(const std::string &definition);

// The EPSG code of the definition (0 when it has none) and whether it is a
// geographic (longitude/latitude) system.
int CoordSysEpsgCode(const std::string &definition, bool *geographic = nullptr);

// The system's name as the projection library gives it ("OSGB36 / British
// National Grid"); the definition itself when the library cannot read it.
std::string CoordSysName(const std::string &definition);

// Whether the definition is a geographic system; false when unknown.
bool CoordSysIsGeographic(const std::string &definition);

// The unit of the system's coordinates: *degrees true for longitude and
// latitude in degrees, else *metres the length of its unit in metres (1
// for metres, 0.3048 for feet). False when the definition is empty or the
// library cannot read it.
bool CoordSysUnit(const std::string &definition, bool *degrees, double *metres);

// The ESRI form of the system's WKT, as a .prj file holds it; "" when the
// definition is empty or the library cannot read it.
std::string CoordSysEsriWkt(const std::string &definition);

// The "CoordSys Earth Projection ..." clause of MIF and TAB files (without
// bounds): longitude and latitude, or a projection MIF has (transverse
// Mercator, the conformal, equal-area and equidistant conics, polyconic,
// Cassini, oblique stereographic, New Zealand's grid, Mercator and the
// cylindrical and world projections without a false origin), on a datum
// MIF numbers, in a unit MIF names. "" for any other system
// (MifCoordSys.cpp).
std::string CoordSysMifClause(const std::string &definition);

// How a USGS DEM's record A names a coordinate system, and the factor that
// takes the system's coordinates to the DEM's ground units.
struct DemReferenceSystem {
    int system = 0;      // planimetric reference system: 0 geographic, 1 UTM, 2 State Plane
    int zone = 0;        // UTM zone (negative in the south), or State Plane zone code
    int groundUnits = 0; // 1 US survey feet, 2 metres, 3 arc-seconds
    int datum = 0;       // horizontal datum: 1 NAD27, 2 WGS 72, 3 WGS 84, 4 NAD83
    double scale = 1.0;  // degrees become arc-seconds, other lengths metres or US survey feet
};

// The DEM codes of the definition: longitude/latitude, UTM zones of either
// hemisphere, and the State Plane zones of the converter's tables, on those
// datums. Lengths stay in metres or US survey feet and others (such as the
// international foot) go to metres, except that NAD27 zones are always in
// US survey feet, the unit readers lay them out in. False for any other
// system, which a DEM cannot name.
bool CoordSysDemReference(const std::string &definition, DemReferenceSystem *out);

// The system a WKT text names (the .prj beside a shapefile, in ESRI's form
// or the standard one): its EPSG code when the library finds an equivalent
// one, else the text itself; "" when the text is no coordinate system the
// library reads and can write as a .prj again.
std::string CoordSysFromWkt(const std::string &wkt);

// The system a MIF/TAB CoordSys clause names: every clause
// CoordSysMifClause writes, with its unit in quotes or by number, its
// Bounds part aside; the EPSG system equal to it where there is one, else
// its description. "" for Nonearth, for a datum given by its parameters
// and for the projections and datums not written here.
std::string CoordSysFromMifClause(const std::string &clause);

#endif
