/*
 * Keeps the values of a raw image header for a dialog and moves them to and from header files.
 * Header gathers the fields for both directions, so a new field has to be added there and in
 * TakeHeaderPath. The runner that shows the dialog is a plain pointer, kept here without
 * ownership.
 */
#include "raster/HeaderDlgModel.h"

#include <filesystem>

#include "platform/UiServices.h"

const char *const kHeaderFileFilter = "Image Header Files (*.hdr) |*.hdr||";
const char *const kRawDataFileFilter = "Raw Image Files (*.*)|*.*||";

namespace {

CHeaderDialogRunner *g_runner = nullptr;

} // namespace

CHeaderDialogRunner *GetHeaderDialogRunner()
{
    return g_runner;
}

CHeaderDialogRunner *SetHeaderDialogRunner(CHeaderDialogRunner *runner)
{
    CHeaderDialogRunner *previous = g_runner;
    g_runner = runner;
    // Handing back the former runner lets a caller restore it afterwards.
    return previous;
}

RawImageHeader CHeaderDlgModel::Header() const
{
    RawImageHeader header;
    header.fileName = dataPath;
    header.columns = columns;
    header.rows = rows;
    header.planes = planes;
    header.bitsPerPixel = bitsPerPixel;
    header.skipBytes = skipBytes;
    header.photometric = photometric;
    return header;
}

bool CHeaderDlgModel::OnBrowseHeader()
{
    const std::string path = Ui().ChooseSaveFile("Save As", kHeaderFileFilter, headerPath);
    if (path.empty())
        return false;
    TakeHeaderPath(path);
    return true;
}

void CHeaderDlgModel::TakeHeaderPath(const std::string &path)
{
    headerPath = path;
    std::error_code ec;
    // The path is kept even when no such file exists, since the header may be about to be created
    // there. With the error code a failed lookup gives false instead of an exception.
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    // Lines the file does not have leave the values the dialog shows.
    RawImageHeader header = Header();
    // Reading goes into a copy, so a failed read leaves all the fields as they were.
    if (!ReadRawImageHeader(path, &header))
        return;
    dataPath = header.fileName;
    columns = header.columns;
    rows = header.rows;
    planes = header.planes;
    bitsPerPixel = header.bitsPerPixel;
    skipBytes = header.skipBytes;
    photometric = header.photometric;
}

bool CHeaderDlgModel::OnBrowseData()
{
    const std::string path = Ui().ChooseOpenFile("Open", kRawDataFileFilter, dataPath);
    if (path.empty())
        return false;
    dataPath = path;
    return true;
}

bool CHeaderDlgModel::WriteHeader() const
{
    if (headerPath.empty() || dataPath.empty()) {
        Ui().Message("File names must be defined to create a header file.");
        return false;
    }
    if (!WriteRawImageHeader(headerPath, Header())) {
        Ui().Message("Can not save to the specified header file.");
        return false;
    }
    return true;
}

bool CHeaderDlgModel::OnSaveHeader() const
{
    // WriteHeader has already shown the reason for a failure, so nothing more is said here.
    if (!WriteHeader())
        return false;
    Ui().Message("Header file saved successfully:" + headerPath, MsgIcon::Information);
    return true;
}
