// Printing and window pictures of the image view: the printer the print
// commands share (its set-up lasts while the program runs), and the print
// of a picture stretched to the page.
#ifndef ZEL_VIEW_VIEWPRINT_H
#define ZEL_VIEW_VIEWPRINT_H

#include <QImage>
#include <QString>

#include <functional>
#include <string>

class QPrinter;
class QWidget;

// The program's printer: File > Print Setup chooses it, the print commands
// print on it.
QPrinter &SharedPrinter();
// File > Print Setup (also offered without a document).
void RunPrintSetup(QWidget *parent);
// Prints the picture on the printer, as large as the page allows with its
// aspect kept; false when nothing could be printed.
bool PrintImageBestFit(QPrinter &printer, const QImage &picture, const QString &jobName);
// The picture as a 24-bit BMP file (through a temporary file); false on failure.
bool WriteImageAsBmp(const QImage &picture, const std::string &path);

// The Save dialog for BMP files; the path with ".bmp" added when it has no
// extension, "" when cancelled.
std::string ChooseBmpSavePath(const std::string &title);

// The window-picture commands the image view and the 3-D view share.
// Print Screen: the question, then the whole screen printed best-fit
// ("Error printing screen." when the screen cannot be read).
void PrintScreenAsked();
// Print Window: the question, then the window's picture printed best-fit.
void PrintWindowAsked(const std::function<QImage()> &picture);
// Copy: the picture on the clipboard.
void CopyPictureToClipboard(const QImage &picture);
// Save Window to File: the BMP Save dialog, then the picture written.
void SaveWindowPictureAsked(const QImage &picture, const std::string &title);

#endif
