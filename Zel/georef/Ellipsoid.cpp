/*
 * Looks up a reference ellipsoid from the text of a datum name. FindEllipsoid turns the text into
 * a row number, CheckEllipsoidRow must accept that row before it is used, and only then are radius
 * and eccentricity read from g_Ellipsoids. The tables are constant, so the lookup keeps no state
 * between calls.
 */
#include "georef/Ellipsoid.h"

#include <cstring>

#include "platform/UiServices.h"

// A row's id equals its index from row 1 on, so rows must not be reordered or removed without the
// constants and g_DatumChoices following.
const Ellipsoid g_Ellipsoids[kEllipsoidCount] = {
    {-1, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia)", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206.4, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury)", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

// Entry i resolves to row i + 1: "Clarke 1866 (NAD27)" at index 4 contains the name of row 5.
const char *const g_DatumChoices[kEllipsoidLast] = {
    "Airy", "Australian National", "Bessel 1841", "Bessel 1841 (Nambia)", "Clarke 1866 (NAD27)",
    "Clarke 1880", "Everest", "Fischer 1960 (Mercury)", "Fischer 1968", "GRS 1967", "GRS 1980",
    "Helmert 1906", "Hough", "International", "Krassovsky", "Modified Airy", "Modified Everest",
    "Modified Fischer 1960", "South American 1969", "WGS 60", "WGS 66", "WGS-72", "WGS-84 (NAD83)",
};

int FindEllipsoid(const std::string &datum)
{
    int best = 0;
    size_t bestLength = 0;
    for (int row = 1; row <= kEllipsoidLast; row++) {
        const char *name = g_Ellipsoids[row].name;
        const size_t length = std::strlen(name);
        // For "Modified Everest", row 7 matches first with 7 characters, then row 17 replaces it
        // with 16. An equally long later match would not replace an earlier one.
        if (length > bestLength && datum.find(name) != std::string::npos) {
            best = row;
            bestLength = length;
        }
    }
    return best;
}

// Row 0, FindEllipsoid's answer for no match, is refused here along with negative rows and those
// above 23.
bool CheckEllipsoidRow(int row)
{
    if (row >= 1 && row <= kEllipsoidLast)
        return true;
    Ui().Message("Unknown datum. Please select a datum from the list.", MsgIcon::Error);
    return false;
}
