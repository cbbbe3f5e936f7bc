// The document's vector exports that need no options dialog.
#include "app/ZelDoc.h"

#include "platform/TextFile.h"

BOOL CZelDoc::BatchExportVector(const char *path, int code, BOOL regions)
{
    (void)regions;
    if (code != 0) {
        Report("This vector format cannot be written by this version of the program.", MsgIcon::Error);
        return FALSE;
    }
    TextFileWriter file(path ? path : "");
    if (!file.IsOpen()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    // GEN of the batch form: blocks separated by a line end, "END" after the
    // last; a line without vertices leaves an empty line.
    bool first = true;
    for (const CChain *c : m_lines) {
        if (!first)
            file.Write("\n");
        first = false;
        c->Export(file, 0);
    }
    file.Write("\nEND\n");
    if (!file.Close()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    m_vectorPath = path;
    return TRUE;
}
