#include "formats/ui/QtExportPrompt.h"

#include <QApplication>

#include "formats/ui/ExportDlgs.h"
#include "formats/ui/OptionFormDlg.h"

QWidget *CQtExportPrompt::Parent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool CQtExportPrompt::EditArcOptions(CArcExportOptions &options)
{
    CArcDlg dialog(options, Parent());
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditXyzOptions(CXyzExportOptions &options)
{
    CXYZDlg dialog(options, Parent());
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditDxfOptions(CDxfExportOptions &options, CRasterImage &image)
{
    CDXFDlg dialog(options, image, Parent(), m_place);
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditShpOptions(CShpExportOptions &options)
{
    CAVDialog dialog(options, Parent());
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditMifOptions(CMifExportOptions &options)
{
    CMIFDialog dialog(options, Parent());
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditSdlOptions(CSdlExportOptions &options)
{
    CSDLDialog dialog(options, Parent());
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditIgesOptions(CIgesExportOptions &options, CRasterImage &image)
{
    CIGESDlg dialog(options, image, Parent());
    return dialog.exec() == QDialog::Accepted;
}

bool CQtExportPrompt::EditForm(CExportOptionForm &form)
{
    COptionFormDlg dialog(form, Parent());
    return dialog.exec() == QDialog::Accepted;
}
