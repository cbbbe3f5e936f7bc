// The view's printing, clipboard copy and window pictures: File > Print,
// Print Preview, Print Setup, Print Screen, Print Window, Save Window and
// Edit > Copy. The printed page holds the document's title and, below it, a
// frame of the workspace fitted to the page with the image as the view shows
// it and the vector overlays that are switched on.
#include "view/window/ViewPrint.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include "app/ZelDoc.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "res/Resource.h"
#include "view/window/QtDrawContext.h"
#include "view/window/View.h"
#include "view/ViewRects.h"

QPrinter &SharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void RunPrintSetup(QWidget *parent)
{
    QPageSetupDialog dialog(&SharedPrinter(), parent);
    dialog.exec();
}

namespace {

// A printer that leads nowhere: no output file and no installed printer.
// Without a printer the library falls back to PDF output with no file, and a
// job begun there fails and leaves the printer unusable for the next one.
bool HasNoDestination(QPrinter &printer)
{
    return printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinters().isEmpty();
}

// The longest side of the image printed: finer than any printer shows a
// scan fitted to a page, and bounded in memory.
constexpr int kMaxPrintPictureSide = 4096;

} // namespace

bool PrintImageBestFit(QPrinter &printer, const QImage &picture, const QString &jobName)
{
    if (picture.isNull())
        return false;
    if (HasNoDestination(printer)) {
        Ui().Message("No printer is available.");
        return false;
    }
    printer.setDocName(jobName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        Ui().Message("Error printing.");
        return false;
    }
    const QRect page = painter.viewport();
    QSize size = picture.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), size), picture);
    return painter.end();
}

bool WriteImageAsBmp(const QImage &picture, const std::string &path)
{
    if (picture.isNull())
        return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    CDibSection dib;
    if (!dib.Create(rgb.width(), rgb.height()))
        return false;
    for (int y = 0; y < rgb.height(); y++) {
        const QRgb *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        BYTE *out = dib.Row(y);
        for (int x = 0; x < rgb.width(); x++) {
            out[3 * x] = static_cast<BYTE>(qBlue(in[x]));
            out[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
            out[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
        }
    }
    return dib.WriteBmp(path);
}

std::string ChooseBmpSavePath(const std::string &title)
{
    std::string path = Ui().ChooseSaveFile(title, "Windows BMP Files (*.bmp)");
    if (path.empty())
        return path;
    CFilePath name(path.c_str());
    std::string extension = name.Extension();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp")
        return path;
    if (extension.empty())
        return path + ".bmp";
    // BMP bytes under another format's name would not open as that format:
    // the person chooses the BMP name or nothing is written.
    const std::string bmp = WithExtension(path, "bmp");
    std::string question = "The picture can only be saved as a BMP file. Save it as " + bmp + "?";
    if (CFilePath(bmp).Exists())
        question += "\nThat file already exists and will be replaced.";
    return Ui().AskYesNo(question, Answer::No) == Answer::Yes ? bmp : std::string();
}

QString CZelView::DocumentTitle() const
{
    QString title = parentWidget() ? parentWidget()->windowTitle() : windowTitle();
    title.remove(QStringLiteral("[*]"));
    return title;
}

QImage CZelView::PrintPicture(SIZE page)
{
    if (!HasImage() || page.cx <= 0 || page.cy <= 0)
        return QImage();
    // No more samples than the image has, nor than the page shows.
    SIZE size{std::min<LONG>(page.cx, m_doc->Raster().Image().width),
              std::min<LONG>(page.cy, m_doc->Raster().Image().height)};
    const double shrink = std::min(1.0, double(kMaxPrintPictureSide) / std::max(size.cx, size.cy));
    size.cx = std::max<LONG>(4, static_cast<LONG>(size.cx * shrink) / 4 * 4); // rows of whole 4-byte groups
    size.cy = std::max<LONG>(1, static_cast<LONG>(size.cy * shrink));
    const std::vector<BYTE> pixels = m_display.RenderWhole(&m_doc->Raster().Image(), size);
    if (pixels.empty())
        return QImage();
    const std::unique_ptr<CDeviceBitmap> bitmap =
        CreateDisplayBitmap(pixels.data(), size.cx, size.cy, m_doc->Raster().Image());
    return bitmap ? DeviceBitmapToImage(*bitmap, m_display.Palette()) : QImage();
}

void CZelView::PrintPage(QPainter &painter, const QRect &drawArea)
{
    if (!m_doc)
        return;
    // The title on a band of its own above the frame.
    painter.save();
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    const int band = metrics.height() * 3 / 2;
    painter.drawText(QPoint(drawArea.left(), drawArea.top() + metrics.ascent()), DocumentTitle());
    painter.restore();

    PrintLayout layout;
    if (!ComputePrintLayout(SIZE{drawArea.width(), drawArea.height() - band}, m_doc->Workspace(), &layout))
        return;
    painter.save();
    painter.translate(drawArea.left(), drawArea.top() + band);
    const int pw = layout.page.cx, ph = layout.page.cy;
    const float sx = layout.scaleX, sy = layout.scaleY;
    const int ox = layout.originX, oy = layout.originY;
    // The image as the view shows it (contrast and palette), its pixel x
    // spanning x to x + 1 on the overlays' scale.
    const QImage picture = PrintPicture(layout.page);
    if (!picture.isNull())
        painter.drawImage(
            QRectF(-ox * sx, -oy * sy, m_doc->Raster().Image().width * sx, m_doc->Raster().Image().height * sy),
            picture);

    QtDrawContext dc(&painter);
    Pen frame;
    frame.colour = RGB(0, 0, 0);
    dc.SetPen(frame);
    dc.Line(0, 0, pw - 1, 0);
    dc.Line(pw - 1, 0, pw - 1, ph - 1);
    dc.Line(pw - 1, ph - 1, 0, ph - 1);
    dc.Line(0, ph - 1, 0, 0);

    if (m_options.lines)
        for (const CChain *chain : m_doc->Vectors().Lines())
            chain->DrawForPrint(dc, sx, sy, ox, oy, FALSE);
    // Points and notes are placed from their image positions, like the
    // lines, so the page does not depend on the view's zoom and scrolling.
    if (m_options.points) {
        dc.SetTransparentBackground(true);
        if (m_options.pointIds) {
            dc.SetFont(m_doc->Vectors().Points().GetLabelFontSpec());
            dc.SetTextColour(m_doc->Vectors().Points().LabelColor());
        }
        for (const PtItem *p : m_doc->Vectors().Points())
            p->DrawForPrint(dc, nullptr, sx, sy, ox, oy, m_options.pointIds, m_doc->Settings().decimalIds);
        dc.SetTransparentBackground(false);
    }
    if (m_options.notes)
        m_doc->Vectors().Notes().DrawForPrint(dc, ImageToClientRectFn(), sx, sy, ox, oy);
    painter.restore();
}

bool CZelView::PrintTo(QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PrintPage(painter, painter.viewport());
    return painter.end();
}

void CZelView::OnFilePrint()
{
    QPrinter &printer = SharedPrinter();
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer.setDocName(DocumentTitle());
    if (!PrintTo(printer))
        Ui().Message("Error printing.");
}

void CZelView::OnFilePrintPreview()
{
    QPrintPreviewDialog preview(&SharedPrinter(), this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
        QPainter painter(printer);
        PrintPage(painter, painter.viewport());
    });
    preview.exec();
}

void PrintScreenAsked()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QImage shot;
    if (screen)
        shot = screen->grabWindow(0).toImage();
    if (shot.isNull()) {
        Ui().Message("Error printing screen.", MsgIcon::Error);
        return;
    }
    if (Ui().AskYesNo("Print the entire screen?") != Answer::Yes)
        return;
    PrintImageBestFit(SharedPrinter(), shot, QStringLiteral("PrintScreen"));
}

void PrintWindowAsked(const std::function<QImage()> &picture)
{
    if (Ui().AskYesNo("Print the current window?") != Answer::Yes)
        return;
    PrintImageBestFit(SharedPrinter(), picture(), QStringLiteral("PrintWindow"));
}

void CopyPictureToClipboard(const QImage &picture)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    CBusyCursor busy;
    clipboard->setImage(picture);
}

void SaveWindowPictureAsked(const QImage &picture, const std::string &title)
{
    if (picture.isNull())
        return;
    const std::string path = ChooseBmpSavePath(title);
    if (path.empty())
        return;
    CBusyCursor busy;
    if (!WriteImageAsBmp(picture, path))
        Ui().Message("Error saving window image.");
}

void CZelView::OnPrintScreen()
{
    PrintScreenAsked();
}

void CZelView::OnPrintWindow()
{
    PrintWindowAsked([this] { return RenderToImage(); });
}

void CZelView::OnEditCopy()
{
    CopyPictureToClipboard(RenderToImage());
}

void CZelView::OnSaveWindow()
{
    SaveWindowPictureAsked(RenderToImage(), "Save Window");
}

void CZelView::RegisterPrintCommands()
{
    // A window always has a picture and a page to print.
    const auto always = [](CCmdUI &ui) { ui.Enable(true); };
    m_commands.On(ID_FILE_PRINT, [this]() { OnFilePrint(); }, always);
    m_commands.On(ID_FILE_PRINT_PREVIEW, [this]() { OnFilePrintPreview(); }, always);
    m_commands.On(ID_FILE_PRINT_SCREEN, [this]() { OnPrintScreen(); }, always);
    m_commands.On(ID_FILE_PRINT_WINDOW, [this]() { OnPrintWindow(); }, always);
    m_commands.On(ID_EDIT_COPY, [this]() { OnEditCopy(); }, always);
    m_commands.On(ID_FILE_SAVE_WINDOW, [this]() { OnSaveWindow(); }, always);
}
