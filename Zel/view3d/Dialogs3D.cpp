/*
 * Shows the 3-D view's modal Qt dialogs and decides which set of dialogs the program uses. Each
 * dialog fills its widgets from a model held by reference, so the model has to outlive it, and its
 * buttons carry the entries back. Typed values are checked before the dialog accepts; a bad one
 * brings a message and leaves the dialog open. The settings dialog differs in that it also drives
 * the view while it is still open. Callers reach the dialogs through View3DDialogs(), which
 * prefers an installed set and falls back to the Qt one.
 */
#include "view3d/Dialogs3D.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "platform/UiServices.h"
#include "view3d/View3DDialogs.h"

namespace {

QSlider *MakeSlider(int low, int high, int position, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    // The range goes in before the value, because a slider cuts its value to the range it has at
    // that moment. With Qt's default of 0 to 99, a position of 150 set first would end up as 99.
    slider->setRange(low, high);
    slider->setValue(position);
    slider->setMinimumWidth(200);
    return slider;
}

QString Text(const std::string &s)
{
    return QString::fromStdString(s);
}

// The window active at the time of the call becomes the parent, so a dialog opened from another
// dialog sits above that one. It is null when no window of the program is active, and the dialog
// then has no parent.
QWidget *DialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

// ---------------------------------------------------------------------------

C3dDialog::C3dDialog(C3dDialogModel &model, C3dSettingsTarget &view, QWidget *parent)
    : QDialog(parent), m_model(model), m_view(view)
{
    setWindowTitle(QStringLiteral("3D Setting"));
    setObjectName(QStringLiteral("c3dDialog"));
    // Cleared at each opening, before any button can work on the model, so a value from an earlier
    // run does not carry over.
    m_model.animationToggle = FALSE;
    m_zoom = MakeSlider(C3dDialogModel::kZoomMin, C3dDialogModel::kZoomMax, model.zoom, this);
    m_azimuth = MakeSlider(C3dDialogModel::kAzimuthMin, C3dDialogModel::kAzimuthMax, model.azimuth, this);
    m_apex = MakeSlider(C3dDialogModel::kApexMin, C3dDialogModel::kApexMax, model.apex, this);
    m_zoomText = new QLabel(this);
    m_azimuthText = new QLabel(this);
    m_apexText = new QLabel(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Zoom"), this), 0, 0);
    grid->addWidget(m_zoom, 0, 1);
    grid->addWidget(m_zoomText, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Azimuth"), this), 1, 0);
    grid->addWidget(m_azimuth, 1, 1);
    grid->addWidget(m_azimuthText, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Apex"), this), 2, 0);
    grid->addWidget(m_apex, 2, 1);
    grid->addWidget(m_apexText, 2, 2);
    auto *apply = new QPushButton(QStringLiteral("&Apply"), this);
    auto *animation = new QPushButton(QStringLiteral("A&nimation"), this);
    auto *drapeSet = new QPushButton(QStringLiteral("&Drape Set"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    apply->setObjectName(QStringLiteral("apply"));
    animation->setObjectName(QStringLiteral("animation"));
    drapeSet->setObjectName(QStringLiteral("drapeSet"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    drapeSet->setEnabled(model.drapeSetEnabled != FALSE);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {apply, animation, drapeSet, ok})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Moving a slider changes the labels only; the model and the view wait for a button.
    for (QSlider *s : {m_zoom, m_azimuth, m_apex})
        connect(s, &QSlider::valueChanged, this, [this] { ShowTexts(); });
    // The sliders are taken first because the model acts on the view with its own values, not with
    // the widgets.
    connect(apply, &QPushButton::clicked, this, [this] {
        TakeSliders();
        m_model.Apply(m_view);
    });
    connect(animation, &QPushButton::clicked, this, [this] {
        TakeSliders();
        m_model.Animation(m_view);
    });
    // The sliders are not taken here, so positions not yet applied stay in the widgets and out of
    // the model.
    connect(drapeSet, &QPushButton::clicked, this, [this] { m_model.DrapeSet(m_view); });
    // The one button that ends with Accepted. Closing the dialog another way leaves the last
    // slider moves out of the model, but does not take back what Apply or Animation already did.
    connect(ok, &QPushButton::clicked, this, [this] {
        TakeSliders();
        m_model.Ok(m_view);
        accept();
    });
    // The sliders got their values before the signals were connected, so the labels need this
    // first fill.
    ShowTexts();
}

void C3dDialog::showEvent(QShowEvent *event)
{
    // The base class may place the dialog itself, so it runs before the move below. The monitor
    // check comes last because it has to judge the final position.
    QDialog::showEvent(event);
    RECT corner;
    if (!IsRectEmpty(GetDialogRect(&corner, this)))
        move(corner.left, corner.top);
    KeepDialogOnMonitor(this);
}

void C3dDialog::TakeSliders()
{
    m_model.zoom = m_zoom->value();
    m_model.azimuth = m_azimuth->value();
    m_model.apex = m_apex->value();
}

// Reads the sliders rather than the model, which lags behind them until a button is pressed.
void C3dDialog::ShowTexts()
{
    m_zoomText->setText(Text(C3dDialogModel::ZoomText(m_zoom->value())));
    m_azimuthText->setText(Text(C3dDialogModel::DegreeText(m_azimuth->value())));
    m_apexText->setText(Text(C3dDialogModel::DegreeText(m_apex->value())));
}

// ---------------------------------------------------------------------------

CDrapeSetDlg::CDrapeSetDlg(CDrapeSetModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Drape Setting"));
    m_drape = new QCheckBox(QStringLiteral("Drape On/Off"), this);
    m_mixture = new QCheckBox(QStringLiteral("Mixture On/Off"), this);
    m_color = new QRadioButton(QStringLiteral("Color"), this);
    m_grey = new QRadioButton(QStringLiteral("GrayScale"), this);
    auto *group = new QButtonGroup(this);
    // The ids follow the model's background values, 0 for colour and 1 for grey.
    group->addButton(m_color, 0);
    group->addButton(m_grey, 1);
    m_drape->setChecked(model.drapeShown != FALSE);
    m_mixture->setChecked(model.mixture != FALSE);
    // With any other value neither button is checked, and TakeEntries() then keeps that value.
    if (model.background == 0)
        m_color->setChecked(true);
    else if (model.background == 1)
        m_grey->setChecked(true);
    auto *background = new QGroupBox(QStringLiteral("Background"), this);
    auto *bl = new QVBoxLayout(background);
    bl->addWidget(m_color);
    bl->addWidget(m_grey);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_drape);
    layout->addWidget(m_mixture);
    layout->addWidget(background);
    layout->addWidget(box);
    // The clicked signal comes from the person, not from setChecked(), so filling the widgets
    // above does not run these handlers. The model is updated before Enable(), which asks the
    // model what may be used.
    connect(m_drape, &QCheckBox::clicked, this, [this] {
        TakeEntries();
        Enable();
    });
    connect(m_mixture, &QCheckBox::clicked, this, [this] {
        TakeEntries();
        Enable();
    });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        TakeEntries();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Enable();
}

void CDrapeSetDlg::TakeEntries()
{
    m_model.drapeShown = m_drape->isChecked() ? TRUE : FALSE;
    m_model.mixture = m_mixture->isChecked() ? TRUE : FALSE;
    // With neither button checked the old value stays: a background of 2 remains 2 until the
    // person picks one.
    m_model.background = m_grey->isChecked() ? 1 : (m_color->isChecked() ? 0 : m_model.background);
}

void CDrapeSetDlg::Enable()
{
    m_mixture->setEnabled(m_model.MixtureEnabled());
    m_color->setEnabled(m_model.BackgroundEnabled());
    m_grey->setEnabled(m_model.BackgroundEnabled());
}

// ---------------------------------------------------------------------------

CVertScaleDlg::CVertScaleDlg(CVertScaleModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("3D Scale Dialog"));
    // Seven significant digits are shown, and Apply reads the text back: 1234567.8 appears as
    // 1234568 and is taken as that even when left untouched.
    m_scale = new QLineEdit(QString::number(model.verticalScale, 'g', 7), this);
    m_cellSize = new QLineEdit(QString::number(model.cellSize, 'g', 7), this);
    m_scale->setObjectName(QStringLiteral("verticalScale"));
    m_cellSize->setObjectName(QStringLiteral("cellSize"));
    auto *frame = new QGroupBox(QStringLiteral("Enter Scales:"), this);
    auto *form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Vertical Scale"), m_scale);
    form->addRow(QStringLiteral("Grid Cell Size"), m_cellSize);
    auto *box = new QDialogButtonBox(this);
    // The accept role makes this button raise accepted() as OK would; Qt's standard Apply button
    // has another role and would not.
    box->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnApply(); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The model reads both texts and supplies the message when it refuses them.
void CVertScaleDlg::OnApply()
{
    std::string message;
    if (!m_model.Take(m_scale->text().toStdString(), m_cellSize->text().toStdString(), &message)) {
        Ui().Message(message, MsgIcon::Warning, "");
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------

CTimerPace::CTimerPace(CTimerPaceModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Animation Pace"));
    m_pace = new QLineEdit(QString::number(model.pace), this);
    m_pace->setObjectName(QStringLiteral("pace"));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_pace);
    row->addWidget(new QLabel(QStringLiteral("milliseconds"), this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter elapse time between frames"), this));
    layout->addLayout(row);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The limits live in the model, which both checks the text and holds the message, so a change of
// range belongs there.
void CTimerPace::OnOk()
{
    if (!m_model.SetFromText(m_pace->text().toStdString())) {
        Ui().Message(CTimerPaceModel::kRangeText, MsgIcon::Warning, "");
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------

CDrapeRectDlg::CDrapeRectDlg(CDrapeRectModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Dialog"));
    m_entire = new QRadioButton(QStringLiteral("Drape The Entire Image"), this);
    m_region = new QRadioButton(QStringLiteral("Drape The Selected Image Region:"), this);
    (model.choice == 1 ? m_region : m_entire)->setChecked(true);
    // The order is left, top, bottom, right, with bottom before right. The names here and the
    // indexes in OnOk() must keep to it, or values land in the wrong edge.
    const long values[4] = {model.left, model.top, model.bottom, model.right};
    const char *names[4] = {"Left", "Top", "Bottom", "Right"};
    auto *form = new QFormLayout;
    for (int i = 0; i < 4; i++) {
        m_fields[i] = new QLineEdit(QString::number(values[i]), this);
        form->addRow(QString::fromLatin1(names[i]), m_fields[i]);
    }
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_entire);
    layout->addWidget(m_region);
    layout->addLayout(form);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDrapeRectDlg::OnOk()
{
    // All four fields are read before the model is touched, so one bad entry leaves it unchanged.
    // They must hold whole numbers even when the entire image is chosen: " 12 " passes, while
    // "12.5" or an empty field does not.
    long values[4];
    for (int i = 0; i < 4; i++) {
        bool ok = false;
        values[i] = m_fields[i]->text().trimmed().toLong(&ok);
        if (!ok) {
            Ui().Message("Please enter an integer.", MsgIcon::Warning, "");
            return;
        }
    }
    m_model.left = values[0];
    m_model.top = values[1];
    m_model.bottom = values[2];
    m_model.right = values[3];
    m_model.choice = m_region->isChecked() ? 1 : 0;
    accept();
}

// ---------------------------------------------------------------------------

namespace {

// Each call builds its dialog on the stack and blocks until it closes; true means it was accepted.
class QtDialogs : public C3DViewDialogs {
public:
    bool RunSettings(C3dDialogModel &model, C3dSettingsTarget &view) override
    {
        C3dDialog dialog(model, view, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunDrapeSet(CDrapeSetModel &model) override
    {
        // The drape dialog writes to its model at every click of a check box, so it gets a copy.
        // Cancel drops the copy and the caller's model keeps its values.
        CDrapeSetModel copy = model;
        CDrapeSetDlg dialog(copy, DialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        model = copy;
        return true;
    }
    bool RunScale(CVertScaleModel &model) override
    {
        CVertScaleDlg dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunPace(CTimerPaceModel &model) override
    {
        CTimerPace dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunDrapeRect(CDrapeRectModel &model) override
    {
        CDrapeRectDlg dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
};

// Returns a reference to the pointer, so the setter can assign through it. Null means that no set
// is installed.
C3DViewDialogs *&Installed()
{
    static C3DViewDialogs *dialogs = nullptr;
    return dialogs;
}

} // namespace

C3DViewDialogs &QtView3DDialogs()
{
    static QtDialogs dialogs;
    return dialogs;
}

C3DViewDialogs &View3DDialogs()
{
    return Installed() ? *Installed() : QtView3DDialogs();
}

// The pointer is kept but not owned: the caller must keep the object alive while it is installed.
// Passing null brings the Qt dialogs back.
void SetView3DDialogs(C3DViewDialogs *dialogs)
{
    Installed() = dialogs;
}
