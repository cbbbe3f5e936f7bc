// The 3-D view's arithmetic, free of Qt and OpenGL so that it is tested
// without a display: the model's coordinates and extent, the orthographic
// box, the drape's tiles and textures, the turning and zooming steps, the
// animation's pace, the picked point's status text, and the models of the
// view's dialogs.
#ifndef ZEL_VIEW3D_VIEW3DMATH_H
#define ZEL_VIEW3D_VIEW3DMATH_H

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

// --- Model coordinates -------------------------------------------------------

// The cell size the drawing uses: the document's, or 1 when it is 0 or less
// (a zero cell size would make the whole model one point and the
// orthographic box empty).
float ModelCellSize(float documentCellSize);
// x of grid column k and z of grid row i: (k - C/2) x s with C/2 in integers.
double ModelNodeX(int column, int columns, float cellSize);
double ModelNodeZ(int row, int rows, float cellSize);
// The extent (0, 0, (int)(C x s), (int)(R x s)).
RECT ModelExtent(int columns, int rows, float cellSize);
// Quads of the surface: one per cell between four nodes, none for a grid of
// one row or one column.
int64_t SurfaceQuadCount(int columns, int rows);

struct OrthoBox {
    double left, right, bottom, top, nearPlane, farPlane;
};
// The projection: +-W / (zoom / 3) on both axes, W the extent's width.
OrthoBox OrthoForExtent(const RECT &extent, double zoom);

// --- Drape -------------------------------------------------------------------

struct DrapeTile {
    int width = 0, height = 0;
};
// Image pixels per grid cell: the cell size when the drape rectangle is the
// grid's own reference rectangle, else the rectangle shared out over the
// columns and rows (at least 1).
DrapeTile DrapeTileSize(const RECT &drape, float referenceX, float referenceY, float cellSize, int columns,
                        int rows);
// The smallest power of two that is at least 2 and at least the tile side.
int TextureSide(int tileSide);
// The image rectangle of cell (column, row): its origin spread evenly over
// the drape rectangle, its size the tile.
RECT DrapeCellRect(const RECT &drape, int column, int row, int columns, int rows, const DrapeTile &tile);

// --- Turning, zooming and the animation ----------------------------------------

struct CViewAngles {
    double elevation = 45.0;  // about x, 0..90 degrees
    double depthShift = -20.0;
    double azimuth = 45.0;    // about y, degrees
    double zoom = 2.0;        // at least 1

    void ZoomIn() { zoom += 1.0; }
    void ZoomOut();
    // Five degrees, with the azimuth's truncating remainder by 360 (its sign
    // follows the dividend: left from 0 gives -5).
    void TurnLeft() { TurnBy(-5); }
    void TurnRight() { TurnBy(5); }
    // Two degrees, held to 0..90.
    void TiltUp();
    void TiltDown();
    void TurnBy(int degrees);
};

class CAnimation {
public:
    bool Running() const { return m_running; }
    unsigned Pace() const { return m_pace; }
    int Step() const { return m_step; }
    // Starting sets the step to 1; the interval the timer runs at is the
    // pace at that moment.
    void Start()
    {
        m_running = true;
        m_step = 1;
    }
    void Stop() { m_running = false; }
    // The Pace dialog's OK: the new pace is stored; true when the animation
    // must start now (it was stopped). A running animation keeps its
    // interval until it is started again.
    bool SetPace(unsigned milliseconds)
    {
        m_pace = milliseconds;
        return !m_running;
    }

private:
    bool m_running = false;
    unsigned m_pace = 30;
    int m_step = 1;
};

// --- Picking -----------------------------------------------------------------

// A depth read under the cursor hits the surface when it lies strictly
// between the near and the far plane.
bool PickHitsSurface(float depth);
// "No data", or "X=%.3f Y=%.3f Height=%f" with the model's x, z and height.
std::string PickStatusText(bool hit, double x, double height, double z);

// --- Dialog models -------------------------------------------------------------

// "Drape Setting": drape shown, mixture and the background (0 "Color",
// 1 "GrayScale"), with the rules that enable the entries.
struct CDrapeSetModel {
    int background = -1;
    BOOL drapeShown = FALSE;
    BOOL mixture = FALSE;

    bool MixtureEnabled() const { return drapeShown != FALSE; }
    bool BackgroundEnabled() const { return drapeShown && mixture; }
};

// What the "3D Setting" dialog's buttons act on while it is open: the view.
class C3dSettingsTarget {
public:
    virtual ~C3dSettingsTarget() = default;
    virtual CViewAngles &Angles() = 0;
    virtual void Repaint() = 0;
    virtual void StartAnimation() = 0;
    virtual void StopAnimation() = 0;
    // The "Drape Setting" dialog; true on its OK.
    virtual bool RunDrapeSet(CDrapeSetModel &model) = 0;
    virtual void SetDrapeSwitches(BOOL drapeShown, BOOL mixture, BOOL greyRamp) = 0;
};

// "3D Setting": the three sliders and the switches it hands to the view.
struct C3dDialogModel {
    static constexpr int kZoomMin = 1, kZoomMax = 10;
    static constexpr int kAzimuthMin = 0, kAzimuthMax = 360;
    static constexpr int kApexMin = 0, kApexMax = 90;

    int zoom = 1;
    int azimuth = 0;
    int apex = 0;
    BOOL greyRamp = FALSE;
    BOOL drapeShown = FALSE;
    BOOL mixture = FALSE;
    BOOL animationToggle = FALSE;
    BOOL drapeSetEnabled = FALSE;

    // The view's angles as the sliders show them (held to their ranges).
    void FillFrom(const CViewAngles &angles);
    // The slider positions as the view's elevation, zoom and azimuth.
    void ApplyTo(CViewAngles &angles) const;
    // The buttons: "&Apply" (the sliders to the view, repainted),
    // "A&nimation" (the same, then the animation stops when the toggle is
    // set, else starts; the toggle flips), "&Drape Set" (the drape dialog,
    // its OK going to this model and to the view) and "OK" (the sliders to
    // the view).
    void Apply(C3dSettingsTarget &view) const;
    void Animation(C3dSettingsTarget &view);
    void DrapeSet(C3dSettingsTarget &view);
    void Ok(C3dSettingsTarget &view) const { ApplyTo(view.Angles()); }
    static std::string ZoomText(int zoom);
    static std::string DegreeText(int degrees);
};

// "3D Scale Dialog": the vertical scale (0.0001..999999) and the grid's cell
// size (used only when above 0).
struct CVertScaleModel {
    static constexpr float kScaleMin = 0.0001f, kScaleMax = 999999.0f;
    float verticalScale = 1.0f;
    float cellSize = 1.0f;

    // The range test of the scale field; false keeps the dialog open.
    static bool ScaleInRange(double value) { return value >= kScaleMin && value <= kScaleMax; }
    // Takes the two typed fields; false, with the message to show and the
    // values untouched, when one is no number or the scale is out of range.
    bool Take(const std::string &scaleText, const std::string &cellText, std::string *message);
};

// "Animation Pace": milliseconds between frames, 1..4294967295.
struct CTimerPaceModel {
    unsigned pace = 30;
    // Parses the field; false (the value untouched) for text that is not a
    // whole number in range.
    bool SetFromText(const std::string &text);
    static constexpr const char *kRangeText = "Please enter an integer between 1 and 4294967295.";
};

// The Image Drape question: the whole image (0) or the region given (1).
struct CDrapeRectModel {
    int choice = 0;
    long left = 0, top = 0, right = 0, bottom = 0;

    // The drape rectangle the answer gives: the workspace, or the region put
    // in order and cut to the workspace.
    RECT Result(const RECT &workspace) const;
};

#endif
