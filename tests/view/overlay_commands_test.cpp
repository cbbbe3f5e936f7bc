// The overlay switches and the enable and check rules of their commands.
#include <gtest/gtest.h>

#include "res/Resource.h"
#include "view/OverlayCommands.h"

// Checks the overlay switches in two stages: first their storage, then the command state derived
// from them. The id list from OverlayCommandIds drives both tests, with OverlaySwitch turning each
// id into a pointer into a DisplayOptions. OverlayCommandState then combines those switches with
// an OverlayFacts, which says what data exist, to fill a CommandState.
TEST(DisplayOptions, DefaultsAndReset)
{
    DisplayOptions o;
    // Entries follow the order of OverlayCommandIds, so reordering that list means reordering this
    // table.
    const BOOL expected[16] = {1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    int count = 0;
    const int *ids = OverlayCommandIds(&count);
    ASSERT_EQ(count, 16);
    for (int i = 0; i < count; i++) {
        BOOL *on = OverlaySwitch(o, ids[i]);
        ASSERT_NE(on, nullptr);
        // The flip after this check leaves each switch opposite to its default, so Reset has real
        // work to do. It also exposes two ids sharing one switch with equal defaults, as the
        // second would read the flipped value.
        EXPECT_EQ(*on, expected[i]) << ids[i];
        *on = !*on;
    }
    o.Reset();
    EXPECT_TRUE(o.lines);
    EXPECT_FALSE(o.lineWidth);
    o.lines = FALSE;
    o.ShowLines();
    EXPECT_TRUE(o.lines);
    EXPECT_EQ(OverlaySwitch(o, ID_VIEW_ZOOMIN), nullptr);
    // Adding a BOOL member stops the build here, a prompt to extend the id list and the expected
    // table too.
    static_assert(sizeof(DisplayOptions) == 16 * sizeof(BOOL), "sixteen switches");
}

TEST(OverlayCommands, EnableAndCheckRules)
{
    // The no-data expectations rely on a default-constructed OverlayFacts having its flags false.
    OverlayFacts none;
    OverlayFacts all;
    all.lines = all.image = all.notes = all.controlPoints = all.points = all.textBlocks = all.roi = all.triangles =
        all.symbols = true;
    DisplayOptions on;
    BOOL *sw;
    int count = 0;
    const int *ids = OverlayCommandIds(&count);
    for (int i = 0; i < count; i++)
        if ((sw = OverlaySwitch(on, ids[i])))
            *sw = TRUE;

    struct Case {
        int id;
        bool enabledWithData, enabledWithout, checkedWithout;
    };
    // With every switch on: enabled while their data exist; ticked while
    // they exist, except the note boxes and control-point numbers, which
    // show their switch.
    const Case cases[] = {
        {ID_OVERLAY_LINES, true, false, false},       {ID_OVERLAY_IMAGE, true, false, false},
        {ID_OVERLAY_NOTES, true, false, false},       {ID_OVERLAY_NOTE_BOXES, true, false, true},
        {ID_OVERLAY_CTRLPTS, true, false, false},     {ID_OVERLAY_CTRLPT_IDS, true, false, true},
        {ID_OVERLAY_LINE_NODES, true, false, false},  {ID_OVERLAY_LINE_ENDS, true, false, false},
        {ID_OVERLAY_POINTS, true, false, false},      {ID_OVERLAY_TEXT_BLOCKS, true, false, false},
        {ID_OVERLAY_ROI, true, false, false},         {ID_OVERLAY_LINE_IDS, true, false, false},
        {ID_OVERLAY_POINT_IDS, true, false, false},   {ID_OVERLAY_TRIANGLES, true, false, false},
        {ID_OVERLAY_SYMBOLS, true, false, false},
    };
    for (const Case &c : cases) {
        CommandState s;
        ASSERT_TRUE(OverlayCommandState(c.id, all, on, &s));
        EXPECT_EQ(s.enabled, c.enabledWithData) << c.id;
        EXPECT_EQ(s.check, 1) << c.id;
        // Reusing s means a check of 0 must be written over the 1 left by the previous call.
        ASSERT_TRUE(OverlayCommandState(c.id, none, on, &s));
        EXPECT_EQ(s.enabled, c.enabledWithout) << c.id;
        EXPECT_EQ(s.check, c.checkedWithout ? 1 : 0) << c.id;
        EXPECT_TRUE(s.setCheck);
    }

    // The line markers need the Lines overlay on; the note boxes need the notes on.
    DisplayOptions linesOff = on;
    linesOff.lines = FALSE;
    linesOff.notes = FALSE;
    // Data exist and these four switches are still on, so only the parent switch can disable them.
    for (int id : {ID_OVERLAY_LINE_NODES, ID_OVERLAY_LINE_ENDS, ID_OVERLAY_LINE_IDS, ID_OVERLAY_NOTE_BOXES}) {
        CommandState s;
        OverlayCommandState(id, all, linesOff, &s);
        EXPECT_FALSE(s.enabled) << id;
    }

    // Line Width leaves its check mark alone while there are no lines.
    CommandState s;
    OverlayCommandState(ID_OVERLAY_LINE_WIDTH, none, on, &s);
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.setCheck);
    OverlayCommandState(ID_OVERLAY_LINE_WIDTH, all, on, &s);
    EXPECT_TRUE(s.setCheck);
    EXPECT_EQ(s.check, 1);

    // An id without an overlay switch is reported as not handled, matching the null from
    // OverlaySwitch.
    EXPECT_FALSE(OverlayCommandState(ID_VIEW_ZOOMIN, all, on, &s));
}
