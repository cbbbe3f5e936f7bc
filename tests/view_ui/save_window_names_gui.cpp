// Save Window writes BMP bytes, so only under a BMP name: another name is
// asked about, never written as it stands.
#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>

#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "view/window/ViewPrint.h"

TEST(SaveWindowNames, OnlyABmpNameIsWrittenOtherNamesAreAskedAbout)
{
    TempDir dir;
    struct Case {
        const char *typed;
        Answer answer;  // to the question, when one is asked
        bool asked;
        const char *written; // "" when nothing is written
    };
    for (const Case &c : {Case{"shot.bmp", Answer::No, false, "shot.bmp"}, Case{"shot.BMP", Answer::No, false, "shot.BMP"},
                          Case{"shot", Answer::No, false, "shot.bmp"}, Case{"view.png", Answer::Yes, true, "view.bmp"},
                          Case{"other.png", Answer::No, true, ""}}) {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        ui.fileNames.push_back(dir.File(c.typed));
        ui.answers.push_back(c.answer);
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        SaveWindowPictureAsked(picture, "Save Window");
        bool asked = false;
        for (const auto &e : ui.events)
            asked = asked || e.kind == "yesno";
        EXPECT_EQ(asked, c.asked) << c.typed;
        if (std::string(c.written) != c.typed) {
            EXPECT_FALSE(std::filesystem::exists(dir.File(c.typed))) << c.typed;
        }
        if (*c.written) {
            const std::string bytes = ReadFileBytes(dir.File(c.written));
            ASSERT_GE(bytes.size(), 2u) << c.written;
            EXPECT_EQ(bytes.substr(0, 2), "BM") << c.written;
            std::filesystem::remove(dir.File(c.written));
        }
    }
}
