// Documents for tests: an image handed to a document, control points added.
#ifndef ZEL_TESTS_TESTDOCS_H
#define ZEL_TESTS_TESTDOCS_H

#include <gtest/gtest.h>

#include <memory>

#include "app/ZelDoc.h"

// Gives the document an image (moved in from a test record).
inline void Take(CZelDoc &doc, std::unique_ptr<CRasterImage> img)
{
    ASSERT_TRUE(img);
    doc.Raster().EditImage()->CopyFrom(*img, TRUE, TRUE);
    doc.UpdateWorkspaceRect();
}

// Gives the document a new image of the size and sample layout given, its
// pixels as Alloc leaves them.
inline void GiveImage(CZelDoc &doc, int width, int height, int bits, int planes, int kind)
{
    doc.Raster().EditImage()->width = width;
    doc.Raster().EditImage()->height = height;
    doc.Raster().EditImage()->bitsPerSample = bits;
    doc.Raster().EditImage()->planes = planes;
    doc.Raster().EditImage()->kind = kind;
    ASSERT_TRUE(doc.Raster().EditImage()->Alloc());
}

inline void AddControlPoint(CZelDoc &doc, double sx, double sy, double tx, double ty)
{
    CControlPt *p = doc.Georef().EditControlPoints()->AddNew();
    p->m_sourceX = sx;
    p->m_sourceY = sy;
    p->m_targetX = tx;
    p->m_targetY = ty;
}

#endif
