// Export choices: the mapping methods' numberings, the option models'
// initial values and enable rules, the prompt, and the format codes.
#include <gtest/gtest.h>

#include <cstdio>

#include "formats/ExportTestSupport.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "app/VectorExportCommands.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

// Buttons count from Don't Apply = 0, the stored and import numbers from Bi-Linear = 0, so a
// method's stored number is its button less one: Use TFW is button 3, stored 2, import 2. Vertical
// Flip, button 4, is stored as 3 and has no import number.
TEST(MappingMethod, NumberingsConvertThroughOneEnum)
{
    struct Case {
        int button;
        int stored;
        int import;
    };
    // Don't Apply and no button are both remembered as "none".
    const Case cases[] = {{-1, -1, -1}, {0, -1, -1}, {1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 3, -1}};
    for (const Case &c : cases) {
        const MappingMethod m = MappingMethodFromButton(c.button);
        // The trip back to the button keeps 0 and -1 apart, so Don't Apply and "nothing chosen"
        // must be different enum values even though both are stored as -1.
        EXPECT_EQ(MappingMethodToButton(m), c.button);
        EXPECT_EQ(MappingMethodToStored(m), c.stored) << c.button;
        EXPECT_EQ(MappingMethodToImport(m), c.import) << c.button;
        // The way back is tested for real numbers alone: -1 stands for two methods and cannot tell
        // which one was meant.
        if (c.stored >= 0) {
            EXPECT_EQ(MappingMethodFromStored(c.stored), m);
        }
        if (c.import >= 0) {
            EXPECT_EQ(MappingMethodFromImport(c.import), m);
        }
    }
    // Out of range: nothing chosen. A project file's 16-bit -1 comes back as 65535.
    for (int v : {5, -2, 99})
        EXPECT_EQ(MappingMethodFromButton(v), MappingMethod::None) << v;
    for (int v : {-1, 4, 65535})
        EXPECT_EQ(MappingMethodFromStored(v), MappingMethod::None) << v;
    // The number 3 is valid as a stored method but not as an import one, so the two conversions
    // must not be swapped.
    EXPECT_EQ(MappingMethodFromImport(3), MappingMethod::None);
}

// Three control points enable both fits, buttons 1 and 2, and a world transform enables button 3,
// while buttons 0 and 4 need neither. The initial method is Bi-Linear if it can be fitted, then
// the world file, then Don't Apply. Two points are one short and give 0; five points with a world
// file give 1.
TEST(ExportOptions, ArcDialogInitialValuesAndEnableRules)
{
    struct Case {
        int controlPoints;
        bool world;
        int method;
        bool fits, tfw;
    };
    const Case cases[] = {
        {0, false, 0, false, false}, {2, false, 0, false, false}, {3, false, 1, true, false},
        {0, true, 3, false, true},    {5, true, 1, true, true},
    };
    for (const Case &c : cases) {
        CExportFacts facts;
        facts.controlPointCount = c.controlPoints;
        facts.worldTransform = c.world;
        CArcExportOptions o(&facts);
        EXPECT_EQ(o.method, c.method) << c.controlPoints << " " << c.world;
        EXPECT_EQ(o.saveIdAsInteger, TRUE);
        EXPECT_TRUE(o.IsMethodEnabled(0));
        EXPECT_TRUE(o.IsMethodEnabled(4));
        EXPECT_EQ(o.IsMethodEnabled(1), c.fits);
        EXPECT_EQ(o.IsMethodEnabled(2), c.fits);
        EXPECT_EQ(o.IsMethodEnabled(3), c.tfw);
    }
    // Without facts nothing is preselected and the fits are disabled, but Vertical Flip, which
    // needs no georeference, stays enabled.
    CArcExportOptions none(nullptr);
    EXPECT_EQ(none.method, -1);
    EXPECT_FALSE(none.IsMethodEnabled(1));
    EXPECT_TRUE(none.IsMethodEnabled(4));
}

TEST(ExportOptions, XyzDialogInitialValuesAndEnableRules)
{
    CExportFacts facts;
    facts.hasLines = true;
    facts.controlPointCount = 3;
    CXyzExportOptions o(&facts);
    // The boxes follow what the facts say is there: hasLines was set, points were not mentioned,
    // so the points box starts off and cannot be switched on.
    EXPECT_EQ(o.lines, TRUE);
    EXPECT_EQ(o.points, FALSE);
    EXPECT_TRUE(o.IsLinesEnabled());
    EXPECT_FALSE(o.IsPointsEnabled());
    EXPECT_EQ(o.method, 1); // Bi-Linear with control points, as every export
    EXPECT_TRUE(o.IsMethodEnabled(1));
    EXPECT_FALSE(o.IsMethodEnabled(3));
    EXPECT_FALSE(o.IsMethodEnabled(4)); // no Vertical Flip here
    facts.worldTransform = true;
    facts.controlPointCount = 0;
    // A new model is built after the facts change, because the initial method is chosen in the
    // constructor.
    EXPECT_EQ(CXyzExportOptions(&facts).method, 3);
}

// Two exports of one georeferenced sheet overlay: every dialog starts with
// the mapping the user chose last, else Bi-Linear, else the world file.
TEST(ExportOptions, EveryExportStartsWithTheSameMapping)
{
    struct Case {
        int controlPoints;
        bool world;
        int stored;
        MappingMethod expected;
    };
    // A remembered method wins only if the document can still carry it out. Stored 0, Bi-Linear,
    // without control points falls back to the world file, and stored 3, Vertical Flip, is passed
    // over for Bi-Linear.
    const Case cases[] = {
        {0, false, -1, MappingMethod::None},         {3, false, -1, MappingMethod::BiLinear},
        {0, true, -1, MappingMethod::UseTfw},        {3, true, -1, MappingMethod::BiLinear},
        {3, false, 1, MappingMethod::Triangulation}, {3, true, 2, MappingMethod::UseTfw},
        {0, true, 0, MappingMethod::UseTfw},         {3, false, 3, MappingMethod::BiLinear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.controlPoints) + " " + std::to_string(c.world) + " " + std::to_string(c.stored));
        CExportFacts facts;
        facts.controlPointCount = c.controlPoints;
        facts.worldTransform = c.world;
        facts.storedMappingMethod = c.stored;
        EXPECT_EQ(DefaultExportMapping(facts), c.expected);
        // Without a georeference every dialog shows Don't Apply, as the
        // export then writes.
        const int button =
            MappingMethodToButton(c.expected == MappingMethod::None ? MappingMethod::DontApply : c.expected);
        EXPECT_EQ(CArcExportOptions(&facts).method, button);
        EXPECT_EQ(CMifExportOptions(&facts).method, button);
        EXPECT_EQ(CShpExportOptions(&facts).method, button);
        EXPECT_EQ(CXyzExportOptions(&facts).method, button);
        EXPECT_EQ(CSdlExportOptions(&facts).method, button);
        // DXF numbers its coordinate choices differently, with the mapped ones in stored order
        // from kDxfBiLinear: Use TFW, stored as 2, is kDxfBiLinear + 2. Where the other dialogs
        // show Don't Apply, this one starts at paper space. Reordering the kDxf constants would
        // break this sum.
        EXPECT_EQ(CDxfExportOptions(&facts).coordinates,
                  c.expected == MappingMethod::None ? kDxfPaperSpace : kDxfBiLinear + MappingMethodToStored(c.expected));
    }
}

// PresetFromStoredMethod takes over the remembered number without asking whether that choice is
// enabled, unlike the defaults the constructor picks. A caller has to check IsCoordinatesEnabled
// itself.
TEST(ExportOptions, DxfDialogPresetAndEnableRules)
{
    CExportFacts facts;
    CDxfExportOptions o(&facts);
    EXPECT_EQ(o.coordinates, kDxfPaperSpace);
    EXPECT_EQ(o.idAsZ, TRUE);
    EXPECT_EQ(o.lines, TRUE);
    EXPECT_EQ(o.points, TRUE);
    EXPECT_EQ(o.text, TRUE);
    o.PresetFromStoredMethod(-1);
    // A stored -1 means nothing was remembered, and the choice already made stays.
    EXPECT_EQ(o.coordinates, kDxfPaperSpace);
    o.PresetFromStoredMethod(2); // Use TFW, even while its button is disabled
    EXPECT_EQ(o.coordinates, kDxfUseTfw);
    EXPECT_FALSE(o.IsCoordinatesEnabled(kDxfUseTfw));
    o.PresetFromStoredMethod(3); // a remembered Vertical Flip selects no button
    EXPECT_EQ(o.coordinates, 5);
    EXPECT_FALSE(o.IsCoordinatesEnabled(5));
    // Three control points are enough to enable triangulation; pixel space stays enabled beside
    // it.
    facts.controlPointCount = 3;
    EXPECT_TRUE(CDxfExportOptions(&facts).IsCoordinatesEnabled(kDxfTriangulation));
    EXPECT_TRUE(CDxfExportOptions(&facts).IsCoordinatesEnabled(kDxfPixelSpace));
}

// The dialog shows the image's unit by name with one resolution, read from xResolution. Applying
// it finds the unit by searching the typed name, and a name it does not recognise gives unit 1.
TEST(ExportOptions, ResolutionDialogSetsUnitAndBothResolutions)
{
    CZelDoc doc;
    doc.Raster().EditImage()->resolutionUnit = 2;
    doc.Raster().EditImage()->xResolution = 300.0f;
    CResolutionOptions o(doc.Raster().Image());
    EXPECT_EQ(o.unitName, "Inch");
    EXPECT_FLOAT_EQ(o.pixelsPerUnit, 300.0f);

    struct Case {
        const char *name;
        int unit;
    };
    // The search is case-sensitive: "centimeter" is found through "meter".
    const Case cases[] = {{"Centimeter", 3}, {"centimeter", 3}, {"Inch", 2}, {"inch", 1}, {"mm", 1}, {"Pixel", 1}};
    // All names are applied to the same image in turn, so each must overwrite the unit left by the
    // one before: "inch" has to bring the 2 of "Inch" back to 1.
    for (const Case &c : cases) {
        o.unitName = c.name;
        o.pixelsPerUnit = 40.0f;
        o.Apply(*doc.Raster().EditImage());
        EXPECT_EQ(doc.Raster().Image().resolutionUnit, c.unit) << c.name;
        // One number typed in the dialog goes to both axes, though just xResolution was set at the
        // start.
        EXPECT_FLOAT_EQ(doc.Raster().Image().xResolution, 40.0f);
        EXPECT_FLOAT_EQ(doc.Raster().Image().yResolution, 40.0f);
    }
}

// The extension is what follows the last dot of the last path component, in either case, and both
// slash and backslash separate components. So "a.b.Svg" is SVG, while "dir.dxf/map" has no
// extension. Whatever is unknown or empty becomes code 0, GEN.
TEST(ExportCodes, ExtensionChoosesTheFormat)
{
    struct Case {
        const char *path;
        int code;
    };
    const Case cases[] = {
        {"map.dxf", 1},   {"MAP.DXF", 1},       {"map.mif", 2},     {"map.shp", 3},  {"map.xyz", 4},
        {"map.pnt", 5},   {"map.sdl", 6},       {"map.igs", 7},     {"map.IGS", 7},  {"map.iges", 7},
        {"map.svg", 8},   {"map.gen", 0},       {"map.txt", 0},     {"map.arc", 0},  {"map", 0},
        {"map.dxf2", 0},  {"dir.dxf/map", 0},   {"C:\\x.dxf\\m", 0}, {"a.b.Svg", 8}, {"", 0},
        {"map.dem", 9},   {"MAP.GRD", 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VectorExportCodeFromPath(c.path), c.code) << c.path;
    // Point layers have their own, shorter numbering. Code 0 is the fallback here too but stands
    // for PNT, which is 5 among the vector codes, so a code of one table must not be passed on as
    // one of the other.
    EXPECT_EQ(PointExportCodeFromPath("p.dxf"), 1);
    EXPECT_EQ(PointExportCodeFromPath("p.MIF"), 2);
    EXPECT_EQ(PointExportCodeFromPath("p.shp"), 3);
    EXPECT_EQ(PointExportCodeFromPath("p.xyz"), 4);
    EXPECT_EQ(PointExportCodeFromPath("p.pnt"), 0);
    EXPECT_EQ(PointExportCodeFromPath("p.svg"), 0);
}

// Every dialog of the dispatcher: cancelling writes nothing, shows nothing
// and succeeds.
TEST(ExportVector, CancelledOptionsWriteNothingAndSucceed)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ScriptedExportPrompt prompt;
    // A prompt callback that returns false acts as the dialog's Cancel.
    prompt.arc = [](CArcExportOptions &) { return false; };
    prompt.xyz = [](CXyzExportOptions &) { return false; };
    prompt.dxf = [](CDxfExportOptions &, CRasterImage &) { return false; };
    ScopedPrompts<CExportOptionsPrompt> scope(prompt);
    CZelDoc doc;
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{1, 2}, {3, 4}});
    doc.Vectors().EditPoints()->AddPoint(1, 1, 3.0f, 3, 0);
    for (const char *name : {"a.gen", "a.dxf", "a.xyz", "a.pnt"}) {
        const std::string path = dir.File(name);
        EXPECT_EQ(doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path)), TRUE) << name;
        EXPECT_FALSE(FileExists(path)) << name;
    }
    // Four calls show that each of the four names got as far as its dialog, so the files are
    // absent because of the cancelling and not because the export ended earlier.
    EXPECT_EQ(prompt.calls, 4);
    EXPECT_TRUE(rec.Messages().empty());
    // A cancelled export must not be remembered: neither the path nor the mapping method changes,
    // or the next dialog would start from a choice never confirmed.
    EXPECT_EQ(doc.Settings().vectorPath, "");
    EXPECT_EQ(doc.Settings().mappingMethod, -1);
}

TEST(ExportVector, PromptSeesInitialValuesAndBatchRunsAreNotAsked)
{
    TempDir dir;
    ScriptedExportPrompt prompt;
    // A value no button has, so the check below fails if the callback was never run.
    int seenMethod = -99;
    prompt.arc = [&](CArcExportOptions &o) {
        seenMethod = o.method;
        o.saveIdAsInteger = FALSE;
        return true;
    };
    ScopedPrompts<CExportOptionsPrompt> scope(prompt);
    CZelDoc doc;
    // This world file is the identity: it makes Use TFW available and the initial choice, yet (1,
    // 2) is still written as 1.000000,2.000000.
    doc.Georef().EditWorldFile()->Set(1, 0, 0, 0, 1, 0);
    AddLine(*doc.Vectors().EditLines(), 0, 2.5f, {{1, 2}});
    ASSERT_EQ(doc.ExportVector(dir.File("a.gen").c_str(), kExportGen), TRUE);
    EXPECT_EQ(seenMethod, 3);
    EXPECT_EQ(doc.Settings().mappingMethod, 2); // Use TFW remembered as 2
    // The ID 2.5 keeps its decimals because the callback turned saveIdAsInteger off.
    EXPECT_EQ(ReadFileBytes(dir.File("a.gen")), "2.500000\r\n1.000000,2.000000\r\nEND\r\nEND\r\n");

    // A quiet document is exported without asking, so the call count stays at 1. It uses the
    // initial options again and not those of the previous dialog: with integer IDs 2.5 is written
    // as 2.
    doc.SetQuiet(TRUE);
    ASSERT_EQ(doc.ExportVector(dir.File("b.gen").c_str(), kExportGen), TRUE);
    EXPECT_EQ(prompt.calls, 1);
    EXPECT_EQ(ReadFileBytes(dir.File("b.gen")), "2\r\n1.000000,2.000000\r\nEND\r\nEND\r\n");
}

TEST(ExportVector, FormatsWithoutWriterReportAndWriteNothing)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    // Every code of the file dialog has its writer now; a code beyond them
    // still reports.
    const std::string path = dir.File("a.e00");
    EXPECT_EQ(doc.ExportVector(path.c_str(), 99), FALSE);
    EXPECT_FALSE(FileExists(path));
    // Exactly one message, so the refusal is neither silent nor told twice.
    EXPECT_EQ(rec.Messages().size(), 1u);
}

TEST(ExportVector, OptionsOfAnotherFormatAndFormsTheFormatLacksAreRefused)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    // The document holds a line and a point, so no case can be refused merely for having nothing
    // to write.
    AddLine(*doc.Vectors().EditLines(), 0, 2.5f, {{1, 2}, {3, 4}});
    doc.Vectors().EditPoints()->AddPoint(5.0f, 6.0f, 7.0f, 3, 0);
    // The way of exporting has to suit the format: given options must be of the type its writer
    // takes, and batch lines or a point layer are accepted only where the format has such a form.
    struct Case {
        const char *name;
        int format;
        CVectorExport how;
    } cases[] = {
        {"arc options given to DXF", kExportDxf, CVectorExport::Given(CArcExportOptions{})},
        {"nothing given to GEN", kExportGen, CVectorExport::Given(CExportOptionsModel())},
        {"batch lines in SVG", kExportSvg, CVectorExport::BatchLines(FALSE)},
        {"mapped batch lines in IGES", kExportIges, CVectorExport::BatchLines(FALSE, true)},
        {"point layer in SVG", kExportSvg, CVectorExport::PointLayer()},
        {"point layer of no code", PointLayerFormat(7), CVectorExport::PointLayer()},
    };
    for (const Case &c : cases) {
        // The recorder keeps its messages from case to case, so it is emptied to compare this
        // case's alone. The refusal is reported even though the document is quiet.
        rec.events.clear();
        const std::string path = dir.File("refused.out");
        EXPECT_EQ(doc.ExportVector(path.c_str(), c.format, c.how), FALSE) << c.name;
        EXPECT_FALSE(FileExists(path)) << c.name;
        EXPECT_EQ(rec.Messages(), std::vector<std::string>{
                                      "This vector format cannot be written by this version of the program."})
            << c.name;
    }
}

TEST(ExportCommands, ExportVectorChoosesFormatByExtensionAndReportsFailure)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    AddLine(*doc.Vectors().EditLines(), 0, 4, {{1, 2}, {3, 4}});
    // The proposal is the last vector path without its extension, and empty while no path is
    // remembered. The name the user then completes decides the format.
    EXPECT_EQ(ProposedVectorExportName(doc), "");
    doc.Settings().vectorPath = "/data/roads.gen";
    EXPECT_EQ(ProposedVectorExportName(doc), "/data/roads");

    // A name without extension gets the dialog's default ".gen".
    rec.fileNames.push_back(dir.File("plain"));
    // The recorder answers the file dialog with the names queued in fileNames, one per run; an
    // empty queue acts as Cancel, as used further down.
    EXPECT_EQ(RunExportVectorCommand(doc), TRUE);
    EXPECT_TRUE(FileExists(dir.File("plain.gen")));
    EXPECT_EQ(doc.Settings().vectorPath, dir.File("plain.gen"));

    rec.fileNames.push_back(dir.File("lines.DXF"));
    EXPECT_EQ(RunExportVectorCommand(doc), TRUE);
    // The upper-case extension still selects DXF, and the file keeps the name as typed. The 21
    // characters compared reach just to the end of HEADER.
    EXPECT_EQ(ReadFileBytes(dir.File("lines.DXF")).substr(0, 21), "0\r\nSECTION\r\n2\r\nHEADER");

    // Cancel: nothing.
    EXPECT_EQ(RunExportVectorCommand(doc), TRUE);
    EXPECT_TRUE(rec.Messages().empty());

    // The directory does not exist, so the file cannot be opened. The writer and the command each
    // report at their own level, in this order.
    rec.fileNames.push_back(dir.File("missing/lines.gen"));
    EXPECT_EQ(RunExportVectorCommand(doc), FALSE);
    const std::vector<std::string> expected = {"Error saving line data.", "Error saving vector file."};
    EXPECT_EQ(rec.FirstLines(), expected);
    // The reason is told once, by the writer's message.
    EXPECT_EQ(rec.Messages()[0], "Error saving line data.\n" + dir.File("missing/lines.gen") + ": No such file or directory.");
    EXPECT_EQ(rec.Messages()[1], "Error saving vector file.");
}

TEST(ExportCommands, PointLayerAsksAboutMappingFromThreeControlPoints)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    EXPECT_FALSE(CanExportPointLayer(doc));
    EXPECT_EQ(ProposedPointExportName(doc), "*.pnt");
    AddControlPoint(doc, 0, 0, 0, 0);
    AddControlPoint(doc, 10, 0, 10, 0);

    // Two control points: no question, image coordinates.
    rec.fileNames.push_back(dir.File("pts"));
    EXPECT_EQ(RunExportPointLayerCommand(doc), TRUE);
    // A layer without points still gives a valid file, which holds the END line alone.
    EXPECT_EQ(ReadFileBytes(dir.File("pts.pnt")), "END\r\n");
    EXPECT_EQ(doc.Settings().pointPath, dir.File("pts.pnt"));
    EXPECT_EQ(ProposedPointExportName(doc), dir.File("pts.pnt"));
    EXPECT_FALSE(rec.Saw("Apply mapping using the selected control points?"));

    // Three points on one line: asked; Yes fails the fit, then the command's message.
    AddControlPoint(doc, 20, 0, 20, 0);
    // Emptied so that the question found below can only come from this run.
    rec.events.clear();
    rec.answers.push_back(Answer::Yes);
    rec.fileNames.push_back(dir.File("geo.pnt"));
    EXPECT_EQ(RunExportPointLayerCommand(doc), FALSE);
    // The points (0, 0), (10, 0) and (20, 0) all have y = 0, so nothing fixes how the mapping
    // depends on y and the fit must fail.
    const std::vector<std::string> expected = {"Bad control points for mapping, please reselect.",
                                               "Error saving point file."};
    EXPECT_EQ(rec.Messages(), expected);
    EXPECT_TRUE(rec.Saw("Apply mapping using the selected control points?"));
    EXPECT_FALSE(FileExists(dir.File("geo.pnt")));
    // The chosen path is remembered although the export failed, so the next dialog proposes it
    // again.
    EXPECT_EQ(doc.Settings().pointPath, dir.File("geo.pnt"));
}

namespace {

// What a written file is, judged from its bytes alone.
bool IsOfKind(const std::string &ext, const std::string &b)
{
    // The size is compared first because the start position would wrap around for a text shorter
    // than the tail, and compare would throw.
    const auto endsWith = [&b](const std::string &tail) {
        return b.size() >= tail.size() && b.compare(b.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ext == "gen" || ext == "pnt")
        return endsWith("END\r\n") && b.find("ncols") == std::string::npos;
    if (ext == "dxf")
        return b.rfind("0\r\nSECTION", 0) == 0;
    if (ext == "mif")
        return b.rfind("Version 300", 0) == 0;
    // A shapefile begins with a 100-byte header whose first four bytes are the file code 9994,
    // high byte first. The length 4 is given explicitly because a string built from the literal
    // alone would end at its leading zero byte.
    if (ext == "shp")
        return b.size() >= 100 && b.compare(0, 4, std::string("\0\0\x27\x0a", 4)) == 0;
    if (ext == "xyz") {
        double x, y, z;
        return std::sscanf(b.c_str(), "%lf %lf %lf", &x, &y, &z) == 3 && b.find("END") == std::string::npos;
    }
    // The record name carries the ID of the first line in the test below, 100; changing that ID
    // means changing this text.
    if (ext == "sdl") // comments, then a record header per line
        return b.rfind(";", 0) == 0 && b.find("\nL, \"Polyline 100\"") != std::string::npos;
    // IGES files are made of 80-column records with the section letter in column 73, index 72, and
    // the first section is S, the start section.
    if (ext == "igs" || ext == "iges")
        return b.size() > 80 && b[72] == 'S';
    if (ext == "svg")
        return b.find("<svg") != std::string::npos;
    if (ext == "dem") // fixed records of 1024 bytes
        return b.size() >= 1024 && b.size() % 1024 == 0 && b.find("END\r\n") == std::string::npos;
    if (ext == "grd")
        return b.rfind("ncols", 0) == 0;
    // An extension without a rule fails, so a format newly added to the dialog's filters needs a
    // check here before the test passes.
    return false;
}

} // namespace

// File > Export Vector for every format its Save dialog offers: each file
// is of the kind its name promises, never GEN text under another name.
TEST(ExportCommands, EveryOfferedFormatIsWrittenByItsOwnWriter)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 200, 120});
    // Four vertical lines at x = 10, 60, 110 and 160 with the IDs 100 to 130, and a point of 105
    // between them, give the grid and DEM writers values that vary across the sheet.
    for (int i = 0; i < 4; i++)
        AddLine(*doc.Vectors().EditLines(), 0, 100.0f + 10 * i, {{10.0f + 50 * i, 0}, {10.0f + 50 * i, 120}});
    doc.Vectors().EditPoints()->AddPoint(30, 40, 105.0f, 3, 0);
    const std::vector<FileFilterEntry> offered = VectorExportFilters();
    // Stops the test if the filter list is too short; an empty one would otherwise let the loop
    // pass without writing a file.
    ASSERT_GE(offered.size(), 11u);
    for (const FileFilterEntry &entry : offered) {
        // The first pattern counts, less its two leading characters: "*.dem" becomes "dem".
        const std::string ext = entry.patterns.front().substr(2); // "*.dem"
        const std::string path = dir.File("out." + ext);
        rec.fileNames.push_back(path);
        EXPECT_EQ(RunExportVectorCommand(doc), TRUE) << entry.description;
        EXPECT_TRUE(IsOfKind(ext, ReadFileBytes(path))) << entry.description << ":\n" << ReadFileBytes(path).substr(0, 200);
    }
    // The shapefile's set of lines has its points beside it, and says so.
    EXPECT_EQ(rec.Messages(), (std::vector<std::string>{"A shapefile holds one kind of feature: the 1 point went to "
                                                        "out_points.shp beside the lines."}));
    const std::vector<uint8_t> points = ReadFileByteVector(dir.File("out_points.shp"));
    // Ends the test before byte 32 is read from a missing or short file. More than 100 bytes also
    // means that something follows the header.
    ASSERT_GT(points.size(), 100u);
    EXPECT_EQ(points[32], 1); // shape type: point
}
