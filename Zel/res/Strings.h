// The string table: texts the program looks up by number. A translation
// carries the same numbers.
#ifndef ZEL_RES_STRINGS_H
#define ZEL_RES_STRINGS_H

#include "res/Resource.h"

// One row of the table. The text points to a string literal, so a row owns nothing and the pointer
// stays valid throughout the program.
struct StringEntry {
    int id;
    const char *text;
};

// Line feeds part the fields of the document type, bars the names and patterns of the file filter,
// which ends with two. A translation has to keep these separators and their order.
inline constexpr StringEntry kStringTable[] = {
    {IDS_MAINFRAME_TITLE, "Tovi Software Zel"},
    {IDS_ZELTYPE, "\nZel\nZel Document\nTIFF Files (*.tif)\n.tif\nTifFileType\nZel File Type"},
    {IDS_FILTER_IMAGES,
     "Image Files|*.tif;*.bmp;*.hdr;*.gif;*.jpg;*.rlc;*.png|TIFF Files (*.tif)|*.tif|BMP Files (*.bmp)|*.bmp|"
     "JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|RLC Files (*.rlc)|*.rlc|PNG Files (*.png)|*.png|"
     "Raw Images (*.hdr)|*.hdr|All Files (*.*)|*.*||"},
    {IDS_APP_TITLE, "Zel"},
    {IDS_IDLEMESSAGE, "Left mouse (+ SHIFT key) to draw rectangle, press CTRL down for distance."},
    {IDS_DEFAULT_LAYER, "0"},
    {IDS_COORDINATE_PANE, "(12345678.0000,12345678.0000):123,123,123"},
};

#endif
