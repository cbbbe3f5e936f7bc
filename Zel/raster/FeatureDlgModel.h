// The model of the "Extract Image Color Features" dialog: a working copy of
// colour features collected from rectangles of a 24-bit image, shown as a
// grid of texts the person may edit, kept in ".clf" files and handed to the
// document on OK and Vectorize.
//
// The grid is the truth only at a read-back: Add, Delete and Open rewrite
// the rows from the features (an edit not yet read back is lost), Save, OK
// and Vectorize read the rows back first (an edit is kept).
#ifndef ZEL_RASTER_FEATUREDLGMODEL_H
#define ZEL_RASTER_FEATUREDLGMODEL_H

#include <array>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "raster/ColourFeatures.h"
#include "raster/RasterImage.h"

class CFeatureDlgModel {
public:
    static constexpr int kColumns = 7;
    static constexpr int kMinRows = 5;
    static constexpr const char *kFileFilter = "ColorFeature Files (*.clf)|*.clf||";

    // Row 0 holds the header texts, column 0 the feature's number; a row
    // filled from a feature has its number cell painted in the mean colour.
    struct Row {
        std::array<std::string, kColumns> cells;
        bool painted = false;
        COLORREF colour = 0;
    };

    // The document's features, copied; at least kMinRows rows.
    explicit CFeatureDlgModel(const CColorFeatureArray &features);

    const CColorFeatureArray &Features() const { return m_features; }
    bool HasUnsavedFile() const { return m_unsavedFile; }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const Row &GetRow(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    // "" outside the grid.
    std::string GetCellText(int row, int column) const;
    // An edit of a data cell (the header row cannot be edited).
    void SetCellText(int row, int column, const std::string &text);

    // The rows from the features; the grid grows to hold them, rows below
    // the last feature keep what they show.
    void Fill();
    // The features from the rows: from row 1 down to the first row whose
    // number cell is empty; a cell that is no number reads as 0.
    void ReadBack();

    // Add: the statistics of the selection (image pixels, right and bottom
    // exclusive) of a 24-bit image as a new feature. Messages without a
    // selection or for another kind of image. 1 when a feature was added.
    int Add(const CRasterImage *image, const RECT &selection);
    // Delete: grid rows first..last with their features (row k shows
    // feature k - 1); the header row stays.
    void DeleteRows(int first, int last);
    // Open: the features of a ".clf" file appended; 0 (nothing added) when
    // it cannot be read or lacks its header.
    int Open(const std::string &path);
    // Save: the rows read back and written; the modified flag is cleared
    // only when the file was written, else a message says so. 1 on success.
    int Save(const std::string &path);
    // The buttons with their file choosers (through UiServices); 0 when
    // the person cancelled or the file failed.
    int ChooseAndOpen();
    int ChooseAndSave();
    // OK: unsaved changes are offered for saving first (a cancelled save
    // still goes on); then the rows are read back into features.
    void PressOk(CColorFeatureArray &documentFeatures);
    // Vectorize and OK: the rows read back replace the document's features.
    void CommitTo(CColorFeatureArray &documentFeatures);

    // The number cell's colour of a feature: each mean truncated and taken
    // modulo 256.
    static COLORREF MeanColour(const tagRGBFEATURE &feature);

private:
    void WriteRow(int row, const tagRGBFEATURE &feature);

    std::vector<Row> m_rows;
    CColorFeatureArray m_features;
    bool m_unsavedFile = false; // the rows differ from the colour feature file last read or written
};

#endif
