// The 3-D view's arithmetic without a display: ramps, the extent and the
// orthographic box, quads, textures and tiles of the drape, the turning
// commands, the animation's pace rule, the picked status text and the
// dialogs' models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/ColorRamp.h"
#include "view/View3DMath.h"

namespace {

TEST(ColorRamps, GreyAndTerrainEntries)
{
    // The grey entry i is i * 255 / 256 in whole numbers, then divided by 256. Entry 255 gives
    // 65025 / 256 = 254 after truncation, so the brightest grey is 254/256 and not 1.
    const ColorRamp grey = BuildColorRamp(kRampGrey);
    EXPECT_FLOAT_EQ(grey[0].r, 0.0f);
    EXPECT_FLOAT_EQ(grey[1].g, 0.0f); // 255 / 256 truncates to 0
    EXPECT_FLOAT_EQ(grey[255].b, 254.0f / 256.0f);
    const ColorRamp terrain = BuildColorRamp(kRampTerrain);
    // The rows sit at the two ends of each linear piece of the ramp, where an off-by-one in a
    // breakpoint would show. Entry 24 still follows the first slope (red 10 + 38.4 = 48.4), while
    // entry 25 starts the next piece at exactly 50. Unlike the grey ramp, these entries keep their
    // fractions.
    struct Entry {
        int index;
        double r, g, b; // on the 0..255 scale
    } entries[] = {
        {0, 10, 50, 100},
        {24, 10 + 1.6 * 24, 50 + 2 * 24, 100 + 6.2 * 24},
        {25, 50, 100, 255},
        {50, 150, 255, 50},
        {149, 249, 255 - 1.55 * 99, 50},
        {150, 255, 60, 10},
        {254, 255 - 0.7619047619047619 * 104, 60 + 1.8095238095238095 * 104, 10 + 2.3333333333333335 * 104},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.index);
        EXPECT_FLOAT_EQ(terrain[e.index].r, float(e.r / 256.0));
        EXPECT_FLOAT_EQ(terrain[e.index].g, float(e.g / 256.0));
        EXPECT_FLOAT_EQ(terrain[e.index].b, float(e.b / 256.0));
    }
    // The lowest cell takes entry 0, half the range entry 128, the top of the
    // range the last entry rather than one past it; the vertical scale
    // cancels out; a flat grid takes entry 0.
    EXPECT_EQ(RampIndex(0.0f, 100.0f, 1.0f), 0);
    EXPECT_EQ(RampIndex(50.0f, 100.0f, 1.0f), 128);
    // 100 / 100 * 256 would be 256, one past the table, so the result is held at 255.
    EXPECT_EQ(RampIndex(100.0f, 100.0f, 1.0f), 255);
    // The height passed in is already scaled while the range is not: 100 at scale 2 stands for a
    // raw height of 50, half the range.
    EXPECT_EQ(RampIndex(100.0f, 100.0f, 2.0f), 128);
    EXPECT_EQ(RampIndex(0.0f, 0.0f, 1.0f), 0);
}

TEST(ModelGeometry, ExtentOrthoAndQuads)
{
    const RECT extent = ModelExtent(10, 7, 2.0f);
    EXPECT_EQ(extent.right, 20);
    EXPECT_EQ(extent.bottom, 14);
    // The box is square and centred on 0 although the extent is 20 x 14. Its half side fits three
    // times the longer side divided by the zoom: 60 / 2 = 30 here, and 60 / 3 = 20 for the zoom of
    // 3 below.
    OrthoBox box = OrthoForExtent(extent, 2.0);
    EXPECT_DOUBLE_EQ(box.left, -30.0);
    EXPECT_DOUBLE_EQ(box.right, 30.0);
    EXPECT_DOUBLE_EQ(box.bottom, -30.0);
    EXPECT_DOUBLE_EQ(box.top, 30.0);
    EXPECT_DOUBLE_EQ(box.nearPlane, -100000.0);
    EXPECT_DOUBLE_EQ(box.farPlane, 100000.0);
    box = OrthoForExtent(extent, 3.0);
    EXPECT_DOUBLE_EQ(box.right, 20.0);

    // Quads lie between neighbouring nodes, so the count is (columns - 1) * (rows - 1). A single
    // column or row has no neighbour to join and gives 0.
    EXPECT_EQ(SurfaceQuadCount(3, 3), 4);
    EXPECT_EQ(SurfaceQuadCount(1, 9), 0);
    EXPECT_EQ(SurfaceQuadCount(9, 1), 0);
    // 49999 * 49999 is 2499900001, more than a 32-bit int holds. The cast widens the first factor
    // before the multiplication; casting the finished product would be too late.
    EXPECT_EQ(SurfaceQuadCount(50000, 50000), int64_t(49999) * 49999);

    // Odd and even sizes put node C/2 (integer division) at 0.
    EXPECT_DOUBLE_EQ(ModelNodeX(0, 5, 2.0f), -4.0);
    // The position is (index - count / 2) * cell size: (4 - 2) * 2 = 4. With an even count the
    // nodes are not symmetric, so four of them run from -2 to 1.
    EXPECT_DOUBLE_EQ(ModelNodeX(4, 5, 2.0f), 4.0);
    EXPECT_DOUBLE_EQ(ModelNodeZ(0, 4, 1.0f), -2.0);
    EXPECT_DOUBLE_EQ(ModelNodeZ(3, 4, 1.0f), 1.0);
    // A cell size of 0 or less draws with cell size 1 rather than collapsing.
    EXPECT_FLOAT_EQ(ModelCellSize(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ModelCellSize(-3.0f), 1.0f);
    EXPECT_FLOAT_EQ(ModelCellSize(2.5f), 2.5f);
}

TEST(Drape, TextureSidesAndTiles)
{
    // Each pair is a size and the smallest power of two that holds it, with 2 as the floor: 5
    // becomes 8, 8 stays 8, and both 0 and 1 become 2.
    const int sides[][2] = {{1, 2}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}, {0, 2}};
    for (const auto &s : sides)
        EXPECT_EQ(TextureSide(s[0]), s[1]) << s[0];

    // The grid's own reference rectangle: the cell size is the tile.
    RECT drape{0, 0, 200, 100};
    // The float sides are compared after truncation, so 200.9 x 100.2 still matches the 200 x 100
    // rectangle. The cell size is truncated as well, from 5.7 to 5.
    DrapeTile tile = DrapeTileSize(drape, 200.9f, 100.2f, 5.7f, 40, 20);
    EXPECT_EQ(tile.width, 5);
    EXPECT_EQ(tile.height, 5);
    // Any other rectangle is shared out over the cells, at least 1 pixel.
    tile = DrapeTileSize(drape, 300.0f, 100.0f, 5.0f, 40, 20);
    EXPECT_EQ(tile.width, 5);
    EXPECT_EQ(tile.height, 5);
    // 200 / 400 and 100 / 300 are both 0 in whole numbers; the floor of 1 keeps such tiles from
    // vanishing.
    tile = DrapeTileSize(drape, 0.0f, 0.0f, 1.0f, 400, 300);
    EXPECT_EQ(tile.width, 1);
    EXPECT_EQ(tile.height, 1);

    // Cell origins spread evenly from the rectangle's start to its end.
    drape = RECT{10, 20, 110, 70};
    // The tile sets only the width and height of a cell's rectangle. Where the cell starts depends
    // on its index and the grid size.
    tile = DrapeTile{25, 10};
    RECT r = DrapeCellRect(drape, 0, 0, 5, 6, tile);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 35);
    EXPECT_EQ(r.bottom, 30);
    // The origin is start + length * index / (count - 1), so the last node lands on the far edge:
    // 10 + 100 * 4 / 4 = 110. Its tile therefore extends beyond the drape rectangle.
    r = DrapeCellRect(drape, 4, 5, 5, 6, tile);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 70);
    r = DrapeCellRect(drape, 1, 1, 3, 3, tile);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 45);
    // One column or row: the node sits at the start, no division by zero.
    r = DrapeCellRect(drape, 0, 0, 1, 1, tile);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
}

TEST(ViewCommands, TurningTiltingAndZooming)
{
    // Each row names a command and the one field it changes through member pointers, so a single
    // loop can drive all the commands. Turning and tilting drop the fraction first: 12.7 becomes
    // 12, then 7. A turn that reaches a full circle wraps (-355 - 5 = -360 gives 0), whereas tilt
    // stops at 0 and 90 and zoom has only a lower limit of 1.
    struct Case {
        const char *name;
        void (CViewAngles::*step)();
        double before, after;
        double CViewAngles::*field;
    } cases[] = {
        {"left at 0", &CViewAngles::TurnLeft, 0, -5, &CViewAngles::azimuth},
        {"left at -355", &CViewAngles::TurnLeft, -355, 0, &CViewAngles::azimuth},
        {"left keeps the fraction out", &CViewAngles::TurnLeft, 12.7, 7, &CViewAngles::azimuth},
        {"right at 357", &CViewAngles::TurnRight, 357, 2, &CViewAngles::azimuth},
        {"right at -3", &CViewAngles::TurnRight, -3, 2, &CViewAngles::azimuth},
        {"up at 1", &CViewAngles::TiltUp, 1, 0, &CViewAngles::elevation},
        {"up at 0", &CViewAngles::TiltUp, 0, 0, &CViewAngles::elevation},
        {"down at 89", &CViewAngles::TiltDown, 89, 90, &CViewAngles::elevation},
        {"down at 90", &CViewAngles::TiltDown, 90, 90, &CViewAngles::elevation},
        {"zoom out at 1", &CViewAngles::ZoomOut, 1, 1, &CViewAngles::zoom},
        {"zoom out at 1.5", &CViewAngles::ZoomOut, 1.5, 1, &CViewAngles::zoom},
        {"zoom in without limit", &CViewAngles::ZoomIn, 10, 11, &CViewAngles::zoom},
    };
    for (const Case &c : cases) {
        // A fresh object for each row keeps one command's result from leaking into the next.
        CViewAngles angles;
        angles.*c.field = c.before;
        (angles.*c.step)();
        EXPECT_DOUBLE_EQ(angles.*c.field, c.after) << c.name;
    }
    const CViewAngles initial;
    EXPECT_DOUBLE_EQ(initial.elevation, 45.0);
    EXPECT_DOUBLE_EQ(initial.azimuth, 45.0);
    EXPECT_DOUBLE_EQ(initial.zoom, 2.0);
    EXPECT_DOUBLE_EQ(initial.depthShift, -20.0);
}

TEST(ViewCommands, PaceStartsOnlyAStoppedAnimation)
{
    CAnimation animation;
    EXPECT_FALSE(animation.Running());
    EXPECT_EQ(animation.Pace(), 30u);
    // The return value tells the caller whether to start the timer: TRUE when the animation is
    // stopped, FALSE when it is running. The new pace is stored in both cases.
    EXPECT_TRUE(animation.SetPace(100));
    EXPECT_EQ(animation.Pace(), 100u);
    animation.Start();
    EXPECT_EQ(animation.Step(), 1);
    EXPECT_FALSE(animation.SetPace(250)); // stored, timer left alone
    EXPECT_EQ(animation.Pace(), 250u);
    animation.Stop();
    EXPECT_TRUE(animation.SetPace(40));
}

TEST(Picking, DepthDecidesNoData)
{
    // A hit needs a depth strictly between 0 and 1; both limits count as a miss.
    EXPECT_FALSE(PickHitsSurface(1.0f));
    EXPECT_FALSE(PickHitsSurface(0.0f));
    EXPECT_FALSE(PickHitsSurface(1.5f));
    EXPECT_TRUE(PickHitsSurface(0.5f));
    // The coordinates are ignored when nothing was hit.
    EXPECT_EQ(PickStatusText(false, 1, 2, 3), "No data");
    // x, then z as Y, then the height.
    EXPECT_EQ(PickStatusText(true, 1.5, 20.25, -3.0), "X=1.500 Y=-3.000 Height=20.250000");
}

// Stands in for the 3-D view and records what the dialog models ask of it, so the tests can check
// the calls without a window.
class FakeSettingsTarget : public C3dSettingsTarget {
public:
    // Hands out the member itself, so whatever a model writes through the reference can be read
    // back from angles.
    CViewAngles &Angles() override { return angles; }
    void Repaint() override { repaints++; }
    void StartAnimation() override { log += "start "; }
    void StopAnimation() override { log += "stop "; }
    bool RunDrapeSet(CDrapeSetModel &model) override
    {
        // The offered model is copied before the answer overwrites it; otherwise a test could not
        // see what the dialog was opened with.
        asked = model;
        // No answer set means the user cancelled: the model stays as it was and the caller gets
        // false.
        if (!drapeAnswer)
            return false;
        model = *drapeAnswer;
        return true;
    }
    void SetDrapeSwitches(BOOL shown, BOOL mix, BOOL grey) override
    {
        switches = {shown, mix, grey};
    }

    CViewAngles angles;
    int repaints = 0;
    std::string log;
    CDrapeSetModel asked;
    // Not owned; the model it points to must outlive the calls that use it.
    const CDrapeSetModel *drapeAnswer = nullptr;
    std::vector<BOOL> switches;
};

TEST(SettingsDialog, ButtonsActOnTheView)
{
    FakeSettingsTarget view;
    // All three values lie outside what the sliders can show. Azimuth -5 is brought round to 355,
    // zoom 14 is cut to 10 and elevation 30.8 loses its fraction.
    view.angles.azimuth = -5;
    view.angles.zoom = 14;
    view.angles.elevation = 30.8;
    C3dDialogModel model;
    model.FillFrom(view.angles);
    EXPECT_EQ(model.azimuth, 355); // the slider shows 0..360
    EXPECT_EQ(model.zoom, 10);
    EXPECT_EQ(model.apex, 30);
    EXPECT_EQ(C3dDialogModel::DegreeText(45), "45 Degree");
    EXPECT_EQ(C3dDialogModel::ZoomText(3), "3");

    model.zoom = 4;
    model.azimuth = 90;
    model.apex = 60;
    // Apply writes the three slider values to the view's angles and repaints once for all of them,
    // not once per value.
    model.Apply(view);
    EXPECT_DOUBLE_EQ(view.angles.zoom, 4.0);
    EXPECT_DOUBLE_EQ(view.angles.azimuth, 90.0);
    EXPECT_DOUBLE_EQ(view.angles.elevation, 60.0);
    EXPECT_EQ(view.repaints, 1);

    // One button does both jobs: the model remembers whether it started the animation, so the
    // second call stops it.
    model.Animation(view);
    model.Animation(view);
    EXPECT_EQ(view.log, "start stop ");

    // Drape Set: cancelled changes nothing; OK reaches the model and the view.
    model.greyRamp = TRUE;
    model.drapeShown = TRUE;
    model.mixture = TRUE;
    model.DrapeSet(view);
    EXPECT_EQ(view.asked.background, 1);
    // A cancelled dialog must not reach SetDrapeSwitches at all.
    EXPECT_TRUE(view.switches.empty());
    // The fields are background, drape shown and mixture. Background 0 turns the grey ramp off,
    // just as a grey ramp that was on was offered as background 1 above.
    const CDrapeSetModel answer{0, TRUE, FALSE};
    view.drapeAnswer = &answer;
    model.DrapeSet(view);
    EXPECT_FALSE(model.greyRamp);
    EXPECT_FALSE(model.mixture);
    // The order is shown, mixture, grey. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(view.switches, (std::vector<BOOL>{TRUE, FALSE, FALSE}));
}

TEST(SettingsDialog, DrapeSettingEnabling)
{
    // Mixture starts on but the drape is hidden, which shows that a hidden drape disables both
    // controls. The background choice needs the drape and the mixture together.
    CDrapeSetModel m{0, FALSE, TRUE};
    EXPECT_FALSE(m.MixtureEnabled());
    EXPECT_FALSE(m.BackgroundEnabled());
    m.drapeShown = TRUE;
    EXPECT_TRUE(m.MixtureEnabled());
    EXPECT_TRUE(m.BackgroundEnabled());
    m.mixture = FALSE;
    EXPECT_FALSE(m.BackgroundEnabled());
}

TEST(SettingsDialog, ScalePaceAndDrapeRectEntries)
{
    CVertScaleModel scale;
    std::string message;
    EXPECT_FALSE(scale.Take("0", "2", &message));
    EXPECT_EQ(message, "Please enter a number between 0.0001 and 999999.");
    EXPECT_FALSE(scale.Take("1000000", "2", &message));
    EXPECT_FALSE(scale.Take("two", "2", &message));
    EXPECT_EQ(message, "Please enter a number.");
    // The three refused entries left the default of 1 in place.
    EXPECT_FLOAT_EQ(scale.verticalScale, 1.0f);
    EXPECT_TRUE(scale.Take("2.5", "-1", &message));
    EXPECT_FLOAT_EQ(scale.verticalScale, 2.5f);
    EXPECT_FLOAT_EQ(scale.cellSize, -1.0f); // kept; the command ignores it

    CTimerPaceModel pace;
    // The pace must be a whole number from 1 to 4294967295. 4294967296 is one more than 32
    // unsigned bits hold, and "12x" fails because of what follows the digits; blanks around a
    // number are accepted below.
    for (const char *bad : {"0", "4294967296", "-5", "ten", "", "12x"})
        EXPECT_FALSE(pace.SetFromText(bad)) << bad;
    EXPECT_EQ(pace.pace, 30u);
    EXPECT_TRUE(pace.SetFromText(" 4294967295 "));
    EXPECT_EQ(pace.pace, 4294967295u);

    const RECT workspace{0, 0, 100, 80};
    CDrapeRectModel rect;
    // The edges are deliberately reversed and partly outside the workspace. With choice 1 they are
    // clamped and put in order: 120 becomes 100, so x runs from 30 to 100, and -10 becomes 0, so y
    // runs from 0 to 50.
    rect.left = 120;
    rect.right = 30;
    rect.top = 50;
    rect.bottom = -10;
    RECT r = rect.Result(workspace);
    EXPECT_EQ(r.left, 0); // the whole image was chosen
    EXPECT_EQ(r.right, 100);
    rect.choice = 1;
    r = rect.Result(workspace);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 50);
}

} // namespace
