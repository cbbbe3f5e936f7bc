/*
 * Lets the user set up a batch vectorization and runs it with the dialog still open. The widgets
 * and the model hold the same settings, and UpdateData copies them one way or the other, so the
 * handlers that need current input call it before they use the model. Start goes through accept,
 * which runs the whole batch on the calling thread and closes the dialog afterwards. During the
 * run an observer passes progress to the widgets and handles pending events, which is how a press
 * of Cancel reaches reject and sets the flag that the observer reports back.
 */
#include "app/ui/BatchDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/BatchDlgModel.h"
#include "app/CommandRouter.h"
#include "app/ScriptDlgModel.h"
#include "app/ui/HorzListBox.h"
#include "formats/FormatRegistry.h"
#include "app/ui/Monitors.h"
#include "app/ui/QtUiServices.h"
#include "app/ui/ScriptDlg.h"
#include "res/Resource.h"

namespace {

const char kListLabel[] = "Images to be vectorized";

// The model's strings are in the local 8-bit encoding; UpdateData converts back with toLocal8Bit,
// so both directions must keep to the same encoding.
QString FromLocal(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

} // namespace

// The run's progress in the dialog: the label's text, the row in hand
// selected, and between images the window's events handled, so that it
// repaints and Cancel can be pressed.
class CBatchDlg::Observer : public CBatchRunObserver {
public:
    explicit Observer(CBatchDlg &dlg) : m_dlg(dlg) {}
    void ShowProgressText(const std::string &text) override
    {
        m_dlg.m_listLabel->setText(FromLocal(text));
        QCoreApplication::processEvents();
    }
    void ImageStarted(int row) override
    {
        m_dlg.m_list->setCurrentRow(row);
        m_dlg.m_list->scrollToItem(m_dlg.m_list->currentItem());
        QCoreApplication::processEvents();
    }
    bool StopRequested() override
    {
        // Events come first: a click on Cancel still waiting in the queue runs reject here, and
        // the flag read next already includes it.
        QCoreApplication::processEvents();
        return m_dlg.m_stopAsked;
    }

private:
    CBatchDlg &m_dlg;
};

CBatchDlg::CBatchDlg(CBatchDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle("Batch Vectorization");

    m_listLabel = new QLabel(kListLabel, this);
    m_list = new CHorzListBox(this);
    m_list->setMinimumSize(420, 170);
    auto *add = new QPushButton("Add", this);
    auto *remove = new QPushButton("Delete", this);
    auto *help = new QPushButton("Help", this);

    auto *methodBox = new QGroupBox("Vector for", this);
    m_method = new QButtonGroup(this);
    auto *methodLayout = new QVBoxLayout(methodBox);
    const char *const methods[] = {"Center Line", "Boundary Line"};
    // The button ids 0 and 1 are the very values stored in m_method, so the order of the labels
    // matters.
    for (int i = 0; i < 2; i++) {
        auto *radio = new QRadioButton(methods[i], methodBox);
        m_method->addButton(radio, i);
        methodLayout->addWidget(radio);
    }
    m_regions = new QCheckBox("Save Polygon As Region", methodBox);
    methodLayout->addWidget(m_regions);

    auto *outputBox = new QGroupBox("Save Vector File As", this);
    m_output = new QButtonGroup(this);
    auto *outputLayout = new QGridLayout(outputBox);
    // The registry's batch writers by their place (BatchLineWriter), then
    // the project.
    std::vector<std::pair<std::string, int>> outputs;
    const std::vector<const CVectorWriter *> writers = BatchLineWriters();
    // Each writer's id is its index in the registry's list, while the project has its own
    // constant. UpdateData stores the checked id as m_outputType, so sorting the buttons for
    // display must not change the ids.
    for (size_t i = 0; i < writers.size(); i++)
        outputs.emplace_back(writers[i]->BatchLabel(), static_cast<int>(i));
    outputs.emplace_back("Project (Zel)", BATCH_OUT_PROJECT);
    for (size_t i = 0; i < outputs.size(); i++) {
        auto *radio = new QRadioButton(QString::fromStdString(outputs[i].first), outputBox);
        m_output->addButton(radio, outputs[i].second);
        // Fills columns of three from top to bottom: the fifth button (i = 4) goes to row 1,
        // column 1.
        outputLayout->addWidget(radio, static_cast<int>(i % 3), static_cast<int>(i / 3));
    }

    auto *logButton = new QPushButton("Log File:", this);
    m_logEdit = new QLineEdit(this);
    m_logEdit->setMinimumWidth(180);
    m_source = new QComboBox(this);
    for (const std::string &type : CBatchDlgModel::SourceTypes())
        m_source->addItem(FromLocal(type));
    auto *editScript = new QPushButton("Edit Script", this);
    m_start = new QPushButton("Start", this);
    m_start->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    // Pressed while an image is processed, it still reaches the dialog:
    // the run then ends after the image in hand.
    m_cancel->setProperty(kStopsOperations, true);

    auto *source = new QHBoxLayout;
    source->addStretch();
    source->addWidget(new QLabel("Source Type:", this));
    source->addWidget(m_source);

    auto *listButtons = new QVBoxLayout;
    for (QPushButton *b : {add, remove, help})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(listButtons);

    auto *log = new QVBoxLayout;
    log->addWidget(logButton);
    log->addWidget(m_logEdit);
    log->addStretch();
    auto *settings = new QHBoxLayout;
    settings->addWidget(methodBox);
    settings->addWidget(outputBox);
    settings->addLayout(log);

    auto *left = new QVBoxLayout;
    left->addLayout(source);
    left->addWidget(m_listLabel);
    left->addLayout(listRow, 1);
    left->addLayout(settings);
    auto *right = new QVBoxLayout;
    right->addStretch();
    for (QPushButton *b : {editScript, m_start, m_cancel})
        right->addWidget(b);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(right);

    connect(add, &QPushButton::clicked, this, [this] {
        // Takes over what the window shows, such as the source type, before the model acts on it.
        UpdateData(false);
        m_model.Add();
        ShowImages();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row is -1 when nothing is selected, and that too is passed on; the list is
        // rebuilt only when the model reports a deletion.
        if (m_model.Delete(m_list->currentRow()))
            ShowImages();
    });
    connect(help, &QPushButton::clicked, this, [this] { m_model.Help(); });
    connect(logButton, &QPushButton::clicked, this, [this] {
        UpdateData(false);
        if (m_model.ChooseLogFile())
            m_logEdit->setText(FromLocal(m_model.m_logName));
    });
    connect(editScript, &QPushButton::clicked, this, [this] { EditScript(); });
    connect(m_start, &QPushButton::clicked, this, &CBatchDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CBatchDlg::reject);

    // Needs all the widgets to exist, since it fills the list, the buttons, the log name and the
    // source type from the model.
    UpdateData(true);
    PlaceDialog(this);
}

void CBatchDlg::UpdateData(bool toDialog)
{
    if (toDialog) {
        ShowImages();
        // An id without a button gives null and leaves the group unchecked; reading the dialog
        // back then yields 0.
        if (QAbstractButton *b = m_method->button(m_model.m_method))
            b->setChecked(true);
        if (QAbstractButton *b = m_output->button(m_model.m_outputType))
            b->setChecked(true);
        m_regions->setChecked(m_model.m_regions != 0);
        m_logEdit->setText(FromLocal(m_model.m_logName));
        // findText gives -1 for a type that is not in the list, and the first entry is chosen
        // instead.
        const int index = m_source->findText(FromLocal(m_model.m_sourceType));
        m_source->setCurrentIndex(index < 0 ? 0 : index);
        return;
    }
    m_model.m_method = m_method->checkedId() < 0 ? 0 : m_method->checkedId();
    m_model.m_outputType = m_output->checkedId() < 0 ? 0 : m_output->checkedId();
    m_model.m_regions = m_regions->isChecked() ? 1 : 0;
    m_model.m_logName = m_logEdit->text().toLocal8Bit().toStdString();
    m_model.m_sourceType = m_source->currentText().toLocal8Bit().toStdString();
}

void CBatchDlg::ShowImages()
{
    // Remembered because the list is emptied and refilled. After row 2 of five is deleted, row 2
    // is selected again and now shows the next image; after row 4 is deleted, 4 is no longer below
    // the count of 4 and no row is restored.
    const int selected = m_list->currentRow();
    while (m_list->count() > 0)
        m_list->DeleteString(m_list->count() - 1);
    for (const std::string &path : m_model.m_images)
        m_list->AddString(path);
    if (selected >= 0 && selected < m_list->count())
        m_list->setCurrentRow(selected);
}

void CBatchDlg::EditScript()
{
    // The editor's model gets the address of the batch model's script, so nothing is copied back
    // after exec.
    CScriptDlgModel script(&m_model.m_script, nullptr);
    CScriptDlg editor(script, this);
    editor.exec();
}

void CBatchDlg::SetRunning(bool running)
{
    m_running = running;
    // Cleared at both ends of a run, so that an earlier request cannot stop the next one.
    m_stopAsked = false;
    // The search also reaches the radio buttons and the check box inside the group boxes. Cancel
    // stays enabled because it is the way to stop the run.
    for (QWidget *w : findChildren<QWidget *>())
        if (w != m_cancel && w != m_listLabel && (qobject_cast<QAbstractButton *>(w) || w == m_list ||
                                                  w == m_logEdit || w == m_source))
            w->setEnabled(!running);
}

void CBatchDlg::accept()
{
    // The observer handles events during Start, so a second accept can arrive while the first is
    // still on the stack; it must not begin a nested run.
    if (m_running)
        return;
    // Must precede the run, which works from the model and not from the widgets.
    UpdateData(false);
    SetRunning(true);
    Observer observer(*this);
    m_model.Start(&observer);
    SetRunning(false);
    // Reached after a stopped run as well, so the dialog then closes as accepted.
    QDialog::accept();
}

void CBatchDlg::reject()
{
    // While images are processed the request is only noted and the dialog stays open; accept
    // closes it once Start has returned. Escape also arrives here.
    if (m_running) {
        m_stopAsked = true;
        return;
    }
    QDialog::reject();
}

void RegisterBatchCommands(CCommandMap &commands, QWidget *frame)
{
    commands.On(
        ID_VECTOR_BATCH_VECTORIZE,
        [frame] {
            // The settings come back to their defaults at every opening.
            CBatchDlgModel model;
            // The dialog keeps a reference to the model, which is declared first and so outlives
            // it.
            CBatchDlg dialog(model, frame);
            dialog.exec();
        },
        [](CCmdUI &ui) { ui.Enable(true); });
}
