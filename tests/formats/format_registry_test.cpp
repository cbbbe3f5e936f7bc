// The format registry: finding a writer by extension, the file dialogs'
// entries of the formats that exist, and formats added later.
#include <gtest/gtest.h>

#include "app/ZelDoc.h"
#include "formats/DxfReader.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"

// The extension is what follows the last dot of the file name itself: "roads.dxf.bak" counts as
// bak and finds nothing, the dot in the folder "/maps.dxf/roads" is ignored, and ".dxf" alone is
// still a DXF path. A path without an extension, or an empty one, gives no writer instead of a
// default one.
TEST(FormatRegistry, WriterByExtensionInEitherCase)
{
    const struct {
        const char *path;
        int id; // -1: none
    } cases[] = {
        {"/maps/roads.gen", kExportGen}, {"/maps/ROADS.GEN", kExportGen}, {"a.Dxf", kExportDxf},
        {"pts.PNT", kExportPnt},          {"z.xyz", kExportXyz},          {".dxf", kExportDxf}, {"m.IGES", kExportIges},
        {"map.Svg", kExportSvg},          {"map.SDL", kExportSdl},
        {"roads.mif", kExportMif},        {"roads.SHP", kExportShape},              {"roads.dxf.bak", -1},
        {"/maps.dxf/roads", -1},          {"roads", -1},                  {"", -1},
    };
    for (const auto &c : cases) {
        // A null writer is turned into -1, so one comparison covers both the found and the missing
        // cases.
        const CVectorWriter *w = VectorFormats().WriterForPath(c.path);
        EXPECT_EQ(w ? w->Id() : -1, c.id) << c.path;
    }
    // Each code in the range is tried, and those outside the built list must give null. A writer
    // added within this range has to be added to the list as well, or the comparison fails for its
    // code.
    for (int code = kExportGen; code <= kExportSvg; code++) {
        const CVectorWriter *w = VectorFormats().WriterById(code);
        const bool built = code == kExportGen || code == kExportDxf || code == kExportXyz || code == kExportPnt ||
                           code == kExportIges || code == kExportSvg || code == kExportMif || code == kExportSdl ||
                           code == kExportShape;
        EXPECT_EQ(w != nullptr, built) << code;
        if (w) {
            // The first extension has to lead back to the same object, so two writers cannot share
            // a first extension: the lookup by path would return one of them for both.
            EXPECT_EQ(VectorFormats().WriterForPath("x." + w->Extensions().front()), w);
        }
    }
    EXPECT_EQ(VectorFormats().WriterById(99), nullptr);
    const CVectorReader *mif = VectorFormats().ReaderForPath("/maps/ROADS.MIF");
    ASSERT_NE(mif, nullptr);
    EXPECT_EQ(mif->Id(), kExportMif);
    ASSERT_NE(VectorFormats().ReaderForPath("/maps/A.SHP"), nullptr);
    EXPECT_EQ(VectorFormats().ReaderForPath("/maps/A.SHP")->Id(), kExportShape);
    const CVectorReader *dxf = VectorFormats().ReaderForPath("a.DXF");
    ASSERT_NE(dxf, nullptr);
    EXPECT_EQ(dxf->Id(), kExportDxf);
    // Readers and writers are looked up separately: SVG has a writer in the table above but no
    // reader.
    EXPECT_EQ(VectorFormats().ReaderForPath("a.svg"), nullptr);
    // The readers of the program's own text formats.
    for (const char *name : {"a.gen", "a.ARC", "a.pnt", "a.xyz", "a.Sdl"})
        EXPECT_NE(VectorFormats().ReaderForPath(name), nullptr) << name;
}

TEST(FormatRegistry, DialogsOfferExactlyTheBuiltFormats)
{
    // Only the descriptions are compared, as whole vectors, so the order of the entries in the
    // dialog counts too.
    auto descriptions = [](const std::vector<FileFilterEntry> &entries) {
        std::vector<std::string> out;
        for (const FileFilterEntry &e : entries)
            out.push_back(e.description);
        return out;
    };
    // The DEM and grid entries come on top of the nine writers that the test above finds by code.
    EXPECT_EQ(descriptions(VectorExportFilters()),
              (std::vector<std::string>{"Line Files (*.gen)", "Point Files (*.pnt)", "MapInfo Files (*.mif)",
                                        "Shape Files (*.shp)", "DXF Files (*.dxf)", "SDL Files (*.sdl)", "XYZ Files (*.xyz)",
                                        "IGES Files (*.igs;*.iges)", "SVG Files (*.svg)", "DEM File (*.dem)", "Grid File (*.grd)"}));
    EXPECT_EQ(descriptions(PointExportFilters()),
              (std::vector<std::string>{"Arc Point Files (*.pnt)", "MIF Files (*.mif)", "Shape Files (*.shp)", "DXF Files (*.dxf)",
                                        "XYZ Files (*.xyz)"}));
    // The entry holds the lower-case pattern only; the upper-case twin is added when FilterText
    // builds the dialog string.
    EXPECT_EQ(PointExportFilters().front().patterns, std::vector<std::string>{"*.pnt"});
    // An extension without letters is listed once.
    EXPECT_EQ(FilterText({{"E00", {"*.e00", "*.000"}}}), "E00|*.e00;*.E00;*.000||");
    // Each entry ends with its own bar and the list with one more, as in "E00|...||", so an empty
    // list leaves the single closing bar.
    EXPECT_EQ(FilterText({}), "|");
    EXPECT_EQ(FilterText(PointExportFilters()),
              "Arc Point Files (*.pnt)|*.pnt;*.PNT|MIF Files (*.mif)|*.mif;*.MIF|Shape Files (*.shp)|*.shp;*.SHP|DXF Files (*.dxf)|*.dxf;*.DXF|XYZ Files (*.xyz)|*.xyz;*.XYZ||");
}

TEST(FormatRegistry, AddedFormatsAreFoundAndOffered)
{
    // This test only looks the writer up and lists it, so its options, mapping and write methods
    // return empty values.
    struct E00Writer : CVectorWriter {
        int Id() const override { return 20; }
        const char *Description() const override { return "E00 Files"; }
        std::vector<std::string> Extensions() const override { return {"e00"}; }
        // A writer of lines only: it joins the vector export filters, while the point filters
        // below must stay at five entries.
        bool WritesLines() const override { return true; }
        bool WritesPoints() const override { return false; }
        CExportOptionsModel InitialOptions(const CExportFacts &) const override { return CArcExportOptions(); }
        bool EditOptions(CExportOptionsPrompt &, CExportOptionsModel &, CRasterImage &) const override
        {
            return true;
        }
        CMappingRequest Mapping(const CExportOptionsModel &, const CExportSource &) const override { return {}; }
        CVectorWriteSettings Settings(const CExportOptionsModel &) const override { return {}; }
        const char *WriteFailedMessage() const override { return ""; }
        CVectorWriteResult Write(const std::string &, const CExportSource &, const CExportMapping &,
                                 const CVectorWriteSettings &) const override
        {
            return {};
        }
    } e00;
    struct TabReader : CVectorReader {
        int Id() const override { return 21; }
        const char *Description() const override { return "MapInfo Tables"; }
        std::vector<std::string> Extensions() const override { return {"tab"}; }
        BOOL Read(const std::string &, const CExportMapping &, CVectorReadTarget &) const override { return TRUE; }
    } tab;
    // The registry keeps the addresses of these local objects, as the comparisons with &e00 and
    // &tab show. They must be removed before the function ends. The checks up to the removal are
    // EXPECTs, which go on after a failure; an ASSERT could return early and leave dangling
    // pointers for later lookups.
    VectorFormats().AddWriter(&e00);
    VectorFormats().AddReader(&tab);
    EXPECT_EQ(VectorFormats().WriterForPath("c:\\out\\map.E00"), &e00);
    EXPECT_EQ(VectorFormats().WriterById(20), &e00);
    // An added writer is listed after the existing entries, even the DEM and grid ones, and its
    // pattern is appended to the plain description "E00 Files".
    EXPECT_EQ(VectorExportFilters().back().description, "E00 Files (*.e00)");
    EXPECT_EQ(PointExportFilters().size(), 5u);
    EXPECT_EQ(VectorFormats().ReaderForPath("roads.TAB"), &tab);
    EXPECT_TRUE(IsVectorFilePath("roads.tab"));
    VectorFormats().RemoveWriter(&e00);
    VectorFormats().RemoveReader(&tab);
    EXPECT_EQ(VectorFormats().WriterById(20), nullptr);
    EXPECT_EQ(VectorFormats().ReaderForPath("roads.tab"), nullptr);
    // The import still takes the vector extensions as vector data.
    EXPECT_TRUE(IsVectorFilePath("/d/roads.SHP"));
    EXPECT_FALSE(IsVectorFilePath("/d/scan.tif"));
}

TEST(FormatRegistry, TheImportChoosesItsReaderByExtension)
{
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    // A vector format whose reader is missing: the import says so and
    // changes nothing (the file is not taken for a line file).
    VectorFormats().RemoveReader(&DxfReader());
    EXPECT_EQ(doc.ImportVector("/maps/roads.dxf"), FALSE);
    // The registry is shared with the other tests, which look DXF up, so the reader goes back
    // right after the one call that needs it missing.
    VectorFormats().AddReader(&DxfReader());
    EXPECT_EQ(rec.Messages(),
              std::vector<std::string>{"Vector files cannot be imported by this version of the program."});
    EXPECT_TRUE(doc.Settings().vectorPath.empty());

    struct TestReader : CVectorReader {
        // Read is const, so the path it records has to be mutable. Each call overwrites it, and
        // only the last path is checked.
        mutable std::string read;
        int Id() const override { return 99; }
        const char *Description() const override { return "Test Files"; }
        std::vector<std::string> Extensions() const override { return {"tst"}; }
        BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
        {
            read = path;
            // The import hands the reader an image mapping and a target with a line list.
            EXPECT_EQ(toImage.kind, CExportMapping::kImage);
            EXPECT_NE(target.lines, nullptr);
            // A path containing "bad" plays the failing file: "/maps/bad.TST" gives FALSE,
            // "/maps/roads.Tst" gives TRUE.
            return path.find("bad") == std::string::npos;
        }
    } reader;
    VectorFormats().AddReader(&reader);
    EXPECT_EQ(doc.ImportVector("/maps/bad.TST"), FALSE);
    // The reader was called and failed, and the document must not take over the path of a file it
    // could not read.
    EXPECT_TRUE(doc.Settings().vectorPath.empty());
    // Opening a file of a format with a reader imports it.
    EXPECT_EQ(doc.OnOpenDocument("/maps/roads.Tst"), TRUE);
    VectorFormats().RemoveReader(&reader);
    EXPECT_EQ(reader.read, "/maps/roads.Tst");
    EXPECT_EQ(doc.Settings().vectorPath, "/maps/roads.Tst");
    // Still the single message about the missing DXF reader: neither the reader's FALSE nor the
    // successful import adds one.
    EXPECT_EQ(rec.Messages().size(), 1u);
}

// A format added with options of its own and no dialog: the prompt in force
// shows its form, Cancel writes nothing, and Write reads the options the
// form left (the initial ones without a prompt).
TEST(FormatRegistry, AWriterWithOptionsNeedsNoDialogOfItsOwn)
{
    // Each default differs from the value FormPrompt sets (TRUE and FALSE, 0 and 1, 2.5 and 10,
    // "roads" and "rivers"), so a written record shows which options reached Write.
    struct CountOptions {
        BOOL header = TRUE;
        int units = 0;
        double step = 2.5;
        std::string title = "roads";
    };
    struct CountWriter : CVectorWriter {
        // One record for each Write that receives its options, so a cancelled export shows up as a
        // missing record.
        mutable std::vector<CountOptions> written;
        int Id() const override { return 22; }
        const char *Description() const override { return "Count Files"; }
        std::vector<std::string> Extensions() const override { return {"cnt"}; }
        bool WritesLines() const override { return true; }
        bool WritesPoints() const override { return false; }
        CExportOptionsModel InitialOptions(const CExportFacts &) const override { return CountOptions(); }
        bool EditOptions(CExportOptionsPrompt &prompt, CExportOptionsModel &options, CRasterImage &) const override
        {
            // The cast yields a reference into the caller's options, and the form's fields point
            // at its members. What the prompt changes is therefore in the options at once, with no
            // copying back; a copy here would lose the edits. Options of another type would make
            // the cast throw.
            CountOptions &o = std::any_cast<CountOptions &>(options);
            CExportOptionForm form{"Count Export",
                                   {CExportOptionField::Check("Header", &o.header),
                                    CExportOptionField::Choice("Units", &o.units, {"Pixels", "Map"}),
                                    CExportOptionField::Number("Step", &o.step, 0.5, 100.0),
                                    CExportOptionField::Text("Title", &o.title)}};
            return prompt.EditForm(form);
        }
        CMappingRequest Mapping(const CExportOptionsModel &, const CExportSource &) const override
        {
            CMappingRequest request;
            request.given = true;
            request.mapping = CExportMapping::Image();
            return request;
        }
        // The settings come back empty, yet Write expects the options in settings.options, so the
        // export has to put them there itself.
        CVectorWriteSettings Settings(const CExportOptionsModel &) const override { return {}; }
        const char *WriteFailedMessage() const override { return ""; }
        CVectorWriteResult Write(const std::string &, const CExportSource &, const CExportMapping &,
                                 const CVectorWriteSettings &settings) const override
        {
            // The pointer form of the cast gives null on a type mismatch instead of throwing, so
            // the test reports it and carries on.
            const CountOptions *o = std::any_cast<CountOptions>(&settings.options);
            EXPECT_NE(o, nullptr);
            if (o)
                written.push_back(*o);
            return {};
        }
    } writer;
    struct FormPrompt : CExportOptionsPrompt {
        bool ok = true;
        std::vector<std::string> labels;
        FormPrompt()
        {
            // The handler is registered for the form type, not for this writer. It captures this,
            // so the prompt object must stay in place while the handler can be called.
            Register<CExportOptionForm>([this](CExportOptionForm &form, CRasterImage *) {
                labels.clear();
                for (const CExportOptionField &f : form.fields)
                    labels.push_back(f.label);
                *form.fields[0].check = FALSE;
                *form.fields[1].choice = 1;
                *form.fields[2].number = 10.0;
                *form.fields[3].text = "rivers";
                // The fields are changed before this answer, even when it is false, so the
                // cancelled run also checks that edited options do not reach a file.
                return ok;
            });
        }
    } prompt;

    VectorFormats().AddWriter(&writer);
    CZelDoc doc;
    {
        // The prompt is in force only inside these braces; the export after them runs without one.
        ScopedPrompts<CExportOptionsPrompt> scope(prompt);
        EXPECT_EQ(doc.ExportVector("/out/map.cnt", VectorExportCodeFromPath("/out/map.CNT")), TRUE);
        prompt.ok = false;
        // Cancel is not a failure: the export returns TRUE although Write is not called.
        EXPECT_EQ(doc.ExportVector("/out/map.cnt", 22), TRUE);
    }
    EXPECT_EQ(doc.ExportVector("/out/map.cnt", 22), TRUE);
    // The writer is removed before the ASSERT below, which would leave the function on failure
    // with the local writer still registered.
    VectorFormats().RemoveWriter(&writer);

    EXPECT_EQ(prompt.labels, (std::vector<std::string>{"Header", "Units", "Step", "Title"}));
    // Three exports, two records: the cancelled one is missing. The second record holds the
    // initial values, so neither the accepted nor the cancelled edits carry over to the next
    // export.
    ASSERT_EQ(writer.written.size(), 2u);
    EXPECT_EQ(writer.written[0].header, FALSE);
    EXPECT_EQ(writer.written[0].units, 1);
    EXPECT_EQ(writer.written[0].step, 10.0);
    EXPECT_EQ(writer.written[0].title, "rivers");
    EXPECT_EQ(writer.written[1].header, TRUE);
    EXPECT_EQ(writer.written[1].units, 0);
    EXPECT_EQ(writer.written[1].step, 2.5);
    EXPECT_EQ(writer.written[1].title, "roads");
}
