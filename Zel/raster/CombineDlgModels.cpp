/*
 * Checks what the user entered in the image-combination and background dialogs before they may
 * close. Each OnOK tests its model's fields, shows one message for the first thing that is wrong
 * and returns false, leaving the fields as they are. The mosaic model also edits its file list,
 * whose order matters because the tiles are laid out from left to right and then row by row.
 */
#include "raster/CombineDlgModels.h"

#include <cstdio>

#include "platform/UiServices.h"

const char *const kImageFileFilter =
    "Image Files|*.tif;*.bmp;*.hdr;*.gif;*.jpg;*.rlc;*.png|TIFF Files (*.tif)|*.tif|BMP Files (*.bmp)|*.bmp|JPEG "
    "Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|RLC Files (*.rlc)|*.rlc|PNG Files (*.png)|*.png|Raw Images "
    "(*.hdr)|*.hdr|All Files (*.*)|*.*||";

bool DlgIntegerInRange(int value, int low, int high)
{
    if (value >= low && value <= high)
        return true;
    Ui().Message("Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".",
                 MsgIcon::Warning);
    return false;
}

namespace {

bool NumberInRange(double value, double low, double high)
{
    // Both ends are allowed, and a NaN fails both comparisons and so gets the message.
    if (value >= low && value <= high)
        return true;
    char text[96];
    std::snprintf(text, sizeof text, "Please enter a number between %g and %g.", low, high);
    Ui().Message(text, MsgIcon::Warning);
    return false;
}

} // namespace

bool CBackgroundDlgModel::OnOK() const
{
    return DlgIntegerInRange(thickness, kMinThickness, kMaxThickness);
}

CColorizeDlgModel::Buttons CColorizeDlgModel::UpdateButtons() const
{
    Buttons b;
    // A path under four characters counts as no RGB file here, and then a single chosen plane file
    // is enough to disable the RGB button.
    if (rgbPath.size() < 4) {
        if (!redPath.empty() || !greenPath.empty() || !bluePath.empty())
            b.rgb = false;
        return b;
    }
    // An RGB file already supplies the three planes, so their buttons go off.
    b.red = b.green = b.blue = false;
    return b;
}

bool CColorizeDlgModel::OnOK() const
{
    if (!rgbPath.empty() || (!redPath.empty() && !greenPath.empty() && !bluePath.empty()))
        return true;
    Ui().Message("Please specify all image color source files first.", MsgIcon::Warning);
    return false;
}

bool CFusionDlgModel::OnOK() const
{
    if (!redPath.empty() || !greenPath.empty() || !bluePath.empty())
        return true;
    Ui().Message("Please specify image color source files first.", MsgIcon::Warning);
    return false;
}

void CMosaicDlgModel::AddImages(const std::vector<std::string> &paths)
{
    files.insert(files.end(), paths.begin(), paths.end());
}

bool CMosaicDlgModel::Remove(int index)
{
    // The erase below needs an element that exists, so -1 and an index equal to the list size stop
    // here, which covers an empty list as well.
    if (index < 0 || static_cast<size_t>(index) >= files.size()) {
        Ui().Message("Please select a file from the list to remove.", MsgIcon::Information);
        return false;
    }
    files.erase(files.begin() + index);
    return true;
}

std::string CMosaicDlgModel::CountText() const
{
    return std::to_string(files.size()) + "\n";
}

const char *CMosaicDlgModel::HelpText()
{
    return "First define the matrix size (images in each row and column) and\n"
           "then add the image files to the list. Images should be in same type and \n"
           "warpped and cropped properly to be put together for a mosaic.\n"
           "The images are used from left to right in each row and then\n"
           "the next row until all images are merged.";
}

bool CMosaicDlgModel::OnOK() const
{
    if (!DlgIntegerInRange(columns, kMinCount, kMaxCount) || !DlgIntegerInRange(rows, kMinCount, kMaxCount))
        return false;
    // The overlap values count only while overlap is switched on, so an out-of-range number left
    // in them does not block a plain mosaic.
    if (overlap && (!NumberInRange(leftOverlap, kMinOverlap, kMaxOverlap) ||
                    !NumberInRange(topOverlap, kMinOverlap, kMaxOverlap)))
        return false;
    if (files.empty()) {
        Ui().Message("Please add image files for creating mosaic.", MsgIcon::Warning);
        return false;
    }
    return true;
}

int CMosaicDlgModel::Mode() const
{
    return georeferenced ? 2 : overlap ? 1 : 0;
}
