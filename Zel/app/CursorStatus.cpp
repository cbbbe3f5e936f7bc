/*
 * Holds the one cursor record and the one listener; a writer fills the record before publishing,
 * since the listener receives no arguments.
 */
#include "app/CursorStatus.h"

#include "platform/TextFile.h"

CursorStatus &SharedCursorStatus()
{
    static CursorStatus status;
    return status;
}

std::function<void()> &CursorStatusListener()
{
    static std::function<void()> listener;
    return listener;
}

void PublishCursorStatus()
{
    if (const auto &listener = CursorStatusListener())
        listener();
}

std::string FormatCoordinatePane(const CursorStatus &s)
{
    // A value of 0xFF8000 is shown as 255,128,0.
    if (s.rgb)
        return FormatC("(%.4f,%.4f):%d,%d,%d", s.x, s.y, (s.value >> 16) & 0xFF, (s.value >> 8) & 0xFF,
                       s.value & 0xFF);
    return FormatC("(%.4f,%.4f):%d", s.x, s.y, s.value);
}
