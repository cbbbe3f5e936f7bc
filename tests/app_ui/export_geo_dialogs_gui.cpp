// "MIF File Parameters", "SDL Export Options" and "IGES Export" over their
// models, for a document without georeference, with 3 control points and
// with a world file; and File > Export Vector through each of them, which
// must write what the document writes with the same answers.
#include <fstream>
#include <iterator>
#include <sstream>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "formats/ui/ExportDlgs.h"
#include "raster/RasterImage.h"
#include "res/Resource.h"
#include "vector/AttribList.h"
#include "support/TestSupport.h"

namespace {

// The three document states the dialogs are checked in.
struct State {
    const char *name;
    int controlPoints;
    bool world;
    int methodShown;      // the button the MIF, SDL and IGES dialogs start on (-1 none)
    bool fitEnabled;      // Bi-Linear and Triangulation
};

const State kStates[] = {
    {"plain", 0, false, 0, false},
    {"3 control points", 3, false, 1, true},
    {"world file", 0, true, 3, false},
};

CExportFacts FactsOf(const State &s)
{
    CExportFacts f;
    f.controlPointCount = s.controlPoints;
    f.worldTransform = s.world;
    f.hasLines = true;
    f.hasNotes = true;
    return f;
}

} // namespace

TEST(GeoExportDialogs, InitialValuesAndEnableRulesByDocumentState)
{
    CRasterImage image;
    for (const State &s : kStates) {
        SCOPED_TRACE(s.name);
        const CExportFacts facts = FactsOf(s);

        CMifExportOptions mif(&facts);
        CMIFDialog mifDlg(mif);
        EXPECT_EQ(mifDlg.ParameterRecord()->text(), QStringLiteral("\"Mercator\", 10, 62, \"m\", 0"));
        // Without a georeference the coordinates go out as they are: the
        // dialog starts on Non-Earth in metres, as the file declares them.
        const bool plain = s.methodShown == 0;
        EXPECT_EQ(mifDlg.UnitName()->currentText(), plain ? QStringLiteral("meters") : QStringLiteral("inches"));
        EXPECT_EQ(mifDlg.UnitName()->count(), 8);
        EXPECT_EQ(mifDlg.UnitName()->itemText(0), QStringLiteral("centimeters")); // sorted
        EXPECT_TRUE(mifDlg.KindButton(plain ? kMifNonEarth : kMifLatLong)->isChecked());
        EXPECT_TRUE(mifDlg.Lines()->isChecked() && mifDlg.Notes()->isChecked() && mifDlg.CreateMid()->isChecked());
        EXPECT_FALSE(mifDlg.Points()->isChecked() || mifDlg.Regions()->isChecked());
        for (int b = 0; b <= 4; b++)
            EXPECT_EQ(mifDlg.MethodButton(b)->isChecked(), b == s.methodShown) << b;
        EXPECT_EQ(mifDlg.MethodButton(1)->isEnabled(), s.fitEnabled);
        EXPECT_EQ(mifDlg.MethodButton(2)->isEnabled(), s.fitEnabled);
        EXPECT_EQ(mifDlg.MethodButton(3)->isEnabled(), s.world);
        EXPECT_TRUE(mifDlg.MethodButton(0)->isEnabled() && mifDlg.MethodButton(4)->isEnabled());

        CSdlExportOptions sdl(&facts);
        CSDLDialog sdlDlg(sdl);
        EXPECT_TRUE(sdlDlg.Lines()->isEnabled() && sdlDlg.Lines()->isChecked());
        EXPECT_FALSE(sdlDlg.Points()->isEnabled() || sdlDlg.Points()->isChecked()); // the document has no points
        EXPECT_TRUE(sdlDlg.Text()->isEnabled() && sdlDlg.Text()->isChecked());
        EXPECT_TRUE(sdlDlg.MethodButton(s.methodShown < 0 ? 0 : s.methodShown)->isChecked());
        EXPECT_EQ(sdlDlg.MethodButton(4), nullptr); // no Vertical Flip in SDL
        EXPECT_EQ(sdlDlg.MethodButton(1)->isEnabled(), s.fitEnabled);
        EXPECT_EQ(sdlDlg.MethodButton(3)->isEnabled(), s.world);
        EXPECT_FALSE(sdlDlg.Merge()->isEnabled() || sdlDlg.Merge()->isChecked()); // no attribute file

        CIgesExportOptions iges(&facts);
        CIGESDlg igesDlg(iges, image);
        // IGES starts from the same mapping; without one, from Don't Apply.
        EXPECT_TRUE(igesDlg.MethodButton(s.methodShown < 0 ? kIgesDontApply : s.methodShown)->isChecked());
        EXPECT_EQ(igesDlg.MethodButton(kIgesBiLinear)->isEnabled(), s.fitEnabled);
        EXPECT_EQ(igesDlg.MethodButton(kIgesTriangulation)->isEnabled(), s.fitEnabled);
        EXPECT_EQ(igesDlg.MethodButton(kIgesUseTfw)->isEnabled(), s.world);
        EXPECT_FALSE(igesDlg.MethodButton(kIgesPaperSpace)->isEnabled()); // no resolution
        EXPECT_TRUE(igesDlg.MethodButton(kIgesFlipVertical)->isEnabled());
    }
    // With 3 control points and a world file every export starts with the
    // same mapping, the control points' bi-linear fit, so that two exports
    // of one sheet overlay.
    CExportFacts both = FactsOf(kStates[1]);
    both.worldTransform = true;
    CMifExportOptions mif(&both);
    EXPECT_TRUE(CMIFDialog(mif).MethodButton(1)->isChecked());
    CSdlExportOptions sdl(&both);
    EXPECT_TRUE(CSDLDialog(sdl).MethodButton(1)->isChecked());
    CIgesExportOptions bothIges(&both);
    EXPECT_TRUE(CIGESDlg(bothIges, image).MethodButton(kIgesBiLinear)->isChecked());
    // A resolution offers Paper Space.
    image.xResolution = 300.0f;
    CIgesExportOptions iges(&both);
    EXPECT_TRUE(CIGESDlg(iges, image).MethodButton(kIgesPaperSpace)->isEnabled());
}

TEST(GeoExportDialogs, OkWritesTheChoicesBackCancelDoesNot)
{
    const CExportFacts facts = FactsOf(kStates[0]);
    CMifExportOptions mif(&facts);
    {
        CMIFDialog d(mif);
        d.KindButton(kMifEarth)->setChecked(true);
        d.reject();
    }
    EXPECT_EQ(mif.coordinateKind, kMifNonEarth);
    {
        CMIFDialog d(mif);
        d.KindButton(kMifNonEarth)->setChecked(true);
        d.UnitName()->setCurrentText(QStringLiteral("kilometers"));
        d.MethodButton(4)->setChecked(true);
        d.Regions()->setChecked(true);
        d.CreateMid()->setChecked(false);
        d.accept();
    }
    EXPECT_EQ(mif.CoordSysClause(), "CoordSys Nonearth\nUnits \"km\"");
    EXPECT_EQ(mif.method, 4);
    EXPECT_EQ(mif.regions, TRUE);
    EXPECT_EQ(mif.createMid, FALSE);
    {
        // A typed unit name is taken as it stands.
        CMIFDialog d(mif);
        d.UnitName()->setCurrentText(QStringLiteral("furlongs"));
        d.accept();
    }
    EXPECT_EQ(mif.unitName, "furlongs");
    EXPECT_EQ(mif.CoordSysClause(), ""); // metres, on a sheet without georeference: the default line

    // "Find SDA File": the chosen file fills the path and offers merging;
    // the check box keeps its state until the user ticks it.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CSdlExportOptions sdl(&facts);
    CSDLDialog d(sdl);
    ui.fileNames.push_back("/maps/names");
    d.OnFindSda();
    EXPECT_EQ(d.PathLabel()->text(), QStringLiteral("/maps/names.sda"));
    EXPECT_TRUE(d.Merge()->isEnabled());
    EXPECT_FALSE(d.Merge()->isChecked());
    d.OnFindSda(); // cancelled: nothing changes
    EXPECT_EQ(d.PathLabel()->text(), QStringLiteral("/maps/names.sda"));
    d.Merge()->setChecked(true);
    d.accept();
    EXPECT_EQ(sdl.MergedAttributePath(), "/maps/names.sda");
}

// --- Through the menu ---

class GeoExportCommandTest : public StartedAppFixture {
protected:
    CZelDoc *OpenProject()
    {
        project = dir.File("roads.prj");
        std::ofstream(project, std::ios::binary) << ReadFileBytes(std::string(ZEL_TEST_DATA) + "/app/project_v9.prj");
        EXPECT_NE(app->OpenDocumentFile(project), nullptr);
        Pump();
        return frame->ActiveDocument();
    }

    // Export Vector to path, the dialog of type T answered by act.
    template <class T> void ExportThroughMenu(const std::string &path, std::function<void(T *)> act)
    {
        ui.fileNames.push_back(path);
        bool seen = false;
        WhenModal<T>(act, &seen);
        EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_EXPORT_VECTOR));
        Pump();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    }

    std::string project;
};

// IGES records without the global section, which holds the time of writing.
std::string WithoutGlobalSection(const std::string &iges)
{
    std::istringstream in(iges);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.size() < 73 || line[72] != 'G')
            kept += line + "\n";
    return kept;
}

TEST_F(GeoExportCommandTest, EachDialogWritesWhatTheDocumentWritesWithTheSameAnswers)
{
    CZelDoc *doc = OpenProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->Vectors().Lines().IsEmpty());
    CZelDoc same;
    ASSERT_TRUE(same.OnOpenDocument(project.c_str()));
    const CExportFacts facts = GetExportFacts(same);

    // MIF: Non-Earth in feet, regions for closed lines, with its MID file.
    ExportThroughMenu<CMIFDialog>(dir.File("roads.mif"), [](CMIFDialog *d) {
        d->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/export_mif_dialog.png"));
        d->KindButton(kMifNonEarth)->setChecked(true);
        d->UnitName()->setCurrentText(QStringLiteral("feet"));
        d->Regions()->setChecked(true);
        d->MethodButton(0)->setChecked(true);
        d->accept();
    });
    CMifExportOptions mif(&facts);
    mif.coordinateKind = kMifNonEarth;
    mif.unitName = "feet";
    mif.regions = TRUE;
    mif.method = 0;
    ASSERT_TRUE(same.ExportVector(dir.File("expected.mif").c_str(), kExportMif, CVectorExport::Given(mif)));
    const std::string mifBytes = ReadFileBytes(dir.File("roads.mif"));
    EXPECT_NE(mifBytes.find("Units \"ft\""), std::string::npos);
    EXPECT_EQ(mifBytes, ReadFileBytes(dir.File("expected.mif")));
    EXPECT_EQ(ReadFileBytes(dir.File("roads.MID")), ReadFileBytes(dir.File("expected.MID")));

    // SDL: an attribute file found in the dialog names the features and
    // becomes the document's.
    const std::string sda = dir.File("names.sda");
    CAttribList names;
    const long firstId = static_cast<long>(doc->Vectors().Lines().GetHead()->m_id);
    names.AddEntry(firstId, "Main Road", "paved");
    ASSERT_TRUE(names.WriteSdaFile(sda.c_str()));
    ExportThroughMenu<CSDLDialog>(dir.File("roads.sdl"), [this, sda](CSDLDialog *d) {
        ui.fileNames.push_back(sda);
        d->OnFindSda();
        d->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/export_sdl_dialog.png"));
        d->Merge()->setChecked(true);
        d->MethodButton(0)->setChecked(true);
        d->accept();
    });
    EXPECT_EQ(doc->Settings().attributePath, sda);
    CSdlExportOptions sdl(&facts);
    sdl.method = 0;
    sdl.SetAttributePath(sda);
    sdl.mergeAttributes = TRUE;
    ASSERT_TRUE(same.ExportVector(dir.File("expected.sdl").c_str(), kExportSdl, CVectorExport::Given(sdl)));
    const std::string sdlBytes = ReadFileBytes(dir.File("roads.sdl"));
    EXPECT_NE(sdlBytes.find("\"Main Road\""), std::string::npos);
    EXPECT_EQ(sdlBytes, ReadFileBytes(dir.File("expected.sdl")));

    // IGES: Flip Vertical.
    ExportThroughMenu<CIGESDlg>(dir.File("roads.igs"), [](CIGESDlg *d) {
        d->MethodButton(kIgesFlipVertical)->setChecked(true);
        d->accept();
    });
    CIgesExportOptions iges(&facts);
    iges.method = kIgesFlipVertical;
    ASSERT_TRUE(same.ExportVector(dir.File("expected.igs").c_str(), kExportIges, CVectorExport::Given(iges)));
    const std::string igesBytes = ReadFileBytes(dir.File("roads.igs"));
    ASSERT_FALSE(igesBytes.empty());
    EXPECT_EQ(WithoutGlobalSection(igesBytes), WithoutGlobalSection(ReadFileBytes(dir.File("expected.igs"))));

    // Cancel writes nothing and says nothing.
    ExportThroughMenu<CIGESDlg>(dir.File("cancelled.igs"), [](CIGESDlg *d) { d->reject(); });
    EXPECT_FALSE(std::ifstream(dir.File("cancelled.igs")).good());
}
