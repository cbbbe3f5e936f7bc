// The document's DXF export: its options, coordinate systems, header and
// layer table. The entities come from the line writer (formats/DxfFile.h)
// and the point and note writers (formats/FeatureExport.h).
#include <string>

#include "platform/UiHelpers.h"
#include "app/ZelDoc.h"
#include "formats/DxfFile.h"
#include "georef/ExportMapping.h"
#include "formats/ExportOptions.h"
#include "app/FeatureExport.h"

namespace {

const char *const kBadControlPoints = "Bad control points for mapping, please reselect.";

} // namespace

int CZelDoc::ColorToAci(COLORREF color)
{
    return ::ColorToAci(color);
}

void CZelDoc::SetUnitFromName(const std::string &name)
{
    m_image.resolutionUnit = CResolutionOptions::UnitFromName(name);
}

void CZelDoc::WriteDxfLayerTable(TextFileWriter &file)
{
    WriteDxfLayers(file, m_layers);
}

BOOL CZelDoc::WriteDxfHeaderMapped(TextFileWriter &file, const CExportMapping &mapping)
{
    // The extents are the workspace as written. All four corners are
    // mapped, so that a rotated or sheared transform is covered too.
    double minX, minY, maxX, maxY;
    if (!mapping.MapRectExtents(m_workspace, &minX, &minY, &maxX, &maxY))
        return FALSE;
    WriteDxfSections(file, minX, minY, maxX, maxY, m_layers);
    return TRUE;
}

BOOL CZelDoc::WriteDxfHeader(TextFileWriter &file, const double *xCoef, const double *yCoef, int order)
{
    if (!xCoef || !yCoef || (order != kTransformAffine && order != kTransformBilinear))
        return WriteDxfHeaderMapped(file, CExportMapping::Image());
    return WriteDxfHeaderMapped(file, CExportMapping::Records(xCoef, yCoef, order));
}

BOOL CZelDoc::WriteDxfHeaderTriangulated(TextFileWriter &file, const CTriangleList *triangles)
{
    return WriteDxfHeaderMapped(file, CExportMapping::Triangles(triangles));
}

BOOL CZelDoc::ExportDxf(const char *path)
{
    const CExportFacts facts = GetExportFacts();
    CDxfExportOptions options(&facts);
    options.PresetFromStoredMethod(m_mappingMethod);
    CExportOptionsPrompt *prompt = GetExportOptionsPrompt();
    if (prompt && !m_quiet && !prompt->EditDxfOptions(options, m_image))
        return TRUE;
    return ExportDxf(path, options);
}

BOOL CZelDoc::ExportDxf(const char *path, const CDxfExportOptions &options)
{
    CBusyCursor busy;
    const double identityX[4] = {1, 0, 0, 0}, identityY[4] = {0, 1, 0, 0};
    const float yOffset = static_cast<float>(m_workspace.top + m_workspace.bottom);
    CExportMapping mapping = CExportMapping::Scaled(1.0f, -1.0f, 0.0f, yOffset);

    // The transform is fitted before the file exists.
    switch (options.coordinates) {
    case kDxfPaperSpace: {
        const float xRes = m_image.xResolution, yRes = m_image.yResolution;
        if (xRes > 0.0f && yRes > 0.0f)
            mapping = CExportMapping::Scaled(1.0f / xRes, -1.0f / yRes, 0.0f, yOffset / yRes);
        break;
    }
    case kDxfBiLinear:
        mapping = CExportMapping::Records(identityX, identityY, kTransformBilinear);
        if (m_controlPts.GetCount() > 2) {
            double x[4], y[4];
            if (!FitBilinearTransform(x, y)) {
                Report(kBadControlPoints, MsgIcon::Question);
                return FALSE;
            }
            mapping = CExportMapping::Records(x, y, kTransformBilinear);
        }
        break;
    case kDxfUseTfw:
        mapping = CExportMapping::Records(identityX, identityY, kTransformBilinear);
        if (m_tfw.IsPresent()) {
            double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
            if (!m_tfw.GetAffine(x, y, FALSE)) {
                Report("Cannot apply TFW data. File not saved.", MsgIcon::Question);
                return FALSE;
            }
            mapping = CExportMapping::Records(x, y, kTransformAffine);
        }
        break;
    case kDxfTriangulation:
        if (m_triangles.IsEmpty() &&
            (!m_triangles.Triangulate(m_controlPts, m_workspace, FALSE) || m_triangles.IsEmpty())) {
            Report(kBadControlPoints, MsgIcon::Question);
            return FALSE;
        }
        mapping = CExportMapping::Triangles(&m_triangles);
        break;
    default:
        break; // pixel space, also for a value no button has
    }

    TextFileWriter file(path ? path : "");
    if (!file.IsOpen()) {
        Report("Error opening DXF file. Not saved.", MsgIcon::Error);
        return FALSE;
    }
    // A vertex or corner the triangulation cannot place fails the export
    // rather than writing a stale value; the unfinished file is dropped.
    if (!WriteDxfHeaderMapped(file, mapping) ||
        (options.lines && !WriteDxfLines(m_lines, file, mapping, options.idAsZ, &m_layers)) ||
        (options.points && !WriteDxfPointEntities(*this, file, mapping, options.idAsZ)) ||
        (options.text && !WriteDxfNoteEntities(*this, file, mapping))) {
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    WriteDxfEnd(file);
    if (!file.Close()) {
        Report("Error opening DXF file. Not saved.", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}
