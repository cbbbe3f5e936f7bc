// The document's side files and bulk deletions behind the view's Edit and
// File commands: layer files (text or archived table), notes, trained
// characters and text blocks, and the deletion of all lines, points, text
// blocks or the world transform. Each asks its own question or names its
// file through Ui() and says what went wrong; the view only repaints.
#ifndef ZEL_APP_SIDEFILECOMMANDS_H
#define ZEL_APP_SIDEFILECOMMANDS_H

#include <string>

#include "platform/WinTypes.h"

class CZelDoc;

// --- Deletions; true when something was deleted (the view repaints) ---
// All lines (empty selection) or those meeting the selection, after the
// matching question, which says that the deletion cannot be undone and,
// with dropsUndo (Edit > Undo reaches earlier edits of the list), that
// those go too.
bool DeleteLinesCommand(CZelDoc &doc, const RECT &selection, bool dropsUndo = false);
// All points; the selection is not looked at.
bool DeletePointsCommand(CZelDoc &doc, bool dropsUndo = false);
// All text-block markers or those in the selection; their lines stay.
bool DeleteTextBlocksCommand(CZelDoc &doc, const RECT &selection);

// --- Layer files ---
// A text layer file, else the archived layer table. "File open error!"
// when the file cannot be read; a text layer file is never read a second
// time as an archive.
bool LoadLayerFile(CZelDoc &doc, const std::string &path);
// Always the archived table, written through a temporary file.
bool SaveLayerFile(CZelDoc &doc, const std::string &path);
bool RunLoadLayersCommand(CZelDoc &doc);
bool RunSaveLayersCommand(CZelDoc &doc);

// --- Notes ---
// Whether a notes file is read in map coordinates (more than 2 control
// points, or a world transform), and then the bilinear map-to-image
// records (x: 1 0 0 0, y: 0 1 0 0 unless the transform fills them).
bool MappedNotesCoefficients(const CZelDoc &doc, double xCoef[4], double yCoef[4]);
bool LoadNotesFile(CZelDoc &doc, const std::string &path);
// True when a file was read (the view switches the notes overlay on).
bool RunLoadNotesCommand(CZelDoc &doc);
bool RunSaveNotesCommand(CZelDoc &doc);

// --- Trained characters and text blocks ---
bool RunLoadOcrCommand(CZelDoc &doc);
bool RunSaveOcrCommand(CZelDoc &doc);
// True when a file was read (the view switches the text blocks overlay on).
bool RunLoadTextBlocksCommand(CZelDoc &doc);
bool RunSaveTextBlocksCommand(CZelDoc &doc);

// The names the choosers start with: a list's own path first, then the
// image's; load names carry the extension (or "*.ext"), save names none.
std::string ProposedSideFileLoadName(const CZelDoc &doc, const std::string &listPath, const char *extension);
std::string ProposedSideFileSaveName(const CZelDoc &doc, const std::string &listPath);

#endif
