// "Export To ArcView Shape File" over its model: the initial choices, the
// methods the document can offer, and the values written back on OK only.
#include <QCheckBox>
#include <QRadioButton>

#include "AppFixture.h"
#include "formats/ui/ExportDlgs.h"

TEST(ShapefileDialog, ShowsTheModelAndWritesItBackOnOkOnly)
{
    CExportFacts facts;
    facts.controlPointCount = 3;
    facts.worldTransform = true;
    CShpExportOptions options(&facts);
    {
        CAVDialog dialog(options);
        EXPECT_TRUE(dialog.LayerButton(kShpLines)->isChecked());
        EXPECT_TRUE(dialog.MethodButton(1)->isChecked()); // the mapping every export starts with: bi-linear
        EXPECT_TRUE(dialog.MethodButton(2)->isEnabled());
        EXPECT_FALSE(dialog.Polygons()->isChecked());
        EXPECT_FALSE(dialog.IdAsZ()->isChecked());
        dialog.LayerButton(kShpNotes)->setChecked(true);
        dialog.reject();
    }
    EXPECT_EQ(options.layer, kShpLines);

    CShpExportOptions plain(nullptr);
    CAVDialog dialog(plain);
    EXPECT_TRUE(dialog.MethodButton(0)->isChecked());
    EXPECT_FALSE(dialog.MethodButton(1)->isEnabled());
    EXPECT_FALSE(dialog.MethodButton(3)->isEnabled());
    dialog.LayerButton(kShpPoints)->setChecked(true);
    dialog.MethodButton(4)->setChecked(true);
    dialog.Polygons()->setChecked(true);
    dialog.IdAsZ()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(plain.layer, kShpPoints);
    EXPECT_EQ(plain.method, 4);
    EXPECT_EQ(plain.polygons, TRUE);
    EXPECT_EQ(plain.idAsZ, TRUE);
}
