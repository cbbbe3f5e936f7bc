// Text notes read from an engineering drawing in a real window under a
// window manager, as a technician labels it: Auto Vectorize, one
// character boxed and Vector > Detect Text Blocks, characters trained,
// Vector > Convert to Text Notes. The status bar tells how many lines the
// conversion removed; Edit > Undo, the tool bar's Undo and Ctrl+Z each take
// it back whole (lines in their order, no notes, the blocks); with layer 0
// locked in Edit > Layer Define no line goes. The window's pictures are
// kept in the build folder for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app_ui_xvfb/XvfbInput.h"
#include "support/Commands.h"
#include "vector/ui/LayerDlgs.h"
#include "vector/ui/VectorDlgs.h"
#include "vectorize/CharRecog.h"

namespace {

const std::string kCandleHolder = std::string(ZEL_SHARED_DATA) + "/edocr2/tests/test_samples/Candle_holder.jpg";

// The title block's drawing number "2022001", image pixels.
const RECT kDrawingNumber{1180, 2150, 1440, 2230};

void CtrlKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier, text);
    QCoreApplication::sendEvent(w, &e);
    Pump(5);
}

class TextNotesXvfbTest : public ScanXvfbFixture {
protected:
    std::vector<const CChain *> LinesNow() const
    {
        return std::vector<const CChain *>(doc->Vectors().Lines().begin(), doc->Vectors().Lines().end());
    }
    void Picture(const char *name)
    {
        Pump(100);
        frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
    }
    // Vector > Convert to Text Notes; the number of lines the status bar
    // says it removed (-1 when it says nothing of it).
    int Convert()
    {
        Trigger(frame, ID_VECTOR_TEXT_TO_NOTES);
        const std::string said = ui.status; // the status bar's text (the services the test installs)
        const std::string removed = "Lines inside the text blocks removed: ";
        const size_t at = said.find(removed);
        return at == std::string::npos ? -1 : std::atoi(said.c_str() + at + removed.size());
    }
    void ExpectAsBefore(const std::vector<const CChain *> &lines, int blocks, const char *how)
    {
        SCOPED_TRACE(how);
        EXPECT_EQ(LinesNow(), lines) << "every line back, in its place";
        EXPECT_TRUE(doc->Vectors().Notes().IsEmpty());
        EXPECT_EQ(doc->Vectors().TextBlocks().GetCount(), blocks);
        EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO)) << "one step";
    }
};

} // namespace

TEST_F(TextNotesXvfbTest, ConversionTellsWhatItRemovesUndoesWholeAndHonoursLocks)
{
    if (!std::ifstream(kCandleHolder).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kCandleHolder;
    if (!testcmd::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick's convert is needed to make the bi-level scan";
    const std::string scan = dir.File("candle.tif");
    ASSERT_EQ(std::system(("convert '" + kCandleHolder + "' -colorspace gray -threshold 60% -compress Group4 '" + scan +
                           "'")
                              .c_str()),
              0);
    InstallVectorizeDialogs();
    InstallVectorDialogs();
    CZelView *view = OpenImage(scan);
    ASSERT_NE(view, nullptr);
    QWidget *port = view->viewport();

    ASSERT_TRUE(AutoVectorizeCentreLines());
    const std::vector<const CChain *> traced = LinesNow();
    ASSERT_GT(traced.size(), 1000u);

    // One character of the drawing number boxed, then Detect Text Blocks.
    view->ScrollToPoint(POINT{1300, 2190}, FALSE);
    Pump(50);
    Drag(port, QPoint(view->ImageToClientX(1200), view->ImageToClientY(2172)),
         QPoint(view->ImageToClientX(1226), view->ImageToClientY(2209)));
    ASSERT_TRUE(view->Port().HasSelection());
    Trigger(frame, ID_VECTOR_DETECT_TEXT_BLOCKS);
    const int blocks = doc->Vectors().TextBlocks().GetCount();
    ASSERT_GT(blocks, 10);

    // The digits of the drawing number trained: 2, 0, 2, 2, 0, 0, 1.
    std::vector<RECT> digits;
    for (const CBox *b : doc->Vectors().TextBlocks())
        if (b->m_rect.left >= kDrawingNumber.left && b->m_rect.right <= kDrawingNumber.right &&
            b->m_rect.top >= kDrawingNumber.top && b->m_rect.bottom <= kDrawingNumber.bottom)
            digits.push_back(b->m_rect);
    ASSERT_EQ(digits.size(), 7u) << "one block per digit of 2022001";
    std::sort(digits.begin(), digits.end(), [](const RECT &a, const RECT &b) { return a.left < b.left; });
    for (size_t i : {0u, 1u, 6u})
        doc->Vectors().EditCharacters()->AddTrainingChar(doc->Raster().Image(), doc->Raster().Thresholds(), digits[i],
                                                         "2022001"[i]);

    // Convert: the status bar says how many lines went; Edit > Undo.
    const int removed = Convert();
    std::printf("candle: %zu lines, %d blocks, %d removed, %d notes\n", traced.size(), blocks, removed,
                doc->Vectors().Notes().GetCount());
    ASSERT_GT(removed, 0) << ui.status;
    EXPECT_EQ(static_cast<int>(traced.size()) - removed, doc->Vectors().Lines().GetCount());
    EXPECT_GT(doc->Vectors().Notes().GetCount(), 0);
    EXPECT_TRUE(doc->Vectors().TextBlocks().IsEmpty());
    bool numberRead = false;
    for (const CNote *n : doc->Vectors().Notes())
        numberRead = numberRead || n->m_text == "2022001";
    EXPECT_TRUE(numberRead) << "the drawing number reads as one note";
    Picture("text_notes_converted.png");
    Trigger(frame, ID_EDIT_UNDO);
    ExpectAsBefore(traced, blocks, "Edit > Undo");
    Picture("text_notes_undone.png");

    // The tool bar's Undo, and Ctrl+Z.
    EXPECT_EQ(Convert(), removed);
    Trigger(frame, ID_EDIT_UNDO, true);
    ExpectAsBefore(traced, blocks, "the tool bar's Undo");
    EXPECT_EQ(Convert(), removed);
    CtrlKey(port, Qt::Key_Z, QStringLiteral("\x1a"));
    ExpectAsBefore(traced, blocks, "Ctrl+Z");

    // Layer 0 locked in Edit > Layer Define: the notes come, no line goes.
    bool seen = false;
    WhenModal<CLayerManDlg>(
        [](CLayerManDlg *d) {
            d->List()->item(0)->setSelected(true);
            d->Press(QStringLiteral("&Lock/Unlock"));
            d->Press(QStringLiteral("OK"));
        },
        &seen);
    Trigger(frame, ID_EDIT_LAYER_DEFINE);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(doc->Vectors().Layers().GetAt(0).IsLocked());
    EXPECT_EQ(Convert(), 0);
    EXPECT_NE(ui.status.find("kept on locked layers: " + std::to_string(removed)), std::string::npos) << ui.status;
    EXPECT_EQ(LinesNow(), traced);
    EXPECT_GT(doc->Vectors().Notes().GetCount(), 0);
    Picture("text_notes_locked.png");
    Trigger(frame, ID_EDIT_UNDO);
    ExpectAsBefore(traced, blocks, "undo with layer 0 locked");
}
