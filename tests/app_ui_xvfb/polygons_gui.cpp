// Polygons from the Vector menu in a real window, as a person builds them
// on a map of closed regions: Auto Vectorize, Create Polygon Layer with a
// preview by Apply, points placed with the point editor, Label Polygons
// with Points, and the polygons exported as a shapefile whose faces, areas
// and IDs GDAL reads back. The map is drawn by the test: six rectangles of
// known size, each with a small gap in its outline. The main window's pictures are kept in
// the build folder for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "app_ui_xvfb/XvfbInput.h"
#include "formats/ui/ExportDlgs.h"
#include "support/Commands.h"
#include "vector/Layer.h"
#include "vector/PolygonDlgModels.h"
#include "vector/ui/LineParamDlgs.h"
#include "view/LineDialogs.h"

namespace {

// Six rectangles of 170 x 150 pixels between the centres of their lines,
// drawn 4 pixels wide, each with a gap of 4 pixels in its top side as a
// scan of a worn drawing has them: traced, each is one open line.
const int kLeft = 40, kTop = 40, kWidth = 170, kHeight = 150, kStepX = 200, kStepY = 180;

QPoint CellCentre(int column, int row)
{
    return QPoint(kLeft + column * kStepX + kWidth / 2, kTop + row * kStepY + kHeight / 2);
}

std::string DrawCellMap(const std::string &path)
{
    QImage map(640, 420, QImage::Format_Grayscale8);
    map.fill(255);
    QPainter p(&map);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++) {
            const int x = kLeft + c * kStepX, y = kTop + r * kStepY;
            p.drawRect(x - 2, y - 2, kWidth / 2, 4);
            p.drawRect(x + kWidth / 2 + 2, y - 2, kWidth - kWidth / 2, 4);
            p.drawRect(x - 2, y + kHeight - 2, kWidth + 4, 4);
            p.drawRect(x - 2, y - 2, 4, kHeight + 4);
            p.drawRect(x + kWidth - 2, y - 2, 4, kHeight + 4);
        }
    p.end();
    EXPECT_TRUE(map.save(QString::fromStdString(path)));
    return path;
}

void Save(CMainFrame *frame, const char *name)
{
    Pump(50);
    frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
}

QPushButton *OkButton(QDialog *d)
{
    auto *box = d->findChild<QDialogButtonBox *>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

} // namespace

class PolygonsXvfbTest : public ScanXvfbFixture {};

TEST_F(PolygonsXvfbTest, BuildAndLabelPolygonsFromTheVectorMenu)
{
    // The line dialogs as the desktop shows them, for this test only: the
    // other tests take the values shown.
    struct RestoreLineDialogs {
        CLineDialogs *previous = Prompts<CLineDialogs>::Get();
        ~RestoreLineDialogs() { Prompts<CLineDialogs>::Set(previous); }
    } restore;
    InstallVectorizeDialogs();
    InstallLineDialogs();
    CPolygonDlg::LastTolerance() = 1;
    CZelView *view = OpenImage(DrawCellMap(dir.File("cells.png")));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Enabled(frame, ID_VECTOR_CREATE_POLYGONS)) << "no lines yet";

    ASSERT_TRUE(AutoVectorizeCentreLines());
    const int traced = doc->Vectors().Lines().GetCount();
    ASSERT_GT(traced, 0);

    // Vector > Create Polygon Layer...: a tolerance that bridges the gaps
    // (the traced ends lie 9 pixels apart);
    // Apply shows the polygons at once and cannot be pressed again; OK
    // keeps them.
    bool seen = false;
    int afterApply = 0;
    bool applyOffAfterApply = false;
    WhenModal<CLineParamDlg>(
        [&](CLineParamDlg *d) {
            EXPECT_EQ(d->windowTitle(), "Create Closed Polygons");
            d->Edit(167)->setText("10");
            d->ApplyButton()->click();
            afterApply = doc->Vectors().Lines().GetCount();
            applyOffAfterApply = !d->ApplyButton()->isEnabled();
            Save(frame, "polygons_preview.png");
            d->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/polygons_dialog.png"));
            OkButton(d)->click();
        },
        &seen);
    Trigger(frame, ID_VECTOR_CREATE_POLYGONS);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(applyOffAfterApply);
    ASSERT_EQ(doc->Vectors().Layers().GetCount(), 2);
    const CLayer &layer = doc->Vectors().Layers().GetAt(1);
    EXPECT_EQ(layer.m_name, "Polygon1");
    std::vector<const CChain *> polygons;
    for (const CChain *c : doc->Vectors().Lines())
        if (c->m_layer == layer.m_id)
            polygons.push_back(c);
    EXPECT_EQ(static_cast<int>(polygons.size()), 6) << "one polygon per rectangle";
    EXPECT_EQ(afterApply, traced + static_cast<int>(polygons.size()));
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), afterApply) << "OK after Apply builds nothing more";

    // A point in every rectangle with the point editor, then Done; Edit >
    // Auto Point IDs numbers them from 101.
    EXPECT_FALSE(Enabled(frame, ID_VECTOR_LABEL_POLYGONS)) << "no points yet";
    Trigger(frame, ID_EDIT_POINT_EDITOR);
    Trigger(frame, ID_POINT_NEW);
    QWidget *port = view->viewport();
    const CViewport &s = view->Port();
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++) {
            const QPoint centre = CellCentre(c, r);
            Click(port, QPoint(s.ImageToClientX(centre.x()), s.ImageToClientY(centre.y())));
        }
    Trigger(frame, ID_TOOL_DONE, true);
    ASSERT_EQ(doc->Vectors().Points().GetCount(), 6);
    seen = false;
    WhenModal<CLineParamDlg>(
        [](CLineParamDlg *d) {
            d->Edit(138)->setText("101");
            d->Check(239)->setChecked(false);
            OkButton(d)->click();
        },
        &seen);
    Trigger(frame, ID_EDIT_AUTO_POINT_IDS);
    ASSERT_TRUE(seen);

    // Vector > Label Polygons with Points..., closed polygons only.
    seen = false;
    WhenModal<CLineParamDlg>(
        [](CLineParamDlg *d) {
            EXPECT_EQ(d->windowTitle(), "Label Polygons with Points");
            EXPECT_EQ(d->Radios(232)->checkedId(), 0);
            OkButton(d)->click();
        },
        &seen);
    Trigger(frame, ID_VECTOR_LABEL_POLYGONS);
    ASSERT_TRUE(seen);
    // Each cell has the ID of its own point; the traced lines keep theirs.
    std::map<float, double> areaById;
    for (const CChain *p : polygons) {
        const PtItem *inside = nullptr;
        for (const PtItem *pt : doc->Vectors().Points())
            if (p->PointInPolygon(CPointf(pt->x, pt->y)))
                inside = pt;
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(p->m_id, inside->id);
        areaById[p->m_id] = std::abs(p->GetArea());
    }
    EXPECT_EQ(areaById.size(), 6u) << "six different IDs";
    Save(frame, "polygons_labelled.png");

    // File > Export Vector as a shapefile, closed lines as polygons: GDAL
    // reads six polygons with the IDs and areas of the cells.
    const std::string shp = dir.File("cells.shp");
    ui.fileNames.push_back(shp);
    seen = false;
    WhenModal<CAVDialog>(
        [](CAVDialog *d) {
            d->LayerButton(kShpLines)->setChecked(true);
            d->Polygons()->setChecked(true);
            d->accept();
        },
        &seen);
    Trigger(frame, ID_FILE_EXPORT_VECTOR);
    ASSERT_TRUE(seen);
    const std::string out = testcmd::RunCapture("ogrinfo -ro -al -geom=NO -sql 'SELECT *, OGR_GEOM_AREA AS AREA FROM cells' '" +
                                                shp + "' 2>&1");
    EXPECT_NE(out.find("Geometry: Polygon"), std::string::npos) << out;
    std::map<float, double> gdalAreaById;
    const std::regex feature(R"(\n  (ID) \(\w+\) = ([-0-9.]+)\n(?:  \w+ \(\w+\) = [^\n]*\n)*?  AREA \(\w+\) = ([-0-9.e+]+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), feature); it != std::sregex_iterator(); ++it)
        gdalAreaById[std::stof((*it)[2])] = std::stod((*it)[3]);
    ASSERT_EQ(gdalAreaById.size(), 6u) << out;
    double total = 0.0;
    for (const auto &[id, area] : areaById) {
        ASSERT_EQ(gdalAreaById.count(id), 1u) << "ID " << id << "\n" << out;
        EXPECT_NEAR(gdalAreaById[id], area, area * 1e-3) << "ID " << id;
        total += gdalAreaById[id];
    }
    // The rectangles between the centre lines, less what the traced
    // corners cut off.
    const double drawn = 6.0 * kWidth * kHeight;
    EXPECT_NEAR(total, drawn, drawn * 0.02);
    std::printf("traced lines: %d, polygons: %zu, shapefile area %.0f of %.0f\n", traced, polygons.size(), total,
                drawn);
}
