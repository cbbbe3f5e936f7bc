#include "app/ui/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "res/Resource.h"

namespace {

struct Glyph {
    int id;
    const char *label;
    QRgb tile;
};

constexpr QRgb kFile = 0xFF3A6EA5;
constexpr QRgb kView = 0xFF4F8A4F;
constexpr QRgb kEdit = 0xFF8A5A2B;
constexpr QRgb kVector = 0xFF7A3E8E;
constexpr QRgb kOverlay = 0xFF2E7D7D;
constexpr QRgb kHelp = 0xFF555555;
constexpr QRgb kLine = 0xFF9C3D3D;
constexpr QRgb kPoint = 0xFF3D5C9C;
constexpr QRgb kLayer = 0xFF6B6B2A;

constexpr Glyph kGlyphs[] = {
    {ID_FILE_OPEN, "", kFile},
    {ID_FILE_SAVE_PROJECT, "", kFile},
    {ID_FILE_IMPORT_VECTOR, "IM", kFile},
    {ID_FILE_EXPORT_VECTOR, "EX", kFile},
    {ID_VIEW_ZOOMIN, "", kView},
    {ID_VIEW_ZOOMOUT, "", kView},
    {ID_VIEW_BIRDS_EYE, "BE", kView},
    {ID_EDIT_UNDO, "", kEdit},
    {ID_TOOL_DONE, "", kEdit},
    {ID_VIEW_PAN, "PAN", kView},
    {ID_VECTOR_AUTOVECTORIZE, "AV", kVector},
    {ID_VECTOR_BATCH_VECTORIZE, "BV", kVector},
    {ID_OVERLAY_IMAGE, "IMG", kOverlay},
    {ID_OVERLAY_LINES, "LN", kOverlay},
    {ID_VIEW_FILL_POLYGONS, "FP", kOverlay},
    {ID_OVERLAY_LINE_ENDS, "LE", kOverlay},
    {ID_OVERLAY_LINE_NODES, "ND", kOverlay},
    {ID_OVERLAY_LINE_IDS, "LID", kOverlay},
    {ID_OVERLAY_POINTS, "PT", kOverlay},
    {ID_OVERLAY_POINT_IDS, "PID", kOverlay},
    {ID_OVERLAY_CTRLPTS, "CP", kOverlay},
    {ID_OVERLAY_TEXT_BLOCKS, "TB", kOverlay},
    {ID_OVERLAY_NOTES, "TN", kOverlay},
    {ID_OVERLAY_SYMBOLS, "IS", kOverlay},
    {ID_EDIT_CTRLPT_EDITOR, "CPE", kEdit},
    {ID_EDIT_TEXT_BLOCK_EDITOR, "TBE", kEdit},
    {ID_HELP_FINDER, "?", kHelp},
    {ID_CONTEXT_HELP, "?>", kHelp},
    {ID_EDIT_LINE_EDITOR, "LE", kLine},
    {ID_LINE_NEW, "NL", kLine},
    {ID_LINE_AUTO_TRACE, "AT", kLine},
    {ID_LINE_FREE_TRACE, "FT", kLine},
    {ID_LINE_MULTI_TRACE, "MT", kLine},
    {ID_LINE_ADD_NODE, "+N", kLine},
    {ID_LINE_DELETE_NODE, "-N", kLine},
    {ID_LINE_MOVE_NODE, "MN", kLine},
    {ID_LINE_SNAP_NODE, "SN", kLine},
    {ID_LINE_SPLIT, "SP", kLine},
    {ID_LINE_JOIN, "JN", kLine},
    {ID_LINE_CLOSE, "CL", kLine},
    {ID_LINE_COPY, "CP", kLine},
    {ID_LINE_MOVE, "ML", kLine},
    {ID_LINE_DELETE, "DL", kLine},
    {ID_LINE_REVERSE, "RV", kLine},
    {ID_LINE_LABEL_CONTOURS, "LC", kLine},
    {ID_LINE_SET_LAYER, "SL", kLine},
    {ID_LINE_FORM_POLYGON, "FP", kLine},
    {ID_LINE_HIGHLIGHT, "HL", kLine},
    {ID_EDIT_POINT_EDITOR, "PE", kPoint},
    {ID_POINT_NEW, "+P", kPoint},
    {ID_POINT_DELETE, "-P", kPoint},
    {ID_POINT_MOVE, "MP", kPoint},
    {ID_POINT_SET_ID, "ID=", kPoint},
    {ID_POINT_ASSIGN_ID, "AID", kPoint},
    {ID_POINT_SHOW_ID, "ID?", kPoint},
    {ID_EDIT_LAYER_DEFINE, "LD", kLayer},
    {ID_EDIT_LAYER_MANIPULATE, "LM", kLayer},
};

void DrawSymbol(QPainter &p, int id)
{
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    switch (id) {
    case ID_FILE_OPEN: {
        // A folder.
        QPainterPath folder;
        folder.moveTo(4, 7);
        folder.lineTo(10, 7);
        folder.lineTo(12, 9);
        folder.lineTo(20, 9);
        folder.lineTo(20, 18);
        folder.lineTo(4, 18);
        folder.closeSubpath();
        p.drawPath(folder);
        break;
    }
    case ID_FILE_SAVE_PROJECT:
        // A disk.
        p.drawRect(5, 5, 14, 14);
        p.fillRect(8, 5, 8, 5, Qt::white);
        break;
    case ID_VIEW_ZOOMIN:
    case ID_VIEW_ZOOMOUT:
        p.drawEllipse(QPoint(10, 10), 6, 6);
        p.drawLine(14, 14, 20, 20);
        p.drawLine(7, 10, 13, 10);
        if (id == ID_VIEW_ZOOMIN)
            p.drawLine(10, 7, 10, 13);
        break;
    case ID_EDIT_UNDO: {
        QPainterPath arc;
        arc.moveTo(18, 17);
        arc.cubicTo(20, 8, 10, 5, 6, 11);
        p.drawPath(arc);
        p.drawLine(6, 11, 6, 6);
        p.drawLine(6, 11, 11, 11);
        break;
    }
    case ID_TOOL_DONE:
        // The select arrow.
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({QPoint(7, 4), QPoint(7, 19), QPoint(11, 15), QPoint(14, 20), QPoint(16, 19),
                                QPoint(13, 14), QPoint(18, 14)}));
        break;
    default:
        break;
    }
}

} // namespace

QIcon CommandIcon(int id)
{
    const Glyph *glyph = nullptr;
    for (const Glyph &g : kGlyphs)
        if (g.id == id)
            glyph = &g;
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(glyph ? glyph->tile : kHelp));
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    const QString label = glyph ? QString::fromLatin1(glyph->label) : QString::number(id % 100);
    if (label.isEmpty()) {
        DrawSymbol(p, id);
    } else {
        QFont font = p.font();
        font.setPixelSize(label.size() >= 3 ? 8 : 10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, label);
    }
    p.end();
    return QIcon(pixmap);
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(kFile));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        // A traced line over the letter.
        p.setPen(QPen(QColor(255, 210, 60), size / 12.0 + 0.5));
        p.drawLine(QPointF(size * 0.15, size * 0.8), QPointF(size * 0.85, size * 0.25));
        QFont font = p.font();
        font.setPixelSize(size * 3 / 4);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Z"));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
