// The attribute tools and the attribute window together: choosing the tool
// opens the window over the lines, a pick in the view selects the line's
// row, a row chosen in the window becomes the tool's pick, and closing the
// window ends the tool. The window is a script here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "ViewFixture.h"
#include "res/Resource.h"
#include "support/TestLines.h"
#include "vector/AttribGridModel.h"
#include "view/AttributeTools.h"
#include "view/ToolRouter.h"
#include "view/window/VectorDialogCommands.h"

namespace {

class ScriptedAttrWindow : public CVectorDialogs, public CAttrDialogHandle {
public:
    bool RunLayerMan(CZelView &, CLayerManModel &) override { return false; }
    bool RunLayerOp(CZelView &, CLayerOpModel &) override { return false; }
    bool RunLayerColor(CZelView &, int &) override { return false; }
    bool RunClrID(CZelView &, CClrIDDlgModel &) override { return false; }
    bool RunColorID(CZelView &, CColorIDDlgModel &) override { return false; }
    CAttrDialogHandle *OpenAttributes(CZelView &, std::unique_ptr<CAttribGridModel>, CAttrDialogClient *c) override
    {
        opened++;
        client = c;
        return this;
    }
    void SelectChainRow(const CChain *line) override { selectedLine = line; }
    void SelectPointRow(const PtItem *) override {}
    void Close() override
    {
        closed++;
        client = nullptr;
    }

    int opened = 0, closed = 0;
    CAttrDialogClient *client = nullptr;
    const CChain *selectedLine = nullptr;
};

} // namespace

TEST(AttributeLink, ToolAndWindowFollowEachOther)
{
    ScriptedAttrWindow window;
    CVectorDialogs *previous = Prompts<CVectorDialogs>::Set(&window);
    {
        CZelDoc doc;
        GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
        CChain *upper = AddTestLine(*doc.Vectors().EditLines(), {{10, 20}, {190, 20}});
        CChain *lower = AddTestLine(*doc.Vectors().EditLines(), {{10, 80}, {190, 80}});
        auto view = ShowView(doc, 400, 200); // two client pixels per image pixel
        ASSERT_TRUE(CToolRouter::IsToolAvailable(kToolLineAttributes));

        view->OnCommand(ID_EDIT_LINE_ATTRIBUTES);
        ASSERT_EQ(view->Tools().GetMode(), static_cast<unsigned>(kToolLineAttributes));
        auto *tool = dynamic_cast<CChainAttrTool *>(view->Tools().GetTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(window.opened, 1);
        EXPECT_TRUE(tool->HadDialog());

        // A click near the lower line selects its row.
        Click(view->viewport(), QPoint(200, 158));
        EXPECT_EQ(tool->GetPicked(), lower);
        EXPECT_EQ(window.selectedLine, lower);

        // A row chosen in the window becomes the pick.
        ASSERT_NE(window.client, nullptr);
        window.client->OnAttrRowSelected(upper, nullptr, FALSE);
        EXPECT_EQ(tool->GetPicked(), upper);

        // The window closing itself ends the tool on the next turn.
        CAttrDialogClient *client = window.client;
        window.client = nullptr;
        client->OnAttrDialogClosed();
        QCoreApplication::processEvents();
        EXPECT_NE(view->Tools().GetMode(), static_cast<unsigned>(kToolLineAttributes));
        EXPECT_EQ(window.closed, 0); // it closed itself: nobody closes it again

        // Ending the tool while the window is open closes the window.
        view->OnCommand(ID_EDIT_LINE_ATTRIBUTES);
        ASSERT_EQ(window.opened, 2);
        view->OnCommand(ID_EDIT_LINE_ATTRIBUTES);
        EXPECT_EQ(window.closed, 1);
    }
    Prompts<CVectorDialogs>::Set(previous);
}
