// Plain prompts for the line editor's questions (Label Contours' values,
// the snap distance and the smoothing threshold), in force until the application installs its own
// dialogs into CChainTool::Services().
#include <QApplication>
#include <QInputDialog>

#include "view/LineTool.h"

// Fills only the callbacks that are still empty in the shared services, so one installed earlier
// is kept and a second call changes nothing. Each callback takes the current value by reference as
// the dialog's preset and returns false on Cancel, leaving the value untouched.
void InstallLineToolPrompts()
{
    CChainToolServices &s = CChainTool::Services();
    if (!s.contourValues)
        s.contourValues = [](long total, float &start, float &increment) {
            bool ok = false;
            const QString lines = QStringLiteral("Total # of selected lines: %1\n\n").arg(total);
            const double first = QInputDialog::getDouble(QApplication::activeWindow(),
                                                         QStringLiteral("Enter Contour Values"),
                                                         lines + QStringLiteral("Starting Value:"), start, -1e9, 1e9,
                                                         2, &ok);
            if (!ok)
                return false;
            const double step = QInputDialog::getDouble(QApplication::activeWindow(),
                                                        QStringLiteral("Enter Contour Values"),
                                                        lines + QStringLiteral("Increment Value:"), increment, -1e9,
                                                        1e9, 2, &ok);
            if (!ok)
                return false;
            // Both answers wait in locals until the second dialog is accepted: entering 100 and
            // then cancelling the increment must leave start as it came in.
            start = static_cast<float>(first);
            increment = static_cast<float>(step);
            return true;
        };
    if (!s.smoothingTolerance)
        s.smoothingTolerance = [](double &tolerance) {
            bool ok = false;
            const double value = QInputDialog::getDouble(
                QApplication::activeWindow(), QStringLiteral("Auto Tracing Parameters"),
                QStringLiteral("Smoothing Threshold (in pixels)"), tolerance, 0.0, 1000.0, 2, &ok);
            // On Cancel getDouble hands back the preset, so only ok tells a refusal from an
            // unchanged answer.
            if (ok)
                tolerance = value;
            return ok;
        };
    if (!s.snapDistance)
        s.snapDistance = [](int &distance) {
            bool ok = false;
            // The preset is first brought into 1 to 1000, so a distance of 0 opens the dialog at
            // 1. Cancelling still keeps the 0, as the value is written back only on OK.
            const int value = QInputDialog::getInt(QApplication::activeWindow(), QStringLiteral("Snap Distance"),
                                                   QStringLiteral("Enter Snap Distance (in Pixels):"),
                                                   distance < 1 ? 1 : (distance > 1000 ? 1000 : distance), 1, 1000,
                                                   1, &ok);
            if (ok)
                distance = value;
            return ok;
        };
}
