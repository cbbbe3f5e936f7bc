// One conversion of the control points' targets into another map
// coordinate system, as the converters of Edit > Geo Coord Convert ask for
// it, and what their control-point buttons work on: the document's points
// (one undoable step each, through the document) or a list of one's own.
#ifndef ZEL_GEOREF_TARGETCONVERSION_H
#define ZEL_GEOREF_TARGETCONVERSION_H

#include <string>

class CControlPtList;
class CStatePlaneProjection;

struct CTargetConversion {
    enum class Kind { GeographicToUtm, UtmToGeographic, GeographicToStatePlane, StatePlaneToGeographic };
    Kind kind = Kind::GeographicToUtm;
    int row = 0;      // UTM: the ellipsoid row (FindEllipsoid)
    std::string zone; // UtmToGeographic: the zone text
    // State Plane: the zone's projection, initialised for the direction,
    // and the unit text ("Feet", else metres).
    const CStatePlaneProjection *projection = nullptr;
    std::string unit;
};

// Converts every target of the list or none (CControlPtList::ConvertTargets...);
// when they were converted, coordSys names the system they are in now
// (the first point's UTM zone, the State Plane zone, or longitude and
// latitude on the datum). False, both unchanged, when refused (the reason
// was shown).
bool ConvertTargets(CControlPtList &points, const CTargetConversion &conversion, std::string *coordSys);

class CControlPtTargets {
public:
    virtual ~CControlPtTargets() = default;
    virtual const CControlPtList &Points() const = 0;
    // ConvertTargets on the points and their coordinate system; true when
    // they were converted.
    virtual bool Convert(const CTargetConversion &conversion) = 0;
};

// A list and a coordinate system name of the caller's (no document, no undo).
class CPlainControlPtTargets : public CControlPtTargets {
public:
    CPlainControlPtTargets(CControlPtList &points, std::string &coordSys) : m_points(points), m_coordSys(coordSys) {}
    const CControlPtList &Points() const override { return m_points; }
    bool Convert(const CTargetConversion &conversion) override
    {
        return ConvertTargets(m_points, conversion, &m_coordSys);
    }

private:
    CControlPtList &m_points;
    std::string &m_coordSys;
};

#endif
