// The view's File menu commands that bring vector data in and write the
// document's data: the vector, geo-coded vector and point layer imports,
// the vector and point layer exports, the georeference files and the
// project saves.
#include "view/window/View.h"

#include "app/GeorefCommands.h"
#include "app/VectorExportCommands.h"
#include "app/VectorImportCommands.h"
#include "app/ZelDoc.h"
#include "res/Resource.h"

void CZelView::RegisterFileCommands()
{
    // The imports are always offered: a document without an image takes
    // its workspace from the data.
    const auto redraw = [this](ImportRedraw how) {
        if (how == ImportRedraw::Repaint)
            Invalidate();
        else if (how == ImportRedraw::FullView)
            OnFullView();
    };
    m_commands.On(ID_FILE_IMPORT_VECTOR, [this, redraw]() {
        if (m_doc)
            redraw(RunImportVectorCommand(*m_doc));
    });
    m_commands.On(ID_FILE_IMPORT_GEO_VECTOR, [this, redraw]() {
        if (m_doc)
            redraw(RunImportGeoVectorCommand(*m_doc));
    });
    m_commands.On(ID_FILE_IMPORT_POINT_LAYER, [this, redraw]() {
        if (m_doc)
            redraw(RunImportPointLayerCommand(*m_doc));
    });
    m_commands.On(
        ID_FILE_EXPORT_VECTOR,
        [this]() {
            if (m_doc)
                RunExportVectorCommand(*m_doc);
        },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && (!m_doc->Vectors().Lines().IsEmpty() || CanExportPointLayer(*m_doc)));
        });
    m_commands.On(
        ID_FILE_EXPORT_POINT_LAYER,
        [this]() {
            if (m_doc)
                RunExportPointLayerCommand(*m_doc);
        },
        [this](CCmdUI &ui) { ui.Enable(m_doc && CanExportPointLayer(*m_doc)); });
    m_commands.On(ID_FILE_LOAD_CTRLPTS, [this]() {
        if (!m_doc)
            return;
        const CGeorefCommandOutcome outcome = RunLoadControlPointsCommand(*m_doc);
        if (outcome.georeferenceChanged && m_port.m_coordMode == kCoordGeo)
            m_port.m_coordMode = kCoordImage;
        if (outcome.repaint)
            Invalidate();
    });
    m_commands.On(
        ID_FILE_SAVE_CTRLPTS,
        [this]() {
            if (m_doc)
                RunSaveControlPointsCommand(*m_doc);
        },
        [this](CCmdUI &ui) { ui.Enable(m_doc && CanSaveControlPoints(*m_doc)); });
    m_commands.On(
        ID_FILE_SAVE_WORLD_FILE,
        [this]() {
            if (m_doc)
                RunSaveWorldFileCommand(*m_doc);
        },
        [this](CCmdUI &ui) { ui.Enable(m_doc && CanSaveWorldFile(*m_doc)); });
    // Saving a project is always offered: an empty workspace is a project too.
    m_commands.On(ID_FILE_SAVE_PROJECT, [this]() {
        if (m_doc)
            m_doc->Project().SaveProjectCommand();
    });
    m_commands.On(ID_FILE_SAVE_PROJECT_AS, [this]() {
        if (m_doc)
            m_doc->Project().SaveProjectAsCommand();
    });
}
