// The world-file transform of the image:
//   map x = A col + B row + C,   map y = D col + E row + F.
// Present when its type is 3; the identity with type 0 when none is loaded.
#ifndef ZEL_GEOREF_TFW_H
#define ZEL_GEOREF_TFW_H

#include <string>

#include "platform/Archive.h"
#include "platform/WinTypes.h"
#include "raster/ImageGeometry.h"

class CTfw : public CObject {
    DECLARE_SERIAL(CTfw)

public:
    CTfw() = default;
    CTfw(const CTfw &) = default;
    CTfw &operator=(const CTfw &) = default;
    ~CTfw() override = default;

    double m_A = 1.0; // map x per image column
    double m_B = 0.0; // map x per image row
    double m_C = 0.0; // map x of pixel (0, 0)
    double m_D = 0.0; // map y per image column
    double m_E = 1.0; // map y per image row (negative for north-up maps)
    double m_F = 0.0; // map y of pixel (0, 0)
    int m_type = 0;   // 3 when a transform is present

    // Identity, type 0.
    void Reset();
    // The transform taken away by the person (as Reset).
    void Remove()
    {
        Reset();
    }
    BOOL IsPresent() const { return m_type >= 3; }
    // Sets the six coefficients, type 3.
    void Set(double a, double b, double c, double d, double e, double f);
    // The transform loaded from elsewhere (the image's GeoTIFF keys): the
    // coefficients of world, type 3.
    void LoadFrom(const CTfw &world)
    {
        Set(world.m_A, world.m_B, world.m_C, world.m_D, world.m_E, world.m_F);
    }

    // Forward (A, B, C), (D, E, F), or with inverse the map-to-pixel
    // transform. FALSE without a transform, and for the inverse when
    // A E - B D is 0 (rotated transforms with A = 0 invert fine).
    BOOL GetAffine(double xCoef[3], double yCoef[3], BOOL inverse) const;
    // GetAffine in the four-term layout (a0, a1, 0, a2).
    BOOL GetAffine4(double xCoef[4], double yCoef[4], BOOL inverse) const;
    // Map coordinates of an image position.
    void Map(double col, double row, double *mapX, double *mapY) const;

    // --- Image edits: each keeps every ground point where it was ---
    // Pixel (0, 0) of the image cropped to crop maps where crop's top-left did.
    BOOL RefitForCrop(const RECT &crop);
    // The image's positions moved by map (a geometric image operation): the
    // transform becomes the old one after the inverse map, so every new
    // position maps where its old one did. FALSE, unchanged, without a
    // transform or for a map that cannot be inverted.
    BOOL FollowImage(const CImagePositionMap &map);
    // Resampling by factor: A, B, D and E multiplied (multiply TRUE) or
    // divided; C and F stay; factor 0 does nothing.
    void ScalePixelSize(int factor, BOOL multiply);

    // --- World files (GeorefFiles.cpp) ---
    // Six lines, one number each: A, D, B, E, C, F, with C and F at the
    // centre of the top-left pixel; a line's first word is its number (a
    // decimal comma counts as a point). Success: type 3, modified 1. FALSE,
    // the transform unchanged, when a line is missing or gives no finite
    // number; *why (when given) then says which and why, or the system's
    // reason for a file that could not be opened.
    BOOL ReadWorldFile(const char *path, std::string *why = nullptr);
    // The transform as it is, in the same form; FALSE when it cannot be written.
    BOOL WriteWorldFile(const char *path) const;
    // The same into a file being written (a member of a file set).
    void WriteWorldFile(class TextFileWriter &file) const;

    // The type as a 32-bit integer, then A, B, C and D, E, F as doubles.
    // Loading leaves the modified flag alone.
    void Serialize(CArchive &ar) override;
};

#endif
