/*
 * Keeps colour features in two forms, a vector of numbers and a grid of texts, and converts
 * between them in both directions. Add, Open and DeleteRows change the vector and then call Fill,
 * which writes it over the grid. Save and CommitTo start with ReadBack, which rebuilds the vector
 * from the grid so that typed edits count. Row k of the grid belongs to element k - 1 of the
 * vector, since row 0 holds the headers, and edits to either side must keep that offset.
 */
#include "raster/FeatureDlgModel.h"

#include <algorithm>
#include <cmath>

#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

const char *const kHeader[CFeatureDlgModel::kColumns] = {"ID", "R1", "G1", "B1", "R2", "G2", "B2"};

// A cell's number as the grid reads it back: the number the text begins
// with; no number, or one a float cannot hold, reads as 0.
float CellNumber(const std::string &text)
{
    char *end = nullptr;
    const double v = StrToDoubleC(text.c_str(), &end);
    // The limit lies just under the largest float, about 3.4e38, so the narrowing below stays in
    // range.
    if (end == text.c_str() || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return 0.0f;
    return static_cast<float>(v);
}

BYTE MeanByte(float mean)
{
    // Truncated toward zero, then the low 8 bits (-1 gives 255).
    if (!std::isfinite(mean) || std::fabs(mean) > 1.0e18f)
        return 0;
    // For example, 300.7 becomes 300 and then 44. The limit above keeps the value within long
    // long, outside which the conversion is undefined.
    return static_cast<BYTE>(static_cast<long long>(mean) & 0xFF);
}

} // namespace

CFeatureDlgModel::CFeatureDlgModel(const CColorFeatureArray &features) : m_features(features)
{
    // The extra row is the header: two features need 3 rows and get kMinRows, 5, while six get 7.
    m_rows.resize(std::max<size_t>(m_features.size() + 1, kMinRows));
    for (int c = 0; c < kColumns; c++)
        m_rows[0].cells[c] = kHeader[c];
    Fill();
}

std::string CFeatureDlgModel::GetCellText(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns)
        return std::string();
    return m_rows[static_cast<size_t>(row)].cells[column];
}

void CFeatureDlgModel::SetCellText(int row, int column, const std::string &text)
{
    if (row < 1 || row >= RowCount() || column < 0 || column >= kColumns)
        return;
    m_rows[static_cast<size_t>(row)].cells[column] = text;
}

COLORREF CFeatureDlgModel::MeanColour(const tagRGBFEATURE &f)
{
    return RGB(MeanByte(f.meanRed), MeanByte(f.meanGreen), MeanByte(f.meanBlue));
}

void CFeatureDlgModel::WriteRow(int row, const tagRGBFEATURE &f)
{
    Row &r = m_rows[static_cast<size_t>(row)];
    r.cells[0] = FormatC("%d", row - 1);
    const float values[6] = {f.meanRed, f.meanGreen, f.meanBlue, f.sdRed, f.sdGreen, f.sdBlue};
    // Two decimals are all that a later ReadBack sees: a mean of 100.456 comes back as 100.46.
    for (int c = 0; c < 6; c++)
        r.cells[c + 1] = FormatC("%.2f", values[c]);
    r.painted = true;
    r.colour = MeanColour(f);
}

void CFeatureDlgModel::Fill()
{
    // Grows only, so blank rows stay; WriteRow indexes without a check and relies on this size.
    if (m_rows.size() < m_features.size() + 1)
        m_rows.resize(m_features.size() + 1);
    for (size_t i = 0; i < m_features.size(); i++)
        WriteRow(static_cast<int>(i + 1), m_features[i]);
}

void CFeatureDlgModel::ReadBack()
{
    m_features.clear();
    // The number cell only marks the row as used; its value is not read, and features are numbered
    // again by position at the next Fill.
    for (size_t r = 1; r < m_rows.size() && !m_rows[r].cells[0].empty(); r++) {
        const auto &cells = m_rows[r].cells;
        tagRGBFEATURE f{};
        f.meanRed = CellNumber(cells[1]);
        f.meanGreen = CellNumber(cells[2]);
        f.meanBlue = CellNumber(cells[3]);
        f.sdRed = CellNumber(cells[4]);
        f.sdGreen = CellNumber(cells[5]);
        f.sdBlue = CellNumber(cells[6]);
        m_features.push_back(f);
    }
}

int CFeatureDlgModel::Add(const CRasterImage *image, const RECT &selection)
{
    if (IsRectEmpty(&selection)) {
        Ui().Message("Please draw a selection rectangle within the feature region first.", MsgIcon::Information);
        return 0;
    }
    if (!image || !image->pixels || image->bitsPerSample != 8 || image->planes != 3) {
        Ui().Message("Wrong image type. Only 24-bit true color image can be used.", MsgIcon::Error);
        return 0;
    }
    // A selection reaching past the image measures the part on the image.
    const RECT whole = {0, 0, image->width, image->height};
    RECT area;
    // A selection wholly off the image ends here without a message. One from column 90 to 120 on
    // an image 100 wide is cut to 90..100, ten columns.
    if (!IntersectRect(&area, &selection, &whole))
        return 0;
    tagRGBFEATURE feature{};
    if (!ImageGetRGBFeature24(image->pixels, image->width, image->height, area.left, area.top,
                              area.right - area.left, area.bottom - area.top, &feature))
        return 0;
    m_features.push_back(feature);
    Fill();
    m_unsavedFile = true;
    return 1;
}

void CFeatureDlgModel::DeleteRows(int first, int last)
{
    if (first < 0 || last < 0)
        return;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 1);
    last = std::min(last, RowCount() - 1);
    // Each erase moves the later rows up, so the index stays at first and r only counts. Deleting
    // rows 2..3 removes feature 1 twice, the second time the former feature 2.
    for (int r = first; r <= last; r++) {
        // Blank rows below the last feature have no element to erase.
        if (static_cast<size_t>(first - 1) < m_features.size())
            m_features.erase(m_features.begin() + (first - 1));
        m_rows.erase(m_rows.begin() + first);
    }
    m_unsavedFile = true;
    // Rows that moved up still show their old numbers until this rewrites them.
    Fill();
}

int CFeatureDlgModel::Open(const std::string &path)
{
    CColorFeatureArray read;
    // Reading into a separate array keeps a failed read from leaving partial results in
    // m_features.
    const int ok = ReadColorFeatureFile(read, path);
    if (ok)
        m_features.insert(m_features.end(), read.begin(), read.end());
    Fill();
    return ok;
}

int CFeatureDlgModel::Save(const std::string &path)
{
    // Done before the write, so the edits are in m_features even when the file fails.
    ReadBack();
    if (!WriteColorFeatureFile(m_features, path)) {
        Ui().Message("Error saving color feature file " + path + ".", MsgIcon::Error);
        return 0;
    }
    m_unsavedFile = false;
    return 1;
}

int CFeatureDlgModel::ChooseAndOpen()
{
    const std::string path = Ui().ChooseOpenFile("Open", kFileFilter);
    return path.empty() ? 0 : Open(path);
}

int CFeatureDlgModel::ChooseAndSave()
{
    const std::string path = Ui().ChooseSaveFile("Save As", kFileFilter, "default.clf");
    return path.empty() ? 0 : Save(path);
}

void CFeatureDlgModel::PressOk(CColorFeatureArray &documentFeatures)
{
    if (m_unsavedFile)
        ChooseAndSave();
    // Reads the grid again because the save may have been skipped or cancelled before its own
    // ReadBack.
    CommitTo(documentFeatures);
}

void CFeatureDlgModel::CommitTo(CColorFeatureArray &documentFeatures)
{
    ReadBack();
    documentFeatures = m_features;
}
