/*
 * Builds a modeless dialog from the options a scanner reports, and supplies the callbacks a
 * scanning session runs on. An edit travels from a control through Changed into the model, after
 * which UpdateControls reads the whole model back, since one setting can alter the range or
 * availability of another. The buttons, Escape and the window frame only ask the model to scan or
 * close; the host's CloseSourceDialog deletes the widget. The host holds one dialog at a time, and
 * its message loop gives up once that dialog is gone.
 */
#include "raster/ui/ScanSourceDlg.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "app/ui/Application.h"
#include "app/ui/MainFrame.h"

namespace {

// The name is the model's key for the option and also serves as key of both control maps and as
// the widget's object name; the label is only shown.
struct Setting {
    const char *name;
    const char *label;
};

// The order here is the order of the rows in the form.
const Setting kSettings[] = {
    {"resolution", "Resolution:"}, {"mode", "Mode:"}, {"depth", "Depth:"},
};
// The area is set by two corners, not by a corner and a size. These rows go into the group box.
const Setting kArea[] = {
    {"tl-x", "Left:"}, {"tl-y", "Top:"}, {"br-x", "Right:"}, {"br-y", "Bottom:"},
};

// The leading space parts number and unit, so 300 with unit 4 reads "300 dpi". A unit without a
// case gives an empty suffix and leaves the bare number.
QString UnitSuffix(int unit)
{
    switch (unit) {
    case 1:
        return QStringLiteral(" px");
    case 3:
        return QStringLiteral(" mm");
    case 4:
        return QStringLiteral(" dpi");
    case 5:
        return QStringLiteral(" %");
    default:
        return QString();
    }
}

// Up to ten significant digits without trailing zeros. The result also serves as the item's data,
// which is compared as text with the model's value: a value of "300" finds its item, "300.0000"
// would not.
QString Text(double v)
{
    return QString::number(v, 'g', 10);
}

} // namespace

// Keeps a reference to the model, which must therefore outlive the dialog. Rows are created only
// here, for the options the model has at this moment; later updates refresh them but add none.
CScanSourceDlg::CScanSourceDlg(CScanSourceModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("scanSourceDialog"));
    setWindowTitle(QString::fromStdString(model.device));
    setModal(false);

    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    top->addLayout(form);
    auto add = [this](QFormLayout *layout, const Setting &s) {
        const ScanOption *o = m_model.Find(s.name);
        if (!o)
            return;
        QWidget *control;
        // The constraint decides the widget once: listed values get a combo box, a range or no
        // constraint gets a spin box.
        const bool list = o->constraint == ScanOption::Constraint::Strings ||
                          o->constraint == ScanOption::Constraint::Words;
        if (list) {
            auto *combo = new QComboBox(this);
            // Unlike currentIndexChanged, activated fires only for a choice by the user, so
            // refilling the list does not report a change.
            connect(combo, &QComboBox::activated, this, [this, name = std::string(s.name)] { Changed(name); });
            control = combo;
        } else {
            auto *spin = new QDoubleSpinBox(this);
            // Without this, typing 300 would report 3, 30 and 300, and each report would rewrite
            // the field under the user's hands.
            spin->setKeyboardTracking(false);
            // This signal also fires when code changes the value, which is why Changed has to look
            // at m_updating.
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, name = std::string(s.name)] { Changed(name); });
            control = spin;
        }
        control->setObjectName(QString::fromLatin1(s.name));
        auto *label = new QLabel(QString::fromLatin1(s.label), this);
        layout->addRow(label, control);
        m_controls[s.name] = control;
        m_labels[s.name] = label;
    };
    for (const Setting &s : kSettings)
        add(form, s);
    auto *areaBox = new QGroupBox(QStringLiteral("Scan area"), this);
    auto *areaForm = new QFormLayout(areaBox);
    for (const Setting &s : kArea)
        add(areaForm, s);
    top->addWidget(areaBox);
    // A device with none of the area options would otherwise show an empty frame.
    areaBox->setVisible(areaForm->rowCount() > 0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_scan = new QPushButton(QStringLiteral("Scan"), this);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    m_scan->setDefault(true);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(m_scan);
    buttons->addWidget(m_close);
    top->addLayout(buttons);
    connect(m_scan, &QPushButton::clicked, this, [this] { m_model.Scan(); });
    connect(m_close, &QPushButton::clicked, this, [this] { m_model.Close(); });
    // The controls have no ranges, items or values until this first fill.
    UpdateControls();
}

QWidget *CScanSourceDlg::Control(const std::string &name) const
{
    const auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

void CScanSourceDlg::UpdateControls()
{
    // Setting a range or value below can emit valueChanged. Without the flag Changed would send
    // half-updated values back to the model and call this method again.
    m_updating = true;
    for (const auto &[name, control] : m_controls) {
        const ScanOption *o = m_model.Find(name);
        const bool on = m_model.Offers(name);
        control->setEnabled(on);
        // Both maps are filled together, so the lookup finds an existing label and inserts
        // nothing.
        m_labels[name]->setEnabled(on);
        // An option the model no longer finds keeps the content it last showed.
        if (!o)
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(control)) {
            combo->clear();
            if (o->constraint == ScanOption::Constraint::Strings)
                for (const std::string &s : o->strings)
                    combo->addItem(QString::fromStdString(s), QString::fromStdString(s));
            else
                for (double w : o->words)
                    combo->addItem(Text(w) + UnitSuffix(o->unit), Text(w));
            // findData gives -1 for a value that is not in the list; the first entry is shown
            // then.
            combo->setCurrentIndex(std::max(0, combo->findData(QString::fromStdString(o->value))));
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
            const bool whole = o->kind == ScanOption::Kind::Int;
            // Decimals come first, because the spin box rounds its range and value to them: with
            // none, 12.3 would become 12.
            spin->setDecimals(whole ? 0 : 1);
            if (o->constraint == ScanOption::Constraint::Range) {
                spin->setRange(o->min, o->max);
                // A step of zero would leave the arrows without effect, so 1 stands in when the
                // option has no quantum.
                spin->setSingleStep(o->quant > 0 ? o->quant : 1);
            } else {
                // A spin box ends at 99.99 by default and would cut a value such as 300.
                spin->setRange(0, 1e6);
            }
            spin->setSuffix(UnitSuffix(o->unit));
            // Set after the range, since the spin box clamps a value to the range in force.
            spin->setValue(QString::fromStdString(o->value).toDouble());
        }
    }
    m_updating = false;
}

// Sends one control's value to the model as text, then shows what the model made of it. The user
// may thus see a different number from the one typed.
void CScanSourceDlg::Changed(const std::string &name)
{
    if (m_updating)
        return;
    QWidget *control = Control(name);
    std::string value;
    if (auto *combo = qobject_cast<QComboBox *>(control))
        value = combo->currentData().toString().toStdString();
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
        const ScanOption *o = m_model.Find(name);
        // If the model no longer has the option there is nothing to snap to, and the spin box's
        // value is passed as it is.
        const double v = o ? CScanSourceModel::Snap(*o, spin->value()) : spin->value();
        // Fixed notation keeps exponents out of the text: 215.9 is sent as "215.9000".
        value = QString::number(v, 'f', 4).toStdString();
    }
    m_model.SetValue(name, value);
    UpdateControls();
}

void CScanSourceDlg::closeEvent(QCloseEvent *event)
{
    // The source closes the dialog itself once the session drops back.
    event->ignore();
    m_model.Close();
}

// Escape arrives here. The base method is not called, as it would hide the dialog while the
// session still counts on it.
void CScanSourceDlg::reject()
{
    m_model.Close();
}

// Runs modally and returns an index into devices, which works because the rows are added in the
// same order.
int ChooseScanDevice(const std::vector<ScanDeviceInfo> &devices, int current, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("selectScannerDialog"));
    dialog.setWindowTitle(QStringLiteral("Select Source"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Sources:"), &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("sourceList"));
    for (const ScanDeviceInfo &d : devices) {
        // Trimming removes the joining blank when vendor or model is empty. The name in brackets
        // tells two devices of the same model apart.
        QString text = QString::fromStdString(d.vendor + " " + d.model).trimmed();
        text += QStringLiteral(" (") + QString::fromStdString(d.name) + QStringLiteral(")");
        list->addItem(text);
    }
    // An index outside the list, such as -1 for no earlier choice, selects the first row.
    list->setCurrentRow(current >= 0 && current < static_cast<int>(devices.size()) ? current : 0);
    layout->addWidget(list);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Select"));
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // With no devices there is no current row, so accepting also gives -1, the same as cancelling.
    return list->currentRow();
}

namespace {

// Shared by reading and writing; under another key the scanner remembered so far would not be
// found.
const char kDeviceKey[] = "Scanner/Device";

// Implements the session's host with Qt. Its dialogs take the main frame as parent, which keeps
// them above it.
class CQtTwainHost : public CTwainHost {
public:
    // Empty when there is no application object or nothing has been stored yet.
    std::string RememberedDevice() override
    {
        CZelApp *app = GetZelApp();
        return app ? app->Store().value(QLatin1String(kDeviceKey)).toString().toStdString() : std::string();
    }
    void RememberDevice(const std::string &name) override
    {
        if (CZelApp *app = GetZelApp()) {
            app->Store().setValue(QLatin1String(kDeviceKey), QString::fromStdString(name));
            // Writes the choice out at once instead of leaving it to a later flush.
            app->Store().sync();
        }
    }
    int ChooseDevice(const std::vector<ScanDeviceInfo> &devices, int current) override
    {
        return ChooseScanDevice(devices, current, GetMainFrame());
    }
    bool ShowSourceDialog(CScanSourceModel &model) override
    {
        // An earlier dialog has to go first, or overwriting the pointer would leave it on screen
        // with nothing here to close it.
        CloseSourceDialog();
        m_dialog = new CScanSourceDlg(model, GetMainFrame());
        m_dialog->show();
        m_dialog->raise();
        return true;
    }
    void CloseSourceDialog() override
    {
        // Deleting null is harmless, so this may be called with no dialog open.
        delete m_dialog.data();
        m_dialog.clear();
    }
    void EnableOwner(void *window, bool on) override
    {
        // The window's own parts, not the windows it owns: the scanner's
        // dialog and the message boxes stay usable.
        auto *owner = static_cast<QWidget *>(window);
        if (!owner)
            return;
        // Direct children are enough, because disabling a widget also disables what lies inside
        // it.
        for (QWidget *child : owner->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->setEnabled(on);
    }
    bool GetMessage(TW_WINMSG &msg) override
    {
        // Waits until a message can be taken and returns true with it in msg; false means that the
        // wait was given up.
        while (!TakeTwainMessage(msg)) {
            // Without the dialog nothing could post another message.
            if (!m_dialog || QCoreApplication::closingDown())
                return false;
            // Sleeps until an event arrives instead of spinning. The dialog may be deleted while
            // events run, so the loop tests it again on each round.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    // Asks for the user name, then the password. The two results are written only when both
    // prompts are accepted, so cancelling either leaves the caller's strings as they were.
    bool AskCredentials(const std::string &resource, std::string &user, std::string &password) override
    {
        bool ok = false;
        const QString prompt =
            QStringLiteral("The scanner %1 asks for a user name:").arg(QString::fromStdString(resource));
        const QString u = QInputDialog::getText(GetMainFrame(), QStringLiteral("Scanner"), prompt, QLineEdit::Normal,
                                                QString(), &ok);
        if (!ok)
            return false;
        QString p = QInputDialog::getText(GetMainFrame(), QStringLiteral("Scanner"), QStringLiteral("Password:"),
                                          QLineEdit::Password, QString(), &ok);
        if (ok) {
            user = u.toStdString();
            password = p.toStdString();
        }
        p.fill(QLatin1Char(' '));
        return ok;
    }

private:
    // The main frame, as Qt parent, may delete the dialog before the host does; the QPointer then
    // turns null and prevents a second delete.
    QPointer<CScanSourceDlg> m_dialog;
};

} // namespace

void InstallScanHost()
{
    // Static, so that the pointer handed over stays valid after this function returns. A second
    // call installs the same object again.
    static CQtTwainHost host;
    SetTwainHost(&host);
}
