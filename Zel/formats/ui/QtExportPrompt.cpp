#include "formats/ui/QtExportPrompt.h"

#include <QApplication>

#include "formats/ui/ExportDlgs.h"
#include "formats/ui/OptionFormDlg.h"
#include "raster/RasterImage.h"

namespace {

// A dialog of the options over the parent, OK or not.
template <class Dialog, class... Args> bool Accepted(Args &&...args)
{
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.exec() == QDialog::Accepted;
}

// The image the DXF and IGES dialogs set the resolution of; an export
// always has one, but a dialog never reads through a null pointer.
CRasterImage &ImageOf(CRasterImage *image)
{
    static CRasterImage none;
    return image ? *image : none;
}

} // namespace

CQtExportPrompt::CQtExportPrompt(CDXFDlg::Placement place) : m_place(std::move(place))
{
    Register<CArcExportOptions>(
        [](CArcExportOptions &o, CRasterImage *) { return Accepted<CArcDlg>(o, Parent()); });
    Register<CXyzExportOptions>(
        [](CXyzExportOptions &o, CRasterImage *) { return Accepted<CXYZDlg>(o, Parent()); });
    Register<CDxfExportOptions>([this](CDxfExportOptions &o, CRasterImage *image) {
        return Accepted<CDXFDlg>(o, ImageOf(image), Parent(), m_place);
    });
    Register<CShpExportOptions>(
        [](CShpExportOptions &o, CRasterImage *) { return Accepted<CAVDialog>(o, Parent()); });
    Register<CMifExportOptions>(
        [](CMifExportOptions &o, CRasterImage *) { return Accepted<CMIFDialog>(o, Parent()); });
    Register<CSdlExportOptions>(
        [](CSdlExportOptions &o, CRasterImage *) { return Accepted<CSDLDialog>(o, Parent()); });
    Register<CIgesExportOptions>([](CIgesExportOptions &o, CRasterImage *image) {
        return Accepted<CIGESDlg>(o, ImageOf(image), Parent());
    });
    Register<CExportOptionForm>(
        [](CExportOptionForm &form, CRasterImage *) { return Accepted<COptionFormDlg>(form, Parent()); });
}

QWidget *CQtExportPrompt::Parent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}
