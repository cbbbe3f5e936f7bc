// CZelView: the window of an image document. It shows the part of the
// image inside its visible window through a display buffer stretched over
// the display size, draws the document's vector data over it as overlays
// the display options switch on and off, zooms and scrolls, converts
// between client and image pixels (DrawingView, Scalable) and carries the
// View menu's commands (the first stop of the command route).
//
// What is drawn goes first into a cached image of the client area, which a
// repaint copies to the screen; tool feedback and the selection outline are
// added at each repaint. Inverted feedback drawn outside a repaint goes into
// that cached image (BeginWindowDrawing), so drawing it twice restores it.
#ifndef ZEL_VIEW_VIEW_H
#define ZEL_VIEW_VIEW_H

#include <functional>
#include <memory>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include "app/CommandRouter.h"
#include "platform/WinTypes.h"
#include "view/DisplayBuffer.h"
#include "draw/DisplayOptions.h"
#include "draw/DrawingView.h"
#include "view/OverlayCommands.h"
#include "view/ToolRouter.h"
#include "view/Viewport.h"

class CBirdEye;
class CZelDoc;
class QPainter;
class QPrinter;
class QScrollBar;
struct ThresholdRanges;
enum class ImageCommand;

// Inverts the outline of the rectangle, one pixel wide: the top row and
// left column from (left, top), the right column at x = right and the
// bottom row at y = bottom. The top-left pixel lies in two strips and keeps
// its colour; (right, bottom) is not touched. Drawing the same rectangle
// twice restores the picture. A reversed rectangle is put in order first.
// The painter's device must take raster operations (a QImage in an RGB32
// format).
void DrawXorRect(QPainter *painter, const RECT *rect);
void DrawXorRect(QImage *image, const RECT *rect);

class CZelView : public QAbstractScrollArea, public DrawingView, public CCmdTarget {
    Q_OBJECT

public:
    explicit CZelView(CZelDoc *doc, QWidget *parent = nullptr);
    ~CZelView() override;

    // For the image windows of the main frame.
    static QWidget *Create(CZelDoc *doc, QWidget *parent);
    // Run for every new view after its own commands are in place: other
    // parts of the program add their commands and tools here.
    static void AddCreationHook(std::function<void(CZelView &)> hook);

    CZelDoc *GetDocument() const { return m_doc; }
    CViewport &Port() { return m_port; }
    const CViewport &Port() const { return m_port; }
    CDisplayBuffer &Display() { return m_display; }
    DisplayOptions &Options() { return m_options; }

    // --- DrawingView ---
    double GetScaleX() const override { return m_port.GetScaleX(); }
    double GetScaleY() const override { return m_port.GetScaleY(); }
    int GetWorkspaceLeft() const override { return m_port.GetWorkspaceLeft(); }
    int GetWorkspaceTop() const override { return m_port.GetWorkspaceTop(); }
    int GetClientOffsetX() const override { return 0; }
    int GetClientOffsetY() const override { return 0; }
    int GetViewOriginX() const override { return m_port.GetViewOriginX(); }
    int GetViewOriginY() const override { return m_port.GetViewOriginY(); }
    const DisplayOptions &GetDisplayOptions() const override { return m_options; }
    int GetCoordinateMode() const override { return m_port.m_coordMode; }
    BOOL UseNodeColor() const override { return m_userNodeColor; }
    BOOL UseEndColor() const override { return m_userEndColor; }
    COLORREF GetNodeColor() const override;
    COLORREF GetEndColor() const override;
    const CLayerList *GetLayers() const override;
    DrawContext *BeginWindowDrawing() override;
    void EndWindowDrawing(DrawContext *dc) override;

    BOOL m_userNodeColor = FALSE;
    BOOL m_userEndColor = FALSE;
    BOOL m_fillPolygons = FALSE;       // closed lines drawn filled
    DisplayOptions m_savedOptions;     // scratch copy for commands that change the switches for a while

    // --- Set-up ---
    // The first display of the document: the frame fills the main window,
    // the display fits the client area, the whole workspace is shown.
    void OnInitialUpdate();
    void InitialUpdate(SIZE client);
    BOOL IsInitialised() const { return m_initialised; }
    // The document changed its workspace: everything is shown again.
    void OnUpdate();
    SIZE ClientSize() const;
    // Scroll bars from the viewport's settings.
    void SetScrollRanges();
    void RecalcView();
    // Sizes the document window so that the client area has the display size.
    void ResizeFrameToDisplay();

    // --- Zoom, scrolling, selection ---
    void OnZoomIn();
    void OnZoomOut();
    void OnFullView();
    void OnPreviousView();
    void OnHScroll(int code, int position);
    void OnVScroll(int code, int position);
    void OnSize(int type, int cx, int cy);
    BOOL ScrollToPoint(POINT p, BOOL nearEdge);
    BOOL ScrollByQuarter(int direction);
    void SetSelectionRect(const RECT *r);
    const RECT &GetSelectionRect() const { return m_port.m_selection; }

    // --- Display buffer, palette and contrast ---
    BOOL HasImage() const;
    BOOL BuildDisplayBuffer(BOOL first);
    BOOL AllocDisplayBuffer(BOOL first);
    // The display image from the buffer and palette; false while the buffer
    // is not valid.
    bool RefreshDisplayBitmap();
    const QImage &DisplayBitmap() const { return m_bitmap; }
    BOOL BuildPalette();
    // After a change of the pixels in place: an RGB image's palette again
    // from the document's, the display buffer and the picture rebuilt.
    BOOL RedrawDisplay();
    void FollowRgbPalette();
    BOOL RefreshImageDisplay();
    // The grey levels low .. high stretched over the display (the contrast
    // dialog, as its slider moves); Commit keeps the range, Cancel goes back
    // to the one in force before.
    BOOL SetDisplayRange(int low, int high);
    void CommitDisplayRange();
    void CancelDisplayRange();
    void SetDisplayPalette(const PaletteEntry *entries, int count);
    BOOL SaveDisplayCopy();
    void DropDisplayCopy();
    // Threshold previews of the threshold dialogs.
    void PreviewThreshold(const ThresholdRanges *ranges, BOOL show);
    void PreviewGreyThreshold(unsigned low, unsigned high, BOOL on);
    // Set Image Color of a bilevel image.
    void SetImageColors(COLORREF foreground, COLORREF background);

    // --- Drawing ---
    // Repaints the whole client area (the overlays are drawn again).
    void Invalidate();
    // Draws the image and the overlays in their order.
    void OnDraw(DrawContext &dc, QPainter &painter, const RECT &clientClip);
    void DrawImage(QPainter &painter);
    void DrawROIs(DrawContext &dc);
    void DrawLines(DrawContext &dc, const RECT &clip);
    void DrawControlPoints(DrawContext &dc, const RECT &clip);
    // The client area as a repaint shows it.
    QImage RenderToImage();
    // Inverts a rectangle's outline (client pixels) on the window.
    void InvertClientRect(const RECT &r);

    // Overlays whose drawers belong to other parts of the program: they
    // install their drawer and the test that their data exist.
    enum class Overlay { Points, TextBlocks, Notes, IntersectionSymbols };
    struct OverlayHook {
        std::function<bool(const CZelDoc &)> exists;
        std::function<void(CZelView &, DrawContext &, const RECT &clip)> draw;
    };
    static OverlayHook &Hook(Overlay which);
    // Feedback of the current mouse tool, drawn after the overlays.
    std::function<void(DrawContext &)> m_toolFeedback;

    // Called by the Smooth Lines and Remove Lines dialogs (ViewEditFileCommands.cpp); empty area: all lines.
    void SmoothLines(float tolerance, RECT area);
    void RemoveLines(int minimum, int maximum, RECT area, int mode);

    // --- Vectorize and thresholds (ViewVectorCommands.cpp) ---
    void OnAutoVectorize();
    // Image > Set Image Thresholds; TRUE when a grey threshold is stored afterwards.
    BOOL RunThresholdDialog();
    void SetPreviewColour(COLORREF colour);

    // --- Image conversions and filters, Save Vector As Image (ViewImageCommands.cpp) ---
    void OnConvertImage(int id);
    void OnClassToBilevel();
    void OnGreyToBilevel();
    void OnImageCommand(ImageCommand command);
    void OnSegmentation();
    void OnSaveVectorAsImage();
    // The display after the image changed its size, depth or kind (with a
    // new palette), or after it changed in place.
    void AfterImageReplaced(bool newPalette);
    void AfterImageFiltered(BOOL first);
    // The coordinate pane's pixel value read again when this view wrote the
    // pane and its image changed under the cursor (ViewImageCommands.cpp).
    void RefreshCursorStatus();
    // The open colour-feature dialog (Image > Color Features), if any.
    QWidget *FeatureDialog() const { return m_featureDlg.data(); }

    // --- Bird's-eye window (ViewBirdsEye.cpp) ---
    // (Re)makes the window over the bottom-right corner of the document
    // area; nothing for a view outside a document area.
    void OpenBirdsEye();
    // Made again (size, place, thumbnail) when it is shown: after the image changed.
    void RefreshBirdsEye();
    // The outline follows the visible window; every repaint calls it.
    void UpdateBirdsEyeRect();
    BOOL BuildBirdsEyeThumbnail();
    CBirdEye *BirdsEye() const;

    // --- Printing, clipboard and window pictures (ViewPrint.cpp) ---
    // One page: the title, below it the frame of the workspace fitted to the
    // rest of the draw area with the image in it, and the lines, points and
    // notes whose overlays are on.
    void PrintPage(QPainter &painter, const QRect &drawArea);
    // The whole image as the view shows it, at no more samples than the
    // page (or the image) has; null without an image.
    QImage PrintPicture(SIZE page);
    bool PrintTo(QPrinter &printer);
    QString DocumentTitle() const;
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnPrintScreen();
    void OnPrintWindow();
    void OnEditCopy();
    void OnSaveWindow();

    // --- Merge, Colorize, Remove Background (ViewImageCombine.cpp) ---
    void OnMergeOpen();
    // The merge tool's image into the document: paste 1, fuse 0.
    void OnMergeImage(int paste);
    void OnColorize();
    void OnRemoveBackground();

    // --- Coordinate modes ---
    void OnGeoCoordinates();
    void OnPaperCoordinates();

    // --- Mouse tools (ViewInput.cpp) ---
    // The current tool and its mode; the mouse and the keys reach it
    // through the router, which also keeps it clear of freed objects.
    CToolRouter &Tools() { return *m_tools; }
    // A tool that edits lines is current (commands that replace lines wait).
    bool IsEditingLines() const;
    CTool *GetTool() const { return m_tools ? m_tools->GetTool() : nullptr; }
    unsigned GetToolMode() const { return m_tools ? m_tools->GetMode() : 0; }
    CTool *SetTool(unsigned mode);
    // Mode 0 and a repaint.
    void EndTool();
    void ResetTool();
    // Where a command chosen from a tool's context menu goes: the whole
    // command route when the application installs it, else this view.
    static std::function<bool(int)> &ContextCommandRoute();
    // Commands may change the tool or its cursor.
    bool OnCommand(int id) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void RegisterCommands();
    void RegisterDisplayCommands();
    void RegisterVectorizeCommands();
    void RegisterLineSplitCommands(); // Vector > Split Lines (ViewLineSplit.cpp)
    void OnSplitLines();
    // The document's vector commands (ViewVectorDocCommands.cpp).
    void RegisterVectorDocCommands();
    void OnVectorReport();
    void OnDetectIntersectionSymbols();
    void OnShrinkIntersectionSymbols();
    void OnRemoveIntersectionMarkers();
    void OnDetectTextBlocks();
    void OnTextBlocksToNotes();
    void OnSeparateTextLines();
    void RegisterFileCommands(); // export and project saving (ViewFileCommands.cpp)
    void RegisterImageCommands(); // ViewImageCommands.cpp
    void RegisterBirdsEyeCommands();
    void RegisterPrintCommands();
    QWidget *DocumentArea() const;
    void RegisterROICommands(); // ViewROICommands.cpp

    void RegisterCombineCommands(); // ViewImageCombine.cpp
    void RegisterFeatureCommands(); // ViewFeatureCommands.cpp
    void RenderScreen();
    void ApplyScrollBar(QScrollBar *bar, const ScrollBarSetting &s);
    void OnScrollAction(bool horizontal, int action);
    void OnScrollReleased(bool horizontal);
    // The refresh that ends every zoom and scroll step.
    void RefreshAfterMove();
    bool ExistsOverlay(Overlay which) const;
    OverlayFacts Facts() const;

    CZelDoc *m_doc;
    CViewport m_port;
    CDisplayBuffer m_display;
    DisplayOptions m_options;
    QImage m_bitmap;  // the display buffer as an image
    QImage m_screen;  // the client area with image and overlays
    bool m_screenDirty = true;
    bool m_initialised = false;
    bool m_initialQueued = false;
    bool m_resizing = false;
    std::unique_ptr<DrawContext> m_windowDC;
    QPointer<CBirdEye> m_birdEye;
    // The person's choice (View > Birds Eye Window); the window shows only
    // while this view's document window is the active one.
    bool m_birdsEyeWanted = true;
    // Shows or hides the window as the document windows take turns.
    void FollowActiveWindow();
    QPointer<QWidget> m_featureDlg; // owned: one at a time

    // Mouse tools (ViewInput.cpp).
    void RegisterToolCommands();
    // After the status panes: the move to the tool (pos held inside the
    // client area while a button is down).
    void RouteMouseMove(QPoint pos, QMouseEvent *event);
    bool RouteWheel(QWheelEvent *event);
    // A typed character to the tool; false when it went nowhere.
    bool RouteKey(QKeyEvent *event);
    void ShowToolMenu(QPoint global);
    void UpdateToolCursor();
    QPoint ClipToolPoint(QPoint pos) const;
    friend class CViewToolHost;
    bool m_toolCapture = false;
    bool m_toolClipped = false;
    RECT m_toolClip{0, 0, 0, 0};
    // Declared last: the tool goes first, while the view is whole.
    std::unique_ptr<ToolHost> m_toolHost;
    std::unique_ptr<CToolRouter> m_tools;
};

#endif
