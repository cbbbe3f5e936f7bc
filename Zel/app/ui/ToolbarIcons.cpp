/*
 * Turns a command id into a button picture. A request finds the command's row in the table, tries
 * the desktop icon theme when the row has a standard name, and otherwise renders the program's own
 * SVG resource. Both ways end in one builder that collects fixed-size pixmaps into a QIcon and
 * gives each a faint grey twin for disabled buttons. The theme setup runs once, before the first
 * theme lookup, and its result holds for the whole process. The program icon is painted directly
 * and uses neither the table nor the theme.
 */
#include "app/ui/ToolbarIcons.h"

#include <functional>

#include <QPainter>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QSvgRenderer>

#include "res/Resource.h"

namespace {

// The tile is opaque: QColor::fromRgb ignores the alpha byte.
constexpr QRgb kProgramTile = 0xFF3A6EA5;

// Every button of both bars, and the few menu commands with a standard icon.
constexpr CommandIconSource kIcons[] = {
    {ID_FILE_OPEN, "document-open", "document-open"},
    {ID_FILE_SAVE_PROJECT, "document-save", "document-save"},
    {ID_FILE_PRINT, "document-print", "document-print"},
    {ID_FILE_IMPORT_VECTOR, nullptr, "import-vector"},
    {ID_FILE_EXPORT_VECTOR, nullptr, "export-vector"},
    {ID_VIEW_ZOOMIN, "zoom-in", "zoom-in"},
    {ID_VIEW_ZOOMOUT, "zoom-out", "zoom-out"},
    {ID_VIEW_BIRDS_EYE, nullptr, "birds-eye"},
    {ID_EDIT_UNDO, "edit-undo", "edit-undo"},
    {ID_TOOL_DONE, nullptr, "select"},
    {ID_VIEW_PAN, nullptr, "pan"},
    {ID_VECTOR_AUTOVECTORIZE, nullptr, "vectorize"},
    {ID_VECTOR_BATCH_VECTORIZE, nullptr, "batch-vectorize"},
    {ID_OVERLAY_IMAGE, nullptr, "overlay-image"},
    {ID_OVERLAY_LINES, nullptr, "overlay-lines"},
    {ID_VIEW_FILL_POLYGONS, nullptr, "fill-polygons"},
    {ID_OVERLAY_LINE_ENDS, nullptr, "overlay-line-ends"},
    {ID_OVERLAY_LINE_NODES, nullptr, "overlay-line-nodes"},
    {ID_OVERLAY_LINE_IDS, nullptr, "overlay-line-ids"},
    {ID_OVERLAY_POINTS, nullptr, "overlay-points"},
    {ID_OVERLAY_POINT_IDS, nullptr, "overlay-point-ids"},
    {ID_OVERLAY_CTRLPTS, nullptr, "overlay-ctrlpts"},
    {ID_OVERLAY_TEXT_BLOCKS, nullptr, "overlay-text-blocks"},
    {ID_OVERLAY_NOTES, nullptr, "overlay-notes"},
    {ID_OVERLAY_SYMBOLS, nullptr, "overlay-symbols"},
    {ID_EDIT_CTRLPT_EDITOR, nullptr, "ctrlpt-editor"},
    {ID_EDIT_TEXT_BLOCK_EDITOR, nullptr, "text-block-editor"},
    {ID_HELP_FINDER, "help-contents", "help-contents"},
    {ID_CONTEXT_HELP, nullptr, "context-help"},
    {ID_EDIT_LINE_EDITOR, nullptr, "line-editor"},
    {ID_LINE_NEW, nullptr, "line-new"},
    {ID_LINE_AUTO_TRACE, nullptr, "line-auto-trace"},
    {ID_LINE_FREE_TRACE, nullptr, "line-free-trace"},
    {ID_LINE_MULTI_TRACE, nullptr, "line-multi-trace"},
    {ID_LINE_ADD_NODE, nullptr, "line-add-node"},
    {ID_LINE_DELETE_NODE, nullptr, "line-delete-node"},
    {ID_LINE_MOVE_NODE, nullptr, "line-move-node"},
    {ID_LINE_SNAP_NODE, nullptr, "line-snap-node"},
    {ID_LINE_SPLIT, nullptr, "line-split"},
    {ID_LINE_JOIN, nullptr, "line-join"},
    {ID_LINE_CLOSE, nullptr, "line-close"},
    {ID_LINE_COPY, nullptr, "line-copy"},
    {ID_LINE_MOVE, nullptr, "line-move"},
    {ID_LINE_DELETE, nullptr, "line-delete"},
    {ID_LINE_REVERSE, nullptr, "line-reverse"},
    {ID_LINE_LABEL_CONTOURS, nullptr, "line-label-contours"},
    {ID_LINE_SET_LAYER, nullptr, "line-set-layer"},
    {ID_LINE_FORM_POLYGON, nullptr, "line-form-polygon"},
    {ID_LINE_HIGHLIGHT, nullptr, "line-highlight"},
    {ID_EDIT_POINT_EDITOR, nullptr, "point-editor"},
    {ID_POINT_NEW, nullptr, "point-new"},
    {ID_POINT_DELETE, nullptr, "point-delete"},
    {ID_POINT_MOVE, nullptr, "point-move"},
    {ID_POINT_SET_ID, nullptr, "point-set-id"},
    {ID_POINT_ASSIGN_ID, nullptr, "point-assign-id"},
    {ID_POINT_SHOW_ID, nullptr, "point-show-id"},
    {ID_EDIT_LAYER_DEFINE, nullptr, "layer-define"},
    {ID_EDIT_LAYER_MANIPULATE, nullptr, "layer-manipulate"},
};

// Without a desktop session the platform may name no icon theme (or only
// the bare hicolor one) and may not even search the system's icon folders;
// the standard names are then looked up in Adwaita, which the program's
// installation brings along.
void ChooseIconTheme()
{
    // The initializer of the static runs on the first call only, so the theme search is settled
    // once and later calls cost no lookup. The value itself carries no information.
    static const bool chosen = [] {
        const QString probe = QStringLiteral("document-open");
        if (QIcon::hasThemeIcon(probe))
            return true;
        // The existing search paths are extended, not replaced, so folders the platform already
        // knows keep their precedence.
        QStringList paths = QIcon::themeSearchPaths();
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        // Each data folder contributes its icons subfolder, so "/usr/local/share:/usr/share" gives
        // /usr/local/share/icons and /usr/share/icons. Empty parts are skipped, since they would
        // otherwise add a plain "/icons".
        for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!paths.contains(dir + QStringLiteral("/icons")))
                paths << dir + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
        // The mildest remedy comes first: new paths alone may be enough, then a fallback theme,
        // which leaves the platform's own theme name in place. The theme itself is replaced only
        // when the probe icon is still not found.
        if (!QIcon::hasThemeIcon(probe))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (!QIcon::hasThemeIcon(probe))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)chosen;
}

// The picture of a disabled button: light grey, and faint.
QPixmap DisabledPicture(const QPixmap &normal)
{
    // This format holds 32-bit pixels whose colours are not multiplied by alpha. The QRgb cast
    // below relies on the pixel size, and the grey of half-transparent edge pixels relies on the
    // unscaled colours.
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); y++) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); x++) {
            // Squeezes brightness into 150..230: black gives 150, white gives 150 + 255 * 80 / 255
            // = 230, so the darkest stroke still comes out light.
            const int grey = 150 + qGray(row[x]) * 80 / 255;
            // Alpha falls to two fifths: opaque 255 becomes 102, and fully transparent pixels stay
            // at 0, so the background remains clear.
            row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) * 2 / 5);
        }
    }
    return QPixmap::fromImage(image);
}

// An icon drawn at fixed sizes, each with its own disabled picture: the
// style's generated one keeps dark strokes dark, and most drawings, ours
// and the theme's grey ones (Save), are dark strokes, so a greyed button
// looked enabled.
QIcon WithDisabledPictures(const std::function<QPixmap(int size)> &draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        const QPixmap pixmap = draw(size);
        // A size that could not be drawn is left out. When every size fails the icon stays null,
        // which CommandIcon uses as its sign to turn to our own picture.
        if (pixmap.isNull())
            continue;
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(DisabledPicture(pixmap), QIcon::Disabled);
    }
    return icon;
}

} // namespace

const CommandIconSource *FindCommandIconSource(int id)
{
    // The pointer returned refers to the constant table, so callers may keep it and must not free
    // it. Should an id have two rows, the first one counts.
    for (const CommandIconSource &s : kIcons)
        if (s.id == id)
            return &s;
    return nullptr;
}

QString OwnIconPath(int id)
{
    const CommandIconSource *s = FindCommandIconSource(id);
    // The table holds the bare name: "import-vector" becomes ":/zel/icons/import-vector.svg".
    return s ? QStringLiteral(":/zel/icons/%1.svg").arg(QLatin1String(s->file)) : QString();
}

QIcon OwnCommandIcon(int id)
{
    const QString path = OwnIconPath(id);
    if (path.isEmpty())
        return QIcon();
    QSvgRenderer svg(path);
    // A resource that is missing or does not parse as SVG gives a null icon, the same answer as
    // for a command without a row.
    if (!svg.isValid())
        return QIcon();
    // Capturing the renderer by reference is enough because the function is called only before
    // WithDisabledPictures returns and is not kept in the icon.
    return WithDisabledPictures([&svg](int size) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents, so it must be cleared before anything is drawn with
        // transparency.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is scaled to the full square, so a 24-unit grid maps to exactly two pixels
        // per unit at size 48.
        svg.render(&p, QRectF(0, 0, size, size));
        p.end();
        return pixmap;
    });
}

QIcon CommandIcon(int id)
{
    const CommandIconSource *s = FindCommandIconSource(id);
    if (!s)
        return QIcon();
    if (s->themeName) {
        // Must come before the lookup below, which would otherwise miss icons that only the
        // extended paths or Adwaita provide.
        ChooseIconTheme();
        const QString name = QLatin1String(s->themeName);
        if (QIcon::hasThemeIcon(name)) {
            const QIcon theme = QIcon::fromTheme(name);
            const QIcon icon = WithDisabledPictures([&theme](int size) { return theme.pixmap(size, size); });
            // A theme can know the name and still deliver no pixmap at any of the sizes; control
            // then falls through to our own picture.
            if (!icon.isNull())
                return icon;
        }
    }
    return OwnCommandIcon(id);
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is painted separately, with measures derived from it, so that small icons are not
    // shrunken copies of a large one.
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(kProgramTile));
        // The half-pixel inset keeps the antialiased edge inside the pixmap: at size 16 the tile
        // runs from 0.5 to 15.5 with a corner radius of about 2.7.
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        // A traced line over the letter.
        p.setPen(QPen(QColor(255, 210, 60), size / 12.0 + 0.5));
        // Coordinates are fractions of the size: at 16 the line runs from (2.4, 12.8) up to (13.6,
        // 4), about 1.8 pixels wide.
        p.drawLine(QPointF(size * 0.15, size * 0.8), QPointF(size * 0.85, size * 0.25));
        QFont font = p.font();
        // Set in pixels, not points, so the letter keeps its proportion to the tile at any screen
        // resolution: 12 pixels at size 16, 36 at size 48.
        font.setPixelSize(size * 3 / 4);
        font.setBold(true);
        p.setFont(font);
        // Text takes its colour from the pen, which still holds the line's colour here.
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Z"));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
