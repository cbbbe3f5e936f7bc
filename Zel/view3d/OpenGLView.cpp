/*
 * Draws an elevation grid with fixed-function OpenGL, as a coloured relief or with an image draped
 * over it, and handles the window's commands. Commands and the timer change angles, scale or drape
 * state and then ask for a repaint; paintGL rebuilds the matrices from that state and draws the
 * quads. Drape textures are cached, and code outside the drawing only marks them stale, because
 * deleting and making them needs a current context. Picking sets up the same matrices as painting
 * and reads back the depth buffer, so the two must stay in step.
 */
#include "view3d/OpenGLView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>

#include "app/CursorStatus.h"
#include "app/OpenGLDoc.h"
#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "res/Resource.h"
#include "view/window/ViewPrint.h"
#include "view3d/View3DDialogs.h"

namespace {

// One pointer serves the whole program: the constructor sets it and the destructor clears it.
COpenGLView *&TheView()
{
    static COpenGLView *view = nullptr;
    return view;
}

// Texel buffers beyond this are refused rather than allocated (a tile
// rule fed a huge drape rectangle).
constexpr int64_t kMaxTexelBytes = int64_t(64) << 20;


} // namespace

COpenGLView *Current3DView()
{
    return TheView();
}

COpenGLView::COpenGLView(COpenGLDoc *doc, QWidget *parent) : QOpenGLWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("openGLView"));
    // The drawing uses the fixed-function pipeline: a compatibility
    // profile, RGBA with 24 colour bits, no alpha, 16 depth bits, double
    // buffered.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Version 2.1 still has glBegin, the matrix stack and the texture environment that the drawing
    // relies on.
    format.setVersion(2, 1);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Has to come before the widget is first shown, since Qt then creates the context with this
    // format.
    setFormat(format);
    // Without keyboard focus keyPressEvent would not get the Escape that stops the animation.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    RegisterCommands();
    TheView() = this;
    // Asked once when the window is made: a box raised from the drawing
    // would come back with every repaint its closing causes.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() < 16)
        Ui().Message("You need to set up your PC's display to 16-bit color or higher for 3D display.Otherwise the "
                     "rendering will not be visible.",
                     MsgIcon::Warning, "");
}

COpenGLView::~COpenGLView()
{
    m_timer.stop();
    // Clears the pointer only if it still names this view, so that a view made later stays
    // registered.
    if (TheView() == this)
        TheView() = nullptr;
    // Textures belong to the context, which must be current when they are deleted; a widget that
    // was never shown has none.
    if (m_glReady && context()) {
        makeCurrent();
        DropCellTextures();
        doneCurrent();
    }
}

// ---------------------------------------------------------------------------
// Drape

void COpenGLView::SetDrape(CZelDoc *doc, const RECT &rect)
{
    m_drapeSet = TRUE;
    m_drapeRect = rect;
    m_drapeDoc = doc;
    m_drapeShown = TRUE;
    m_mixture = FALSE;
    // Only marks the textures stale. PrepareCellTextures deletes them at the next paint, when the
    // context is current.
    m_texturesValid = false;
    update();
}

void COpenGLView::DetachDrape(CZelDoc *doc)
{
    // The hook may report any image document that lets go of its drape, so one that isn't draped
    // here is ignored.
    if (!doc || doc != m_drapeDoc)
        return;
    // m_drapeSet stays TRUE, which is why the drawing and the export test the document pointer as
    // well.
    m_drapeDoc = nullptr;
    m_drapeShown = FALSE;
    m_mixture = TRUE;
    m_texturesValid = false;
    update();
}

DrapeTile COpenGLView::GetDrapeTileSize() const
{
    if (!m_doc)
        return DrapeTile{1, 1};
    return DrapeTileSize(m_drapeRect, m_doc->ReferenceX(), m_doc->ReferenceY(), m_doc->CellSize(), m_doc->Columns(),
                         m_doc->Rows());
}

RECT COpenGLView::GetDrapeCellRect(int column, int row) const
{
    if (!m_doc)
        return RECT{0, 0, 0, 0};
    return DrapeCellRect(m_drapeRect, column, row, m_doc->Columns(), m_doc->Rows(), GetDrapeTileSize());
}

void COpenGLView::SetDrapeSwitches(BOOL drapeShown, BOOL mixture, BOOL greyRamp)
{
    // The switches affect how the textures are combined, not their texels, so the cache stays
    // valid. Repainting is left to the caller.
    m_drapeShown = drapeShown;
    m_mixture = mixture;
    m_grayRamp = greyRamp;
}

bool COpenGLView::RunDrapeSet(CDrapeSetModel &model)
{
    return View3DDialogs().RunDrapeSet(model);
}

// ---------------------------------------------------------------------------
// OpenGL

void COpenGLView::initializeGL()
{
    // Painting, picking and window pictures all test this flag before they touch OpenGL.
    m_glReady = context() && context()->isValid();
    if (!m_glReady)
        return;
    // Rows of the texel buffer are packed without a gap; an alignment of 4
    // would read past the end of every 2-texel-wide row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Opaque black: the widget is composited with the window, and a clear
    // alpha of 0 would let the frame's background show through.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_NORMALIZE);
}

void COpenGLView::resizeGL(int w, int h)
{
    // Keeps the last usable size when the widget collapses to nothing, so the viewport doesn't
    // become empty.
    if (w > 0 && h > 0) {
        m_clientWidth = w;
        m_clientHeight = h;
    }
}

void COpenGLView::SetUpMatrices()
{
    if (m_verticalScale <= 0.0f)
        m_verticalScale = 1.0f;
    // Worked out on every call because OnScale can change the document's cell size between paints.
    if (m_doc)
        m_extent = ModelExtent(m_doc->Columns(), m_doc->Rows(), ModelCellSize(m_doc->CellSize()));
    // Qt sizes are in logical pixels and the viewport in device pixels: a width of 640 at a ratio
    // of 1.5 gives 960.
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(m_clientWidth * ratio), static_cast<GLsizei>(m_clientHeight * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const OrthoBox box = OrthoForExtent(m_extent, m_angles.zoom);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearPlane, box.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The call written last acts on the vertices first: the model turns about its own vertical
    // axis, is then tilted about the screen's horizontal axis, and is shifted in depth last.
    // Swapping the two rotations would make the tilt axis turn with the model.
    glTranslated(0.0, 0.0, m_angles.depthShift);
    glRotated(m_angles.elevation, 1.0, 0.0, 0.0);
    glRotated(m_angles.azimuth, 0.0, 1.0, 0.0);
}

void COpenGLView::paintGL()
{
    m_quadsDrawn = 0;
    if (!m_glReady)
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetUpMatrices();
    glPushMatrix();
    DrawSurface();
    glPopMatrix();
    glFinish();
}

// Chooses between the plain relief, coloured by the terrain ramp, and the draped one. False means
// that nothing was drawn; paintGL then leaves the cleared black window.
bool COpenGLView::DrawSurface()
{
    if (!m_doc || !m_doc->HasGrid())
        return false;
    if (m_verticalScale <= 0.0f)
        m_verticalScale = 1.0f;
    if (!m_drapeSet || !m_drapeShown) {
        const ColorRamp ramp = BuildColorRamp(kRampTerrain);
        glDisable(GL_TEXTURE_2D);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        DrawQuads(ramp, false, true);
        return true;
    }
    if (!m_drapeDoc || !PrepareCellTextures())
        return false;
    glEnable(GL_TEXTURE_2D);
    // GL_MODULATE multiplies the texels by the ramp colour of the vertices, which mixes image and
    // relief; GL_DECAL shows these RGB texels alone.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, m_mixture ? GL_MODULATE : GL_DECAL);
    const ColorRamp ramp = BuildColorRamp(m_grayRamp ? kRampGrey : kRampTerrain);
    DrawQuads(ramp, true, m_mixture != FALSE);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Draws one quad between each four neighbouring nodes, so a grid of 4 columns and 3 rows gives 3 x
// 2 = 6 quads. For textured drawing, PrepareCellTextures must have filled m_cellTextures for the
// same grid.
void COpenGLView::DrawQuads(const ColorRamp &ramp, bool textured, bool colourVertices)
{
    const int columns = m_doc->Columns();
    const int rows = m_doc->Rows();
    const float s = ModelCellSize(m_doc->CellSize());
    const float range = m_doc->HeightRange();
    const float scale = m_verticalScale;
    const auto vertex = [&](int row, int column, float u, float v) {
        const float y = m_doc->Height(row, column) * scale;
        if (colourVertices) {
            // The height passed here already includes the vertical scale, so the scale goes along
            // with the unscaled range.
            const RampColor &c = ramp[RampIndex(y, range, scale)];
            glColor3f(c.r, c.g, c.b);
        }
        if (textured)
            glTexCoord2f(u, v);
        // glVertex takes the colour and texture coordinate current at that moment, so both have to
        // be set before it.
        glVertex3d(ModelNodeX(column, columns, s), y, ModelNodeZ(row, rows, s));
    };
    if (!colourVertices)
        glColor3f(1.0f, 1.0f, 1.0f);
    // Untextured quads share a single glBegin block. Textured ones each need their own, because
    // glBindTexture is not allowed between glBegin and glEnd.
    if (!textured)
        glBegin(GL_QUADS);
    for (int i = 0; i + 1 < rows; i++)
        for (int k = 0; k + 1 < columns; k++) {
            if (textured) {
                // Cells are numbered row by row with columns - 1 to a row: with 4 columns, cell k
                // = 1 of row i = 2 has index 2 * 3 + 1 = 7.
                glBindTexture(GL_TEXTURE_2D, m_cellTextures[size_t(i) * (columns - 1) + k]);
                glBegin(GL_QUADS);
            }
            // The corners run round the cell, as GL_QUADS expects. v grows with the row, so the
            // first texel row lies along the edge of grid row i.
            vertex(i, k, 0.0f, 0.0f);
            vertex(i, k + 1, 1.0f, 0.0f);
            vertex(i + 1, k + 1, 1.0f, 1.0f);
            vertex(i + 1, k, 0.0f, 1.0f);
            if (textured)
                glEnd();
            m_quadsDrawn++;
        }
    if (!textured)
        glEnd();
}

// Makes one texture for each grid cell, or keeps the present set if it still fits. It needs a
// current context and a drape document, both of which hold when DrawSurface calls it.
bool COpenGLView::PrepareCellTextures()
{
    const DrapeTile tile = GetDrapeTileSize();
    const int tw = TextureSide(tile.width);
    const int th = TextureSide(tile.height);
    // The flag covers a new drape or document; comparing sizes also catches a tile that has
    // changed since the textures were made.
    if (m_texturesValid && tw == m_textureWidth && th == m_textureHeight && tile.width == m_tile.width &&
        tile.height == m_tile.height)
        return true;
    DropCellTextures();
    // Widened before multiplying so that large sides can't overflow an int. 4096 x 4096 texels
    // take 50,331,648 bytes and pass the limit of 67,108,864; 8192 x 4096 take 100,663,296 and are
    // refused.
    const int64_t bytes = int64_t(tw) * th * 3;
    if (bytes > kMaxTexelBytes)
        return false;
    m_tile = tile;
    m_textureWidth = tw;
    m_textureHeight = th;
    const int columns = m_doc->Columns();
    const int rows = m_doc->Rows();
    // One buffer serves all cells, since OpenGL copies the texels while each texture is built.
    std::vector<BYTE> texels(static_cast<size_t>(bytes));
    // Cells ahead of the first readable one keep the value 0, the default texture.
    m_cellTextures.assign(static_cast<size_t>(SurfaceQuadCount(columns, rows)), 0);
    CBusyCursor busy;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint current = 0;
    for (int i = 0; i + 1 < rows; i++)
        for (int k = 0; k + 1 < columns; k++) {
            RECT r = GetDrapeCellRect(k, i);
            if (ReadImageRectRGBScaled(m_drapeDoc->Raster().Image(), m_drapeDoc->Workspace(), &r, texels.data(), tw,
                                       th)) {
                GLuint id = 0;
                glGenTextures(1, &id);
                glBindTexture(GL_TEXTURE_2D, id);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                // This filter needs the full mipmap chain that gluBuild2DMipmaps makes; with the
                // base level alone the texture would be incomplete and have no effect.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
                gluBuild2DMipmaps(GL_TEXTURE_2D, 3, tw, th, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
                // Kept apart from m_cellTextures, where a name can occur several times, so that
                // each texture is deleted just once.
                m_ownedTextures.push_back(id);
                current = id;
                // Counts on across rebuilds, whereas m_quadsDrawn starts at zero with every paint.
                m_texturesBuilt++;
            }
            // A cell outside the image keeps the texture of the cell before.
            m_cellTextures[size_t(i) * (columns - 1) + k] = current;
        }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_texturesValid = true;
    return true;
}

// The caller must have made the context current: the destructor does so itself, and
// PrepareCellTextures runs inside a paint.
void COpenGLView::DropCellTextures()
{
    if (!m_ownedTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(m_ownedTextures.size()), m_ownedTextures.data());
    m_ownedTextures.clear();
    m_cellTextures.clear();
    m_texturesValid = false;
}

// ---------------------------------------------------------------------------
// Picking, animation, keys

std::string COpenGLView::PickPoint(int x, int y)
{
    // Finds the surface point by reading the depth of the clicked pixel and running the projection
    // backwards. It relies on the depth buffer left by the last paint, so the matrices must match
    // that picture. On a miss the shared cursor record keeps its former point, and only the status
    // text changes.
    bool hit = false;
    GLdouble mx = 0.0, my = 0.0, mz = 0.0;
    if (m_glReady) {
        // Outside paintGL the context isn't current; this call also binds the widget's own
        // framebuffer, from which the depth is read.
        makeCurrent();
        SetUpMatrices();
        GLint viewport[4];
        GLdouble modelView[16], projection[16];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        const qreal ratio = devicePixelRatioF();
        const int px = static_cast<int>(x * ratio);
        // Window rows count from the bottom; the top client row is the
        // viewport's last row, not one past it.
        const int py = viewport[3] - 1 - static_cast<int>(y * ratio);
        // 1.0 is the depth of the cleared background, so a position outside the viewport is
        // treated like one where nothing was drawn.
        GLfloat depth = 1.0f;
        if (px >= 0 && py >= 0 && px < viewport[2] && py < viewport[3])
            glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        hit = PickHitsSurface(depth);
        // The reversal fails if the matrices can't be inverted, and that counts as a miss too.
        if (hit)
            hit = gluUnProject(px, py, depth, modelView, projection, viewport, &mx, &my, &mz) == GL_TRUE;
        doneCurrent();
    }
    if (hit) {
        CursorStatus &status = SharedCursorStatus();
        status.x = mx;
        // The model's y is its height, so z supplies the second ground coordinate.
        status.y = mz;
        PublishCursorStatus();
    }
    const std::string text = PickStatusText(hit, mx, my, mz);
    SetStatusText(text);
    return text;
}

void COpenGLView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        PickPoint(p.x(), p.y());
    }
    QOpenGLWidget::mousePressEvent(event);
}

void COpenGLView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_animation.Running())
        StopAnimation();
    // The base class gets the key in either case, so Escape is not used up here.
    QOpenGLWidget::keyPressEvent(event);
}

void COpenGLView::StartAnimation()
{
    m_animation.Start();
    // The timer's interval is an int; a longer pace runs at the longest one.
    m_timer.start(static_cast<int>(std::min<unsigned>(m_animation.Pace(), INT_MAX)));
}

void COpenGLView::StopAnimation()
{
    // Timer and animation state are stopped together, because the menu's check mark and OnAnimate
    // go by Running() and not by the timer.
    m_timer.stop();
    m_animation.Stop();
}

void COpenGLView::OnTimer()
{
    // Each tick turns the model by one step; the repaint then builds its matrices from the new
    // angle.
    m_angles.TurnBy(m_animation.Step());
    update();
}

// ---------------------------------------------------------------------------
// Commands

void COpenGLView::OnSettings()
{
    // The dialog edits a copy of the three switches, which reaches the view only on OK. The view
    // itself is passed as well, for actions while the dialog is open.
    C3dDialogModel model;
    model.drapeShown = m_drapeShown;
    model.mixture = m_mixture;
    model.greyRamp = m_grayRamp;
    model.FillFrom(m_angles);
    model.drapeSetEnabled = m_drapeSet;
    if (View3DDialogs().RunSettings(model, *this)) {
        SetDrapeSwitches(model.drapeShown, model.mixture, model.greyRamp);
        update();
    }
    // Runs after OK and after cancel alike, so no animation goes on once the dialog is closed.
    StopAnimation();
}

void COpenGLView::OnScale()
{
    if (!m_doc)
        return;
    CVertScaleModel model;
    model.verticalScale = m_verticalScale;
    model.cellSize = m_doc->CellSize();
    if (!View3DDialogs().RunScale(model))
        return;
    // Each value is judged by itself: an entry of zero or less leaves the old one in force without
    // blocking the other.
    if (model.verticalScale > 0.0f) {
        m_verticalScale = model.verticalScale;
        // The document keeps its own copy of the scale, which has to follow the view's.
        m_doc->m_verticalExaggeration = model.verticalScale;
    }
    if (model.cellSize > 0.0f && model.cellSize != m_doc->CellSize()) {
        m_doc->SetCellSize(model.cellSize);
        m_texturesValid = false; // the drape's tile may follow the cell size
    }
    update();
}

void COpenGLView::OnPace()
{
    CTimerPaceModel model;
    model.pace = m_animation.Pace();
    if (!View3DDialogs().RunPace(model))
        return;
    // Starting again gives the timer the new interval; a running QTimer would otherwise keep the
    // old one.
    if (m_animation.SetPace(model.pace))
        StartAnimation();
}

void COpenGLView::OnAnimate()
{
    if (m_animation.Running())
        StopAnimation();
    else
        StartAnimation();
}

QImage COpenGLView::WindowImage()
{
    if (!m_glReady)
        return QImage();
    return grabFramebuffer();
}

void COpenGLView::OnEditCopy()
{
    CopyPictureToClipboard(WindowImage());
}

void COpenGLView::OnPrintScreen()
{
    PrintScreenAsked();
}

void COpenGLView::OnPrintWindow()
{
    // Hands over a function instead of a picture, so the window is captured only when that
    // function is called.
    PrintWindowAsked([this] { return WindowImage(); });
}

void COpenGLView::OnSaveWindow()
{
    SaveWindowPictureAsked(WindowImage(), "Save As");
}

void COpenGLView::OnExportModel()
{
    if (!m_doc)
        return;
    const std::string dxf = ModelExtension(ModelFormat::Dxf);
    std::string path = Ui().ChooseSaveFile("Save As", FilterText(ModelExportFilters()), "*." + dxf);
    if (path.empty())
        return;
    // Only a name without an extension is completed: "hill" becomes "hill.dxf", while one typed
    // with an extension is kept.
    if (CFilePath(path.c_str()).Extension().empty())
        path += "." + dxf;
    CBusyCursor busy;
    if (m_verticalScale <= 0.0f)
        m_verticalScale = 1.0f;
    // m_drapeShown is not asked, so a drape that is switched off on screen still colours the
    // exported model.
    if (m_drapeSet && m_drapeDoc) {
        CZelDoc *drape = m_drapeDoc;
        // Gives a cell the colour of its top left pixel. A cell of 40,20 to 48,28 is cut down to
        // 40,20 to 41,21, one pixel whose three bytes just fill rgb.
        const DrapeColorFn colours = [this, drape](int column, int row, uint8_t rgb[3]) {
            RECT r = GetDrapeCellRect(column, row);
            r.right = r.left + 1;
            r.bottom = r.top + 1;
            return ReadImageRectRGB(drape->Raster().Image(), drape->Workspace(), &r, rgb) != 0;
        };
        m_doc->ExportModel(path, m_verticalScale, &colours);
    } else {
        m_doc->ExportModel(path, m_verticalScale);
    }
}

void COpenGLView::RegisterCommands()
{
    const auto always = [](CCmdUI &ui) { ui.Enable(true); };
    // Makes a handler from a CViewAngles step, so that the six zoom and turn commands share the
    // repaint after it.
    const auto turn = [this](void (CViewAngles::*step)()) {
        return [this, step] {
            (m_angles.*step)();
            update();
        };
    };
    m_commands.On(ID_3D_SETTINGS, [this] { OnSettings(); }, always);
    m_commands.On(ID_3D_SCALE, [this] { OnScale(); }, always);
    m_commands.On(ID_VIEW_ZOOMIN, turn(&CViewAngles::ZoomIn), always);
    m_commands.On(ID_VIEW_ZOOMOUT, turn(&CViewAngles::ZoomOut), always);
    m_commands.On(ID_3D_LEFT, turn(&CViewAngles::TurnLeft), always);
    m_commands.On(ID_3D_RIGHT, turn(&CViewAngles::TurnRight), always);
    m_commands.On(ID_3D_UP, turn(&CViewAngles::TiltUp), always);
    m_commands.On(ID_3D_DOWN, turn(&CViewAngles::TiltDown), always);
    m_commands.On(ID_3D_ANIMATE, [this] { OnAnimate(); },
                  [this](CCmdUI &ui) {
                      ui.Enable(true);
                      ui.SetCheck(m_animation.Running() ? 1 : 0);
                  });
    m_commands.On(ID_3D_PACE, [this] { OnPace(); }, always);
    m_commands.On(ID_EDIT_COPY, [this] { OnEditCopy(); }, always);
    m_commands.On(ID_FILE_PRINT_SCREEN, [this] { OnPrintScreen(); }, always);
    m_commands.On(ID_FILE_PRINT_WINDOW, [this] { OnPrintWindow(); }, always);
    m_commands.On(ID_3D_SAVE_WINDOW, [this] { OnSaveWindow(); }, always);
    m_commands.On(ID_3D_EXPORT_MODEL, [this] { OnExportModel(); }, always);
}
