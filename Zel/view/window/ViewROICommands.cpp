// The view's region-of-interest commands of the Image menu that work on
// the document's ROI list: the crop by ROI, ROI from polygons, and the
// selection made a rectangular ROI. The shapes drawn by mouse and Clear All
// ROIs are the ROI tool's commands (ToolCommands.cpp).
#include "view/window/View.h"

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"

void CZelView::RegisterROICommands()
{
    m_commands.On(
        ID_IMAGE_CROP_BY_ROI,
        [this]() {
            if (!m_doc || Ui().AskYesNo("This command will crop image with defined ROIs. continue?") != Answer::Yes)
                return;
            if (m_doc->Vectors().ROI().IsEmpty())
                return;
            CBusyCursor busy;
            if (m_doc->Raster().Apply(CImageOp::CropImageByROI()))
                AfterImageFiltered(FALSE);
        },
        [this](CCmdUI &ui) { ui.Enable(HasImage() && !m_doc->Vectors().ROI().IsEmpty()); });

    m_commands.On(
        ID_ROI_FROM_POLYGONS,
        [this]() {
            if (m_doc && m_doc->ROIFromPolygons() > 0)
                Invalidate();
        },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && !m_doc->Vectors().Lines().IsLayerEmpty(m_doc->Vectors().Layers().GetCurrentLayerId()));
        });

    m_commands.On(
        ID_IMAGE_ADD_ROI_RECT,
        [this]() {
            if (!m_doc)
                return;
            if (!m_port.HasSelection()) {
                Ui().Message("Please select a region to set ROI.", MsgIcon::Information);
                return;
            }
            m_doc->AddROIRect(m_port.m_selection);
            m_options.imageROI = TRUE;
            m_port.ClearSelection();
            Invalidate();
        },
        [this](CCmdUI &ui) { ui.Enable(HasImage()); });
}
