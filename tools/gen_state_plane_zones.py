#!/usr/bin/env python3
"""Writes Zel/georef/StatePlaneZones.cpp: the State Plane zone constants of
NAD27 and NAD83 in the layout the projections take (packed DMS angles,
lengths in metres), read from the EPSG conversions in PROJ's database.

    tools/gen_state_plane_zones.py [proj.db] > Zel/georef/StatePlaneZones.cpp

The oblique Mercator zone (Alaska 1) and the NAD27 Guam polyconic have no
EPSG conversion in this layout; their rows are written as published for the
azimuth form and the polyconic. Every SPCS LCC zone keeps its northern
standard parallel in p4 and its southern one in p5.

A zone's conversion is found by its code; when EPSG has deprecated it, the
zone takes the conversion of the current projected system of the same name
on the same datum, so that the table follows today's definitions (NAD27
Tennessee, New York Long Island and Pennsylvania South, NAD83 Kentucky
North were redefined that way). A deprecated conversion without such a
successor keeps its constants.
"""
import sqlite3
import sys

CLARKE66 = ("6378206.4", "0.006768657997291094")
MICHIGAN = ("6378450.047", "0.006768657997291094")
GRS80 = ("6378137.0", "0.0066943800229")

# (name, code) in table order, shared by both datums unless replaced below.
ROWS = """ALABAMA EAST 101; ALABAMA WEST 102; ALASKA ZONE NO. 10 5010; AMERICAN SAMOA 5300; ARIZONA EAST 201;
ARIZONA CENTRAL 202; ARIZONA WEST 203; ARKANSAS NORTH 301; ARKANSAS SOUTH 302; CALIFORNIA I 401; CALIFORNIA II 402;
CALIFORNIA III 403; CALIFORNIA IV 404; CALIFORNIA V 405; CALIFORNIA VI 406; CALIFORNIA VII 407; COLORADO NORTH 501;
COLORADO CENTRAL 502; COLORADO SOUTH 503; CONNECTICUT 600; DELAWARE 700; FLORIDA EAST 901; FLORIDA WEST 902;
FLORIDA NORTH 903; GEORGIA EAST 1001; GEORGIA WEST 1002; HAWAII 1 5101; HAWAII 2 5102; HAWAII 3 5103; HAWAII 4 5104;
HAWAII 5 5105; IDAHO EAST 1101; IDAHO CENTRAL 1102; IDAHO WEST 1103; ILLINOIS EAST 1201; ILLINOIS WEST 1202;
INDIANA EAST 1301; INDIANA WEST 1302; IOWA NORTH 1401; IOWA SOUTH 1402; KANSAS NORTH 1501; KANSAS SOUTH 1502;
KENTUCKY NORTH 1601; KENTUCKY SOUTH 1602; LOUISIANA NORTH 1701; LOUISIANA SOUTH 1702; LOUISIANA OFFSHORE 1703;
MAINE EAST 1801; MAINE WEST 1802; MARYLAND 1900; MASSACHUSETTS MAINLAND 2001; MASSACHUSETTS ISLAND 2002;
MICHIGAN EAST 2101; MICHIGAN CENTRAL/M 2102; MICHIGAN WEST 2103; MICHIGAN NORTH 2111; MICHIGAN CENTRAL/L 2112;
MICHIGAN SOUTH 2113; MINNESOTA NORTH 2201; MINNESOTA CENTRAL 2202; MINNESOTA SOUTH 2203; MISSISSIPPI EAST 2301;
MISSISSIPPI WEST 2302; MISSOURI EAST 2401; MISSOURI CENTRAL 2402; MISSOURI WEST 2403; MONTANA NORTH 2501;
MONTANA CENTRAL 2502; MONTANA SOUTH 2503; NEBRASKA NORTH 2601; NEBRASKA SOUTH 2602; NEVADA EAST 2701;
NEVADA CENTRAL 2702; NEVADA WEST 2703; NEW HAMPSHIRE 2800; NEW JERSEY 2900; NEW MEXICO EAST 3001;
NEW MEXICO CENTRAL 3002; NEW MEXICO WEST 3003; NEW YORK EAST 3101; NEW YORK CENTRAL 3102; NEW YORK WEST 3103;
NEW YORK LONG ISLAND 3104; NORTH CAROLINA 3200; NORTH DAKOTA NORTH 3301; NORTH DAKOTA SOUTH 3302; OHIO NORTH 3401;
OHIO SOUTH 3402; OKLAHOMA NORTH 3501; OKLAHOMA SOUTH 3502; OREGON NORTH 3601; OREGON SOUTH 3602;
PENNSYLVANIA NORTH 3701; PENNSYLVANIA SOUTH 3702; RHODE ISLAND 3800; SOUTH CAROLINA NORTH 3901;
SOUTH CAROLINA SOUTH 3902; SOUTH DAKOTA NORTH 4001; SOUTH DAKOTA SOUTH 4002; TENNESSEE 4100; TEXAS NORTH 4201;
TEXAS NORTH CENTRAL 4202; TEXAS CENTRAL 4203; TEXAS SOUTH CENTRAL 4204; TEXAS SOUTH 4205; UTAH NORTH 4301;
UTAH CENTRAL 4302; UTAH SOUTH 4303; VERMONT 4400; VIRGINIA NORTH 4501; VIRGINIA SOUTH 4502; WASHINGTON NORTH 4601;
WASHINGTON SOUTH 4602; WEST VIRGINIA NORTH 4701; WEST VIRGINIA SOUTH 4702; WISCONSIN NORTH 4801;
WISCONSIN CENTRAL 4802; WISCONSIN SOUTH 4803; WYOMING EAST 4901; WYOMING EAST CENTRAL 4902;
WYOMING WEST CENTRAL 4903; WYOMING WEST 4904; ALASKA ZONE NO. 1 5001; ALASKA ZONE NO. 2 5002;
ALASKA ZONE NO. 3 5003; ALASKA ZONE NO. 4 5004; ALASKA ZONE NO. 5 5005; ALASKA ZONE NO. 6 5006;
ALASKA ZONE NO. 7 5007; ALASKA ZONE NO. 8 5008; ALASKA ZONE NO. 9 5009; PUERTO RICO AND VIRGIN ISLANDS 5201;
VIRGIN ISLANDS  ST. CROIX 5202; GUAM ISLAND 5400"""

# NAD83 rows (counted from 1) that differ from NAD27: name, code, defined.
NAD83_REPLACED = {
    67: ("MONTANA", 2500, True), 68: ("MONTANA", 2502, False), 69: ("MONTANA", 2503, False),
    70: ("NEBRASKA", 2600, True), 71: ("NEBRASKA", 2602, False),
    96: ("SOUTH CAROLINA", 3900, True), 97: ("SOUTH CAROLINA", 3902, False),
    132: ("PUERTO RICO AND VIRGIN ISLANDS", 5200, True),
}
NAD83_UNDEFINED = {5300, 407, 2101, 2102, 2103, 5202, 5400}

GUAM = ("1444455.50254", "132820.87887", "50000.0", "50000.0", "0", "0", "0")
FIXED = {
    ("NAD27", 5001): (4, ("-1334000.0", "0.9999", "0", "-365211.6315", "570000.0", "818585.5672270928",
                          "575219.2451072643")),
    ("NAD83", 5001): (4, ("-1334000.0", "0.9999", "0", "-365211.6315", "570000.0", "818676.7344011232",
                          "575097.6888751927")),
    ("NAD27", 5400): (3, GUAM),
    ("NAD83", 5400): (0, GUAM),
}
# EPSG conversions whose code does not follow the zone code.
NAD27_EPSG = {5300: 15376, 407: 10408}

SEXAGESIMAL, DEGREE, US_FOOT, METRE = 9110, 9102, 9003, 9001


def parse_rows():
    rows = []
    for item in ROWS.replace("\n", " ").split(";"):
        item = item.strip()
        name, code = item.rsplit(" ", 1)
        rows.append((name, int(code)))
    return rows


def packed(value):
    """An EPSG sexagesimal value (sDDD.MMSSsss) as packed sDDDMMSS.ss text."""
    text = repr(float(value))
    sign = "-" if text.startswith("-") else ""
    text = text.lstrip("-")
    deg, _, frac = text.partition(".")
    frac = (frac + "0000")
    minutes, seconds = frac[:2], frac[2:4]
    rest = frac[4:].rstrip("0")
    whole = int(deg) * 10000 + int(minutes) * 100 + int(seconds)
    out = f"{sign}{whole}.{rest or '0'}"
    return "0" if float(out) == 0 else out


def length(value, uom):
    if uom == US_FOOT:
        return repr(float(value) * 1200.0 / 3937.0)
    if uom == METRE:
        return repr(float(value))
    raise SystemExit(f"unexpected length unit {uom}")


def conversion(db, code):
    row = db.execute("select method_code, " + ", ".join(
        f"param{i}_code, param{i}_value, param{i}_uom_code" for i in range(1, 8)) +
        " from conversion_table where auth_name='EPSG' and code=?", (str(code),)).fetchone()
    if row is None:
        raise SystemExit(f"no EPSG conversion {code}")
    params = {}
    for i in range(7):
        pcode, value, uom = row[1 + 3 * i:4 + 3 * i]
        if pcode is not None:
            params[int(pcode)] = (value, int(uom))
    return int(row[0]), params


def current_conversion(db, code):
    """The code of the conversion EPSG uses today in place of code."""
    deprecated = db.execute("select deprecated from conversion_table where auth_name='EPSG' and code=?",
                            (str(code),)).fetchone()
    if deprecated is None or not deprecated[0]:
        return code
    row = db.execute(
        "select new.conversion_code from projected_crs old join projected_crs new"
        " on new.name = old.name and new.geodetic_crs_auth_name = old.geodetic_crs_auth_name"
        " and new.geodetic_crs_code = old.geodetic_crs_code"
        " where old.auth_name='EPSG' and old.conversion_auth_name='EPSG' and old.conversion_code=?"
        " and new.auth_name='EPSG' and new.deprecated=0 and new.conversion_auth_name='EPSG'",
        (str(code),)).fetchall()
    if len(row) > 1:
        raise SystemExit(f"EPSG conversion {code} is deprecated and has more than one replacement")
    # Michigan's zones of 1927 moved to a method that scales the ellipsoid,
    # which the table carries as the enlarged semi-major axis: they keep
    # their constants.
    return int(row[0][0]) if row else code


def angle(params, code):
    value, uom = params[code]
    if uom == DEGREE and float(value) == int(value):
        return packed(value)  # whole degrees read the same in both units
    if uom != SEXAGESIMAL:
        raise SystemExit(f"unexpected angle unit {uom}")
    return packed(value)


def zone_params(db, epsg):
    method, p = conversion(db, current_conversion(db, epsg))
    if method == 9807:  # transverse Mercator
        return 1, (angle(p, 8802), repr(float(p[8805][0])), "0", "0", angle(p, 8801),
                   length(*p[8806]), length(*p[8807]))
    if method == 9802:  # Lambert conformal conic, two standard parallels
        a, b = p[8823][0], p[8824][0]
        north, south = (8823, 8824) if a >= b else (8824, 8823)
        return 2, (angle(p, 8822), "1.0", angle(p, north), angle(p, south), angle(p, 8821),
                   length(*p[8826]), length(*p[8827]))
    if method == 9801:  # Lambert conformal conic, one standard parallel of scale 1
        if float(p[8805][0]) != 1.0:
            raise SystemExit(f"EPSG {epsg}: scale other than 1")
        lat = angle(p, 8801)
        return 2, (angle(p, 8802), "1.0", lat, lat, lat, length(*p[8806]), length(*p[8807]))
    raise SystemExit(f"EPSG {epsg}: method {method}")


def table(db, datum):
    out = []
    for index, (name, code) in enumerate(parse_rows(), start=1):
        defined = True
        if datum == "NAD83":
            if index in NAD83_REPLACED:
                name, code, defined = NAD83_REPLACED[index]
            elif code in NAD83_UNDEFINED:
                defined = False
        if datum == "NAD27":
            ellipsoid = MICHIGAN if code in (2111, 2112, 2113) else CLARKE66
        else:
            ellipsoid = GRS80
        if (datum, code) in FIXED:
            kind, params = FIXED[(datum, code)]
        elif not defined:
            kind, params = 0, ("0",) * 7
        else:
            epsg = NAD27_EPSG.get(code, 10000 + code) if datum == "NAD27" else 10000 + code + 30
            kind, params = zone_params(db, epsg)
        out.append((name, kind, code, ellipsoid + tuple(params)))
    return out


def literal(text):
    return text if any(c in text for c in ".e") or text == "0" else text + ".0"


def main():
    db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/proj/proj.db")
    print("// The State Plane zones of NAD27 and NAD83, written by")
    print("// tools/gen_state_plane_zones.py from the published zone constants. Angles")
    print("// are packed sDDDMMSS.ss, lengths metres. Regenerate rather than edit.")
    print('#include "georef/StatePlane.h"')
    for datum in ("NAD27", "NAD83"):
        rows = table(db, datum)
        print()
        print(f"const StatePlaneZone g_StatePlane{datum}[kStatePlaneZoneCount] = {{")
        for name, kind, code, params in rows:
            values = ", ".join(literal(v) for v in params)
            print(f'    {{"{name}", {kind}, {code}, {{{values}}}}},')
        print("};")


main()
