/*
 * Supplies the format entries of the export dialogs and flattens such a list into one chooser
 * filter string, keeping the entries' order.
 */
#include "app/ExportFilters.h"

#include <cctype>

std::vector<ExportFilterEntry> VectorExportFilterEntries()
{
    return {
        {"Line Files (*.gen)", {"gen"}},
        {"Point Files (*.pnt)", {"pnt"}},
        {"DXF Files (*.dxf)", {"dxf"}},
        {"XYZ Files (*.xyz)", {"xyz"}},
    };
}

std::vector<ExportFilterEntry> PointExportFilterEntries()
{
    return {
        {"Arc Point Files (*.pnt)", {"pnt"}},
        {"DXF Files (*.dxf)", {"dxf"}},
        {"XYZ Files (*.xyz)", {"xyz"}},
    };
}

// One entry "DXF Files (*.dxf)" with "dxf" gives "DXF Files (*.dxf)|*.dxf;*.DXF||".
std::string ChooserFilterOf(const std::vector<ExportFilterEntry> &entries)
{
    std::string filter;
    for (const ExportFilterEntry &e : entries) {
        std::string patterns;
        for (const std::string &ext : e.extensions) {
            std::string lower = ext, upper = ext;
            // The cast matters: tolower is undefined for negative char values.
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::vector<std::string> forms{lower};
            // An extension without letters has one form and is listed once.
            if (upper != lower)
                forms.push_back(upper);
            for (const std::string &p : forms) {
                if (!patterns.empty())
                    patterns += ';';
                patterns += "*." + p;
            }
        }
        filter += e.description + "|" + patterns + "|";
    }
    // The extra bar ends the list; with no entries the result is "|" alone.
    return filter + "|";
}
