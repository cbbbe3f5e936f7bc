/*
 * Holds the choices of the geo-coded import dialog, proposes where its Browse buttons start and
 * checks the input on OK. Browse starts derive from m_defaultPath, which the caller sets after
 * construction.
 */
#include "formats/VectImportGeo.h"

#include "formats/FormatRegistry.h"
#include "platform/FilePath.h"

CVectImportGeo::CVectImportGeo(const std::string &controlPointPath, int transform) : m_transform(transform)
{
    if (!controlPointPath.empty())
        m_controlPointPath = controlPointPath;
}

std::string CVectImportGeo::ControlPointBrowseStart() const
{
    if (m_defaultPath.empty())
        return "*.cpt";
    // Works on a copy, so m_defaultPath stays as it was: "map.tif" proposes "map.cpt".
    CFilePath p(m_defaultPath);
    p.SetExtension("cpt");
    return p.GetFullPath();
}

const char *CVectImportGeo::ControlPointFilter()
{
    return "Control Point/World Files|*.cpt;*.tfw;*.jgw;*.bpw;*.wld|Control Point Files (*.cpt)|*.cpt|"
           "World Files (*.tfw,*.jgw,*.bpw,*.wld)|*.tfw;*.jgw;*.bpw;*.wld||";
}

std::string CVectImportGeo::VectorBrowseStart() const
{
    if (m_defaultPath.empty())
        return "*." + OwnExtension(kExportGen);
    CFilePath p(m_defaultPath);
    p.SetExtension("");
    return p.GetFullPath();
}

std::string CVectImportGeo::VectorFilter()
{
    return FilterText(VectorImportFilters());
}

const char *CVectImportGeo::OnOK() const
{
    // Only emptiness is tested, not whether the files exist. With both paths missing, the vector
    // file's message comes first.
    if (m_vectorPath.empty())
        return "Please specify vector file name.";
    if (m_controlPointPath.empty())
        return "Please specify control point file name.";
    return nullptr;
}
