// The Vector menu's clean-up commands one after the other in a view, their
// dialogs answered as a person would: on a real fax page, no line is left
// with two equal vertices in a row.
#include <gtest/gtest.h>

#include "ScriptedLineDialogs.h"
#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

// Runs six clean-up commands in a fixed sequence on one vectorized document, so each step works on
// the lines the steps before it left behind. A scripted dialog supplies the typed values and a
// recording message service answers questions. After each command the whole line list is scanned
// again, so the trace name shows which step first left a repeated vertex.
TEST(ViewCleanUpCommands, LeaveNoRepeatedVerticesOnAFaxPage)
{
    TempDir dir;
    const std::string image = dir.File("itu2.tif");
    const auto made = testcmd::SheetAsGroup4(SharedDataFile("spandsp/test-data/itu/fax/itu2.pbm"), image);
    // Missing input skips the test, while any other outcome except Done fails it at the next
    // check.
    if (made == testcmd::Made::Absent)
        GTEST_SKIP() << "../shared/data or ImageMagick is absent";
    ASSERT_EQ(made, testcmd::Made::Done);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
    auto view = ShowView(doc, 400, 400);

    ScriptedLineDialogs dialogs;
    ScopedPrompts<CLineDialogs> scoped(dialogs);
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    // Starts from the dialog's own texts and replaces only the controls named by id, so other
    // fields keep their defaults.
    const auto typed = [](CLineDlgModel &m, std::map<int, std::string> values) {
        std::vector<std::string> texts = m.Texts();
        for (const auto &[control, text] : values)
            texts[static_cast<size_t>(m.IndexOfControl(control))] = text;
        return texts;
    };
    struct Step {
        const char *name;
        int command;
        std::map<int, std::string> values;
    };
    const Step steps[] = {
        {"Smooth 1", ID_VECTOR_SMOOTH, {{113, "1"}}},
        {"B-Spline 2", ID_VECTOR_BSPLINE, {{361, "2"}}},
        {"Snap Lines 1", ID_VECTOR_SNAP, {{113, "1"}}},
        {"Snap Ends 1", ID_VECTOR_SNAP_ENDS, {{113, "1"}}},
        {"Split Lines", ID_VECTOR_SPLIT_LINES, {}},
        {"Delete by length 0-4", ID_VECTOR_DELETE_BY_LENGTH, {{169, "0"}, {113, "4"}}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        dialogs.script = [&](CLineDlgModel &m) { return m.PressOk(typed(m, s.values)); };
        // Set afresh for each step, so an answer left unused cannot reach a later question.
        ui.answers = {Answer::Yes};
        ASSERT_TRUE(Enabled(*view, s.command));
        ASSERT_TRUE(view->OnCommand(s.command));
        int repeated = 0;
        for (const CChain *line : doc.Vectors().Lines()) {
            const auto &p = line->Points();
            for (size_t i = 1; i < p.size(); i++)
                if (CChain::SameVertex(p[i - 1], p[i])) {
                    repeated++;
                    // One repeat is enough: the count is of lines, not of vertices.
                    break;
                }
        }
        EXPECT_EQ(repeated, 0) << doc.Vectors().Lines().GetCount() << " lines";
    }
    // Six steps but five captions: Split Lines asks its question through the message service
    // instead of a line dialog.
    EXPECT_EQ(dialogs.captions.size(), 5u);
    EXPECT_TRUE(ui.Saw("Split intersected lines?"));
    EXPECT_GT(doc.Vectors().Lines().GetCount(), 300);
}
