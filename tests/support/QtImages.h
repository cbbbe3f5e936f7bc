// Pixel counts on Qt images for the window tests.
#ifndef ZEL_TESTS_QTIMAGES_H
#define ZEL_TESTS_QTIMAGES_H

#include <QImage>

// Pixels of the frame in one colour (a line colour the image itself does
// not have); alpha is not compared.
inline int CountColour(const QImage &frame, QRgb colour)
{
    const QImage img = frame.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

#endif
