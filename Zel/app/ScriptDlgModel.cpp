#include "app/ScriptDlgModel.h"

#include <utility>

#include "app/MacroList.h"
#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "platform/FilePath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

const ScriptFunctionRow kFunctions[] = {
    {"; your comments here", "; your comments here", nullptr},
    {"OpenImage", "OpenImage Drive:\\FilePath\\FileName.tif", "OpenImage Drive:\\FilePath\\FileName.tif"},
    {"LoadControlPoints", "LoadControlPoints Drive:\\FilePath\\FileName.cpt",
     "LoadControlPoints Drive:\\FilePath\\FileName.cpt"},
    {"SaveControlPoints", "SaveControlPoints Drive:\\FilePath\\FileName.cpt",
     "SaveControlPoints Drive:\\FilePath\\FileName.cpt"},
    {"LoadVector", "LoadVector [filename]", "LoadVector [filename]"},
    {"LoadGeoVector", "LoadGeoVector [filename]", "LoadGeoVector [filename]"},
    {"ROIFromPolygons", "ROIFromPolygons", "ROIFromPolygons"},
    {"ImageSetROI", "ImageSetROI 0 0 0 0", "ImageSetROI left top right bottom"},
    {"ImageFlip", "ImageFlip Vertical", "ImageFlip Vertical/Horizontal"},
    {"ImageTranspose", "ImageTranspose", "ImageTranspose"},
    {"ImageNegate", "ImageNegate", "ImageNegate"},
    {"ImageRotate", "ImageRotate 90", "ImageRotate Angle(degree)"},
    {"ImageDespeckle", "ImageDespeckle", "ImageDespeckle"},
    {"ImageSmooth", "ImageSmooth Average", "ImageSmooth Median/Average"},
    {"ImageWarp", "ImageWarp BiLinear", "ImageWarp BiLinear/Triangulate"},
    {"ImageCrop", "ImageCrop 0 0 0 0", "ImageCrop left top right bottom"},
    {"ImageROICrop", "ImageROICrop", "ImageROICrop"},
    {"ImageResample", "ImageResample down 2", "ImageResample down/up factor"},
    {"ImageRemoveBackground", "ImageRemoveBackground 25", "ImageRemoveBackground [filtersize(in pixels)]"},
    {"ImageEdge", "ImageEdge gradient", "ImageEdge sobel/gradient"},
    {"ImagePropagate", "ImagePropagate", "ImagePropagate"},
    {"ImageSetThresh", "ImageSetThresh 0 150", "ImageSetThresh Low High"},
    {"ImagePickColor", "ImagePickColor 51", "ImagePickColor [Color]"},
    {"LoadColorFeature", "LoadColorFeature FilePath", "LoadColorFeature FilePath"},
    {"ImageClassification", "ImageClassification 5 10", "ImageClassification NumClass Iterations"},
    {"ImageConvert", "ImageConvert BiLevel", "ImageConvert Color8/Color24/GreyScale/BiLevel"},
    {"MapPixels", "MapPixels 0 150 0", "MapPixels LowOld HighOld New"},
    {"SaveImage", "SaveImage geotiff overwrite", "SaveImage geotiff overwrite"},
    {"SetCurLayer", "SetCurLayer 10", "SetCurLayer layerID"},
    {"Vectorize", "Vectorize Map Center UserThresh", "Vectorize Map/CAD, Center/Boundary, UserThresh"},
    {"LineSmooth", "LineSmooth 1.0", "LineSmooth threshold"},
    {"BSpline", "BSpline 2", "BSpline NumNodes"},
    {"LineSnap", "LineSnap 2.0", "LineSnap threshold"},
    {"LineDelete", "LineDelete 0 10", "LineDelete minLength maxlength"},
    {"DeleteAllLines", "DeleteAllLines", "DeleteAllLines"},
    {"SetLayer", "SetLayer 10", "SetLayer layerID"},
    {"DeleteLayer", "DeleteLayer 10", "DeleteLayer layerID"},
    {"CreatePolygons", "CreatePolygons 2", "CreatePolygons threshold"},
    {"LoadOCR", "LoadOCR Drive:\\FilePath\\FileName.OCR", "LoadOCR Drive:\\FilePath\\FileName.OCR"},
    {"DetectTextBlock", "DetectTextBlock 16 24", "DetectTextBlock width(in pixels) height(in pixels)"},
    {"OCRConvert", "OCRConvert", "OCRConvert"},
    {"SaveNotes", "SaveNotes [filename]", "SaveNotes [filename]"},
    {"SaveTextBlocks", "SaveTextBlocks [filename]", "SaveTextBlocks [filename]"},
    {"MIFCoordSys", "MIFCoordSys CoordSys Earth \"Mercator\", 10, 62, \"m\", 0",
     "MIFCoordSys CoordSys Earth Projection type, datum, unitname,..."},
    {"ExportVector", "ExportVector BiLinear [Region] SHP",
     "ExportVector BiLinear/Triangulate [Region] FileType(SHP/GEN/DXF/MIF/PRJ)"},
    {"SaveWorldFile", "SaveWorldFile TFW", "SaveWorldFile TFW/TAB"},
    {"FileClose", "FileClose", "FileClose"},
};

const char kFilter[] = "Script Files (*.cmd)";

} // namespace

CScriptDlgModel::CScriptDlgModel(CMacroList *list, CZelDoc *doc, std::function<void()> afterRun)
    : m_list(list), m_doc(doc), m_afterRun(std::move(afterRun))
{
    if (m_list)
        m_script = m_list->Lines();
}

int CScriptDlgModel::FunctionCount()
{
    return static_cast<int>(sizeof(kFunctions) / sizeof(kFunctions[0]));
}

const ScriptFunctionRow &CScriptDlgModel::Function(int row)
{
    return kFunctions[row];
}

void CScriptDlgModel::SelectFunction(int row)
{
    if (row < 0 || row >= FunctionCount())
        return;
    m_command = kFunctions[row].example;
    if (kFunctions[row].syntax)
        m_syntax = kFunctions[row].syntax;
}

void CScriptDlgModel::Add()
{
    m_script.push_back(m_command);
    m_modified = true;
}

void CScriptDlgModel::Insert()
{
    if (m_scriptSel < 0 || m_scriptSel >= static_cast<int>(m_script.size())) {
        Ui().Message("Please select a position to insert.", MsgIcon::None);
        return;
    }
    m_script.insert(m_script.begin() + m_scriptSel, m_command);
    m_modified = true;
}

void CScriptDlgModel::Remove()
{
    if (m_scriptSel < 0 || m_scriptSel >= static_cast<int>(m_script.size())) {
        Ui().Message("Please select a command to remove.", MsgIcon::None);
        return;
    }
    m_script.erase(m_script.begin() + m_scriptSel);
    if (m_scriptSel >= static_cast<int>(m_script.size()))
        m_scriptSel = static_cast<int>(m_script.size()) - 1;
    m_modified = true;
}

bool CScriptDlgModel::Open()
{
    // A cancelled file dialog changes nothing, the modified flag included:
    // the edits are still unsaved.
    const std::string path = Ui().ChooseOpenFile("Open", kFilter);
    if (path.empty())
        return false;
    CMacroList read;
    if (read.ReadFile(path.c_str()) == 0) {
        Ui().Message("Error reading script file.", MsgIcon::None);
        return false;
    }
    m_script = read.Lines();
    m_scriptSel = -1;
    m_modified = false;
    return true;
}

bool CScriptDlgModel::SaveAs()
{
    std::string path = Ui().ChooseSaveFile("Save As", kFilter);
    if (path.empty())
        return false;
    if (CFilePath(path).Extension().empty())
        path += ".cmd";
    CMacroList list;
    for (const std::string &line : m_script)
        list.AddTail(line);
    if (!list.WriteFile(path.c_str())) {
        Ui().Message("Error saving script file.", MsgIcon::None);
        return false;
    }
    m_modified = false;
    return true;
}

int CScriptDlgModel::RunOnImage()
{
    if (!m_doc) {
        Ui().Message("No image is available to apply the script.", MsgIcon::None);
        return 0;
    }
    if (m_script.empty()) {
        Ui().Message("No command has been defined, please edit the script first.", MsgIcon::None);
        return 0;
    }
    const int failed = RunScript(*m_doc, m_script, [](const std::string &line, int ok) {
        if (!ok)
            Ui().Message(FormatC("Error running %s.", line.c_str()), MsgIcon::None);
    });
    if (m_afterRun)
        m_afterRun();
    return failed;
}

void CScriptDlgModel::Ok()
{
    if (m_modified && Ui().AskYesNo("Script modified, save to a file?", Answer::No) == Answer::Yes)
        SaveAs();
    if (m_list) {
        m_list->RemoveAll();
        for (const std::string &line : m_script)
            m_list->AddTail(line);
    }
}

void CScriptDlgModel::Cancel()
{
    if (m_modified && Ui().AskYesNo("Script modified, save to a file?", Answer::No) == Answer::Yes)
        SaveAs();
}
