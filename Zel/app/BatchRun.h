// One run of Vector > Batch Vectorize: every listed image opened into a
// document of its own, vectorized with the run's settings or processed by
// the script, georeferenced from a companion file when it has no
// georeference of its own, exported next to the image, and reported in a
// text log. The loop knows nothing of windows: whoever shows it hears the
// progress and may stop it between images through CBatchRunObserver.
#ifndef ZEL_APP_BATCHRUN_H
#define ZEL_APP_BATCHRUN_H

#include <cstdio>
#include <string>
#include <vector>

#include "app/BatchLog.h"
#include "platform/UiServices.h"
#include "platform/WinTypes.h"

class CZelDoc;

// Output types of a batch run, numbered as the dialog's radio buttons: the
// registry's batch line writers in their order (BatchLineWriter), then the
// project.
enum BatchOutputType { BATCH_OUT_GEN = 0, BATCH_OUT_DXF, BATCH_OUT_MIF, BATCH_OUT_SHP, BATCH_OUT_PROJECT };

struct CBatchJob {
    std::vector<std::string> images; // full paths, in the order they run
    std::vector<std::string> script; // empty: vectorize with the settings below
    int method = 0;                  // 0 centre lines, 1 boundary lines
    int outputType = BATCH_OUT_GEN;
    std::string logName = "batch.log";
    std::string sourceType = "Maps"; // without "Map" in it the lines are simplified as CAD drawings
    BOOL regions = FALSE;            // closed lines exported as regions
};

class CBatchRunObserver {
public:
    virtual ~CBatchRunObserver() = default;
    // The text the dialog shows over its list while the run goes on.
    virtual void ShowProgressText(const std::string &) {}
    // The image of that row is about to be processed.
    virtual void ImageStarted(int) {}
    // Asked before every image (and so between images): true ends the run
    // there. The place for a window to handle its events.
    virtual bool StopRequested() { return false; }
};

// The services a run's documents talk to: no box and no question ever
// reaches the person (messages go to stderr, questions take their
// defaults), while progress, the busy cursor, status text and the request
// to stop still go to the services that were in force.
class CBatchUiServices : public PassThroughUiServices {
public:
    explicit CBatchUiServices(UiServices &outer) : PassThroughUiServices(m_quiet, outer) {}
    // The quiet services that hear the messages and answer the questions
    // (the run's log listens to them).
    QuietUiServices &Quiet() { return m_quiet; }

private:
    QuietUiServices m_quiet;
};

class CBatchRun {
public:
    explicit CBatchRun(const CBatchJob &job, CBatchRunObserver *observer = nullptr);
    CBatchRun(const CBatchRun &) = delete;
    CBatchRun &operator=(const CBatchRun &) = delete;
    ~CBatchRun();

    // Processes the whole list (or runs the script once on an empty
    // document when the list is empty) and returns the number of images
    // processed successfully. Failures of single images are logged and the
    // run goes on; only running out of memory ("Out of memory.") or a stop
    // asked for ends it early.
    int Run();

    int SuccessCount() const { return m_successes; }
    // Whether the run ended early because the observer or the person (Esc
    // during a vectorization) asked it to.
    bool Stopped() const { return m_stopped; }
    // The log file's path as written: a relative name is taken in the
    // folder of the first image (the current folder without images).
    const std::string &LogPath() const { return m_logPath; }

    // The image path with its extension replaced by "GEN", "DXF", "MIF",
    // "SHP" or "PRJ" by the output type.
    static std::string OutputPath(const std::string &imagePath, int outputType);
    // The log's path for a log name and an image list (see LogPath).
    static std::string ResolveLogPath(const std::string &logName, const std::vector<std::string> &images);
    // Whether the document is georeferenced: more than 2 control points or
    // a world-file transform.
    static bool IsGeoreferenced(const CZelDoc &doc);
    // The first companion beside the image in the order ".cpt", ".tfw",
    // ".jgw", ".bpw", ".wld", ".kml", ".tab" (each also in upper case),
    // loaded into the document; TRUE when one was found and loaded.
    static BOOL LoadGeoreferenceCompanion(CZelDoc &doc, const std::string &imagePath);

private:
    void Log(const std::string &text) { m_log.Line(text); }
    void LogTime(const char *before, const char *format);
    void RunScriptOnly();
    // One row; false when the run must end (out of memory, stopped).
    bool ProcessImage(int row);
    bool ExportImage(CZelDoc &doc, const std::string &image);

    CBatchJob m_job;
    CBatchRunObserver *m_observer;
    CBatchRunObserver m_noObserver;
    std::string m_logPath;
    CBatchLog m_log;
    bool m_cad = false;
    bool m_stopped = false;
    int m_successes = 0;
};

#endif
