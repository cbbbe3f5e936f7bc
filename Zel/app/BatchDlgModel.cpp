/*
 * Keeps the settings of a batch vectorization and turns them into a run. AddFiles and Delete edit
 * the image list, Job copies the list and the other members into a CBatchJob, and Start gives that
 * copy to a CBatchRun, waits for it and reports the count. Choosers and messages go through Ui(),
 * so no window type is needed here.
 */
#include "app/BatchDlgModel.h"

#include <algorithm>

#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/Strings.h"

namespace {

std::string ImageFilter()
{
    // An id the table lacks gives an empty filter.
    for (const StringEntry &e : kStringTable)
        if (e.id == IDS_FILTER_IMAGES)
            return e.text;
    return std::string();
}

} // namespace

const std::vector<std::string> &CBatchDlgModel::SourceTypes()
{
    static const std::vector<std::string> types = {"Maps", "CAD Drawings"};
    return types;
}

void CBatchDlgModel::Add()
{
    // The first path in sort order, not the last one added, is offered as the initial name.
    const std::string initial = m_images.empty() ? std::string("*.tif") : m_images.front();
    AddFiles(Ui().ChooseOpenFiles("Open", ImageFilter(), initial));
}

int CBatchDlgModel::AddFiles(const std::vector<std::string> &paths)
{
    int added = 0;
    for (const std::string &path : paths) {
        if (path.empty())
            continue;
        // The search relies on m_images being sorted. It finds the first entry not less than path:
        // either the duplicate or the place to insert. With a.tif and c.tif listed, b.tif lands
        // before c.tif.
        const auto at = std::lower_bound(m_images.begin(), m_images.end(), path);
        if (at != m_images.end() && *at == path)
            continue;
        m_images.insert(at, path);
        added++;
    }
    return added;
}

bool CBatchDlgModel::Delete(int row)
{
    if (row < 0 || row >= static_cast<int>(m_images.size())) {
        Ui().Message("Please select a file from the list to remove.", MsgIcon::Information);
        return false;
    }
    m_images.erase(m_images.begin() + row);
    return true;
}

std::string CBatchDlgModel::HelpText()
{
    return std::string("Select a list of image files to be batch vectorized. ") +
           "Only binary and gray-scale images are supported for this operation. " +
           "The generated vector data is saved to the same file name with different extension. " +
           "Check the output log file for processing status." +
           "Use Edit Script to define a list of processing functions.";
}

void CBatchDlgModel::Help() const
{
    Ui().Message(HelpText(), MsgIcon::Information);
}

bool CBatchDlgModel::ChooseLogFile()
{
    const std::string path =
        Ui().ChooseSaveFile("Save As", "Zel Log Files (*.log) |*.log|All Files (*.*)|*.*||", m_logName);
    // A cancelled choice comes back empty and keeps the old name.
    if (path.empty())
        return false;
    m_logName = path;
    return true;
}

CBatchJob CBatchDlgModel::Job() const
{
    CBatchJob job;
    job.images = m_images;
    job.script = m_script.Lines();
    job.method = m_method;
    job.outputType = m_outputType;
    job.logName = m_logName.empty() ? std::string("batch.log") : m_logName;
    job.sourceType = m_sourceType;
    job.regions = m_regions ? TRUE : FALSE;
    return job;
}

int CBatchDlgModel::Start(CBatchRunObserver *observer)
{
    // Job() substitutes this default only in its copy; here the member itself changes.
    if (m_logName.empty())
        m_logName = "batch.log";
    CBatchRun run(Job(), observer);
    const int done = run.Run();
    // Failed images are not in done, so 5 images with 1 failure report 4.
    if (run.Stopped())
        Ui().Message(FormatC("Batch vectorization stopped: %d of %d images processed. Check %s for more information.",
                             done, static_cast<int>(m_images.size()), run.LogPath().c_str()),
                     MsgIcon::Information);
    else
        Ui().Message(FormatC("Successfully processed %d images. Check %s for more information.", done,
                             run.LogPath().c_str()),
                     MsgIcon::Information);
    return done;
}
