// COpenGLView: the 3-D window's view. It draws the elevation grid of a
// COpenGLDoc as a mesh of quads in an orthographic projection, coloured by
// a height ramp or textured cell by cell with an image document's pixels
// (the drape), through OpenGL's fixed-function pipeline in a
// compatibility-profile context. It takes the commands of menu 167: zoom,
// turning, the animation on a timer, the settings dialogs, window
// pictures, printing and the model export; a left click reports the
// model point under the cursor.
#ifndef ZEL_VIEW3D_OPENGLVIEW_H
#define ZEL_VIEW3D_OPENGLVIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QOpenGLWidget>
#include <QTimer>

#include "app/CommandRouter.h"
#include "draw/ColorRamp.h"
#include "platform/WinTypes.h"
#include "view/View3DMath.h"

class COpenGLDoc;
class CZelDoc;

class COpenGLView : public QOpenGLWidget, public CCmdTarget, public C3dSettingsTarget {
    Q_OBJECT

public:
    COpenGLView(COpenGLDoc *doc, QWidget *parent = nullptr);
    ~COpenGLView() override;

    COpenGLDoc *GetDocument() const { return m_doc; }

    // --- The drape ---
    // Image Drape: the image document's rectangle is draped, shown, and
    // not mixed with the ramp.
    void SetDrape(CZelDoc *doc, const RECT &rect);
    // The drape document is going away: the drape is hidden and the ramp
    // mixture comes back.
    void DetachDrape(CZelDoc *doc);
    CZelDoc *DrapeDocument() const { return m_drapeDoc; }
    BOOL DrapeSet() const { return m_drapeSet; }
    const RECT &DrapeRect() const { return m_drapeRect; }
    BOOL DrapeShown() const { return m_drapeShown; }
    BOOL Mixture() const { return m_mixture; }
    BOOL GreyRamp() const { return m_grayRamp; }
    DrapeTile GetDrapeTileSize() const;
    RECT GetDrapeCellRect(int column, int row) const;

    // --- C3dSettingsTarget ---
    CViewAngles &Angles() override { return m_angles; }
    void Repaint() override { update(); }
    void StartAnimation() override;
    void StopAnimation() override;
    bool RunDrapeSet(CDrapeSetModel &model) override;
    void SetDrapeSwitches(BOOL drapeShown, BOOL mixture, BOOL greyRamp) override;

    float VerticalScale() const { return m_verticalScale; }
    const CAnimation &Animation() const { return m_animation; }
    bool TimerActive() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }

    // The model point under a client position as the status bar gets it
    // ("No data" off the surface); the shared cursor record takes x and z.
    std::string PickPoint(int x, int y);
    // The window's picture as last drawn (empty without OpenGL).
    QImage WindowImage();
    // Whether OpenGL could be set up for the window.
    bool HasContext() const { return m_glReady; }
    // Quads and cell textures of the last drawing.
    int64_t QuadsDrawn() const { return m_quadsDrawn; }
    int64_t TexturesBuilt() const { return m_texturesBuilt; }

    // --- Commands ---
    void OnSettings();
    void OnScale();
    void OnPace();
    void OnAnimate();
    void OnEditCopy();
    void OnPrintScreen();
    void OnPrintWindow();
    void OnSaveWindow();
    void OnExportModel();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void RegisterCommands();
    void OnTimer();
    bool DrawSurface();
    void DrawQuads(const ColorRamp &ramp, bool textured, bool colourVertices);
    void SetUpMatrices();
    // The cell textures for the current drape, made once per drape (the
    // drape, its document or its tile changed) rather than on every paint.
    bool PrepareCellTextures();
    void DropCellTextures();

    COpenGLDoc *m_doc;
    int m_clientWidth = 0, m_clientHeight = 0;
    CViewAngles m_angles;
    float m_verticalScale = 1.0f;
    RECT m_extent{0, 0, 10, 10};
    CAnimation m_animation;
    QTimer m_timer;
    CZelDoc *m_drapeDoc = nullptr;
    BOOL m_drapeSet = FALSE;
    RECT m_drapeRect{0, 0, 0, 0};
    int m_textureWidth = 0, m_textureHeight = 0;
    DrapeTile m_tile;
    BOOL m_drapeShown = TRUE;
    BOOL m_mixture = TRUE;
    BOOL m_grayRamp = FALSE;
    bool m_glReady = false;

    // One texture per cell (row-major); a cell whose pixels could not be
    // read repeats the texture of the cell before it.
    std::vector<unsigned> m_cellTextures;
    std::vector<unsigned> m_ownedTextures;
    bool m_texturesValid = false;
    int64_t m_quadsDrawn = 0;
    int64_t m_texturesBuilt = 0;
};

// The 3-D view of the open 3-D window, if any.
COpenGLView *Current3DView();

#endif
