// Printing and window pictures of the image view: the printer the print
// commands share (its set-up lasts while the program runs), and the print
// of a picture stretched to the page.
#ifndef ZEL_VIEW_VIEWPRINT_H
#define ZEL_VIEW_VIEWPRINT_H

#include <QImage>
#include <QString>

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

#endif
