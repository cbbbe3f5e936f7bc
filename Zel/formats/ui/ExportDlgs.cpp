/*
 * Builds the modal option dialogs of the vector export in code, each one working on an option
 * model that the caller owns and that must outlive the dialog. A constructor fills the controls
 * from the model, asks the model which choices to enable, and selects the stored radio numbers
 * last. OK runs the dialog's own accept(), which copies the controls back before QDialog::accept()
 * closes it, while Cancel leaves the model as it was. The resolution dialog is also opened from
 * inside the DXF dialog, where its result goes to the image and not to the DXF options.
 */
#include "formats/ui/ExportDlgs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/UiServices.h"
#include "raster/RasterImage.h"

namespace {

// One radio button: value becomes its id in the button group and is the number stored in the
// model, so the order on screen can change freely but the values cannot.
struct Choice {
    int value;
    const char *text;
};

// A framed column of radio buttons, numbered by the model.
QGroupBox *RadioFrame(QWidget *owner, const char *title, std::initializer_list<Choice> choices, QButtonGroup *group)
{
    // The box owns the buttons through Qt's parent links, while the group only ties them together
    // and numbers them. Values must not be negative: QButtonGroup takes -1 as a request to pick an
    // id itself and also reports it for "none checked".
    auto *box = new QGroupBox(QString::fromLatin1(title), owner);
    auto *column = new QVBoxLayout(box);
    for (const Choice &c : choices) {
        auto *button = new QRadioButton(QString::fromLatin1(c.text), box);
        group->addButton(button, c.value);
        column->addWidget(button);
    }
    return box;
}

// Any nonzero value shows as checked. Disabling the box does not clear it, so a disabled box that
// was on still reads back as on.
QCheckBox *CheckBox(QWidget *owner, const char *text, BOOL on, bool enabled = true)
{
    auto *box = new QCheckBox(QString::fromLatin1(text), owner);
    box->setChecked(on != FALSE);
    box->setEnabled(enabled);
    return box;
}

// accept is virtual, so connecting QDialog::accept still reaches the override of the dialog passed
// in, and that is where the values are saved. The dialog owns the button box.
QDialogButtonBox *OkCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Turns Qt's bool into the BOOL that the option models store, the reverse of what CheckBox does.
BOOL Checked(const QCheckBox *box)
{
    return box->isChecked() ? TRUE : FALSE;
}

// Shared by the dialogs that offer all five mappings. The XYZ and SDL dialogs spell out their own
// list because they leave out number 4. The numbers are passed to IsMethodEnabled and stored as
// the method, so they must agree with the models.
const std::initializer_list<Choice> kMappingChoices = {
    {0, "Don't Apply"}, {1, "Bi-Linear"}, {2, "Triangulation"}, {3, "Use TFW"}, {4, "Vertical Flip"}};

// Each button of the group enabled by the model's rule.
template <class Rule> void EnableButtons(QButtonGroup *group, Rule rule)
{
    // The rule is called with the button's id, not its position in the frame.
    for (QAbstractButton *b : group->buttons())
        b->setEnabled(rule(group->id(b)));
}

} // namespace

// Works on disabled buttons too, so a stored choice that is not offered at the moment still shows
// as selected. A number without a button, such as -1 or 9 in a group of 0 to 4, ends with nothing
// selected.
void SetRadioValue(QButtonGroup *group, int value)
{
    QAbstractButton *button = group->button(value);
    if (button) {
        button->setChecked(true);
        return;
    }
    // No button of that number: none selected.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, which is why exclusivity is
    // lifted around this loop.
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    // Without this the user could check several buttons at once, and checkedId would no longer
    // stand for one choice.
    group->setExclusive(true);
}

// checkedId gives -1 when no button is checked, so "none selected" passes from model to dialog and
// back unchanged.
int RadioValue(const QButtonGroup *group)
{
    return group->checkedId();
}

// --- "Arc/Pnt Export" ---

CArcDlg::CArcDlg(CArcExportOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_methods(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("arcDlg"));
    setWindowTitle(QStringLiteral("Arc/Pnt Export"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioFrame(this, "Apply Control Points", kMappingChoices, m_methods));
    m_saveId = CheckBox(this, "Save ID as Integer for Arc/Info Generate Format", options.saveIdAsInteger);
    layout->addWidget(m_saveId);
    layout->addWidget(OkCancel(this));
    for (QAbstractButton *b : m_methods->buttons())
        b->setEnabled(options.IsMethodEnabled(m_methods->id(b)));
    SetRadioValue(m_methods, options.method);
}

// Gives null for a number that has no button; the callers of these lookups have to allow for that.
QRadioButton *CArcDlg::MethodButton(int method) const
{
    return qobject_cast<QRadioButton *>(m_methods->button(method));
}

// The model is complete before the base call, since that call closes the dialog and emits accepted
// and finished, whose listeners may read the options.
void CArcDlg::accept()
{
    m_options.method = RadioValue(m_methods);
    m_options.saveIdAsInteger = Checked(m_saveId);
    QDialog::accept();
}

// --- "3D XYZ File Options" ---

CXYZDlg::CXYZDlg(CXyzExportOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_methods(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("xyzDlg"));
    setWindowTitle(QStringLiteral("3D XYZ File Options"));
    auto *layout = new QVBoxLayout(this);
    auto *from = new QGroupBox(QStringLiteral("XYZ Points From"), this);
    auto *fromColumn = new QVBoxLayout(from);
    // The model decides whether each source can be chosen at all; a box it rules out stays visible
    // but greyed.
    m_lines = CheckBox(from, "Lines", options.lines, options.IsLinesEnabled());
    m_points = CheckBox(from, "Points", options.points, options.IsPointsEnabled());
    fromColumn->addWidget(m_lines);
    fromColumn->addWidget(m_points);
    auto *row = new QHBoxLayout;
    row->addWidget(from);
    // There is no button 4 here, so MethodButton(4) gives null, and a stored method of 4 would
    // show as none selected.
    row->addWidget(RadioFrame(this, "Apply Control Points",
                              {{0, "Don't Apply"}, {1, "Bi-Linear"}, {2, "Triangulation"}, {3, "Use TFW"}}, m_methods));
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));
    for (QAbstractButton *b : m_methods->buttons())
        b->setEnabled(options.IsMethodEnabled(m_methods->id(b)));
    SetRadioValue(m_methods, options.method);
}

QRadioButton *CXYZDlg::MethodButton(int method) const
{
    return qobject_cast<QRadioButton *>(m_methods->button(method));
}

// Both boxes may be off and the method may be -1; they are stored as they stand, with no check
// here.
void CXYZDlg::accept()
{
    m_options.lines = Checked(m_lines);
    m_options.points = Checked(m_points);
    m_options.method = RadioValue(m_methods);
    QDialog::accept();
}

// --- "Define Image Resolution" ---

CResDlg::CResDlg(CResolutionOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_unit(new QComboBox(this)), m_pixels(new QLineEdit(this))
{
    setObjectName(QStringLiteral("resDlg"));
    setWindowTitle(QStringLiteral("Define Image Resolution"));
    // Editable, so a unit outside kUnitNames can be shown and typed.
    m_unit->setEditable(true);
    for (const char *name : CResolutionOptions::kUnitNames)
        m_unit->addItem(QString::fromLatin1(name));
    // Set after the items, because adding the first item to an empty combo box makes it current
    // and would replace the text.
    m_unit->setEditText(QString::fromStdString(options.unitName));
    // Seven significant digits fit the precision of a float and hide the noise of widening it:
    // 0.1f becomes 0.10000000149 as a double but shows as "0.1".
    m_pixels->setText(QString::number(static_cast<double>(options.pixelsPerUnit), 'g', 7));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Resolution Unit:"), m_unit);
    form->addRow(QStringLiteral("Pixels Per Unit (eg. dots per inch):"), m_pixels);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// Parses before it stores anything, so a refused entry leaves both the unit and the number in the
// model untouched.
void CResDlg::accept()
{
    bool ok = false;
    // QString::toFloat reads the C locale whatever the user's settings: " 300.5 " is taken after
    // trimming, while "300,5" and an empty field are refused.
    const float value = m_pixels->text().trimmed().toFloat(&ok);
    if (!ok) {
        // Returning without QDialog::accept() keeps the dialog open, with the bad text selected so
        // that typing replaces it.
        m_pixels->setFocus();
        m_pixels->selectAll();
        return;
    }
    m_options.unitName = m_unit->currentText().toStdString();
    m_options.pixelsPerUnit = value;
    QDialog::accept();
}

// --- "DXF Export Options" ---

CDXFDlg::CDXFDlg(CDxfExportOptions &options, CRasterImage &image, QWidget *parent, Placement place)
    : QDialog(parent), m_options(options), m_image(image), m_coordinates(new QButtonGroup(this)),
      m_place(std::move(place))
{
    // The image is held by reference only for the Resolution button; every other control works on
    // the options.
    setObjectName(QStringLiteral("dxfDlg"));
    setWindowTitle(QStringLiteral("DXF Export Options"));
    auto *layout = new QVBoxLayout(this);
    m_idAsZ = CheckBox(this, "Save vector ID as Z value", options.idAsZ);
    layout->addWidget(m_idAsZ);

    auto *include = new QGroupBox(QStringLiteral("Include Layers"), this);
    auto *includeColumn = new QVBoxLayout(include);
    m_lines = CheckBox(include, "Lines", options.lines);
    m_points = CheckBox(include, "Points", options.points);
    m_text = CheckBox(include, "Text", options.text);
    includeColumn->addWidget(m_lines);
    includeColumn->addWidget(m_points);
    includeColumn->addWidget(m_text);

    // The ids are the model's coordinate constants, not the 0 to 4 of kMappingChoices, so the two
    // lists cannot be swapped for each other.
    QGroupBox *system = RadioFrame(this, "Vector Coordinate System",
                                   {{kDxfPaperSpace, "Paper Space"},
                                    {kDxfPixelSpace, "Pixel Space"},
                                    {kDxfBiLinear, "Control Points, Bi-Linear"},
                                    {kDxfTriangulation, "Control Points, Triangulation"},
                                    {kDxfUseTfw, "Use TFW "}},
                                   m_coordinates);
    auto *row = new QHBoxLayout;
    row->addWidget(include);
    row->addWidget(system);
    layout->addLayout(row);

    auto *buttons = OkCancel(this);
    // ActionRole keeps a click from emitting accepted or rejected, so this dialog stays open while
    // the resolution is edited.
    m_resolution = buttons->addButton(QStringLiteral("Resolution"), QDialogButtonBox::ActionRole);
    m_resolution->setObjectName(QStringLiteral("resolutionButton"));
    connect(m_resolution, &QAbstractButton::clicked, this, [this] { OnResolution(); });
    layout->addWidget(buttons);

    for (QAbstractButton *b : m_coordinates->buttons())
        b->setEnabled(options.IsCoordinatesEnabled(m_coordinates->id(b)));
    SetRadioValue(m_coordinates, options.coordinates);
}

QRadioButton *CDXFDlg::CoordinateButton(int value) const
{
    return qobject_cast<QRadioButton *>(m_coordinates->button(value));
}

// The resolution is not among the values saved here, as OnResolution has already passed it to the
// image.
void CDXFDlg::accept()
{
    m_options.idAsZ = Checked(m_idAsZ);
    m_options.lines = Checked(m_lines);
    m_options.points = Checked(m_points);
    m_options.text = Checked(m_text);
    m_options.coordinates = RadioValue(m_coordinates);
    QDialog::accept();
}

// Loads a temporary model from the image, lets the nested dialog edit it, and applies it only on
// OK. The image changes at that moment, so a later Cancel in the DXF dialog does not take the
// resolution back.
void CDXFDlg::OnResolution()
{
    CResolutionOptions resolution(m_image);
    CResDlg dialog(resolution, this);
    if (dialog.exec() == QDialog::Accepted)
        resolution.Apply(m_image);
}

void CDXFDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again when a dialog is hidden and reopened; placing it only once keeps it
    // where the user has moved it.
    if (m_placed)
        return;
    // Set before the callback runs, so a show event raised while the dialog is being placed cannot
    // place it a second time.
    m_placed = true;
    if (m_place)
        m_place(this);
}

// --- "Export To ArcView Shape File" ---

CAVDialog::CAVDialog(CShpExportOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_layers(new QButtonGroup(this)), m_methods(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("avDialog"));
    setWindowTitle(QStringLiteral("Export To ArcView Shape File"));
    auto *layout = new QVBoxLayout(this);
    auto *choices = new QHBoxLayout;
    // Layer and method use separate groups, since buttons in one exclusive group would switch each
    // other off.
    choices->addWidget(RadioFrame(this, "",
                                  {{kShpLines, "Lines"}, {kShpPoints, "Points"}, {kShpNotes, "Text Notes"}}, m_layers));
    choices->addWidget(RadioFrame(this, "Apply Control Points", kMappingChoices, m_methods));
    layout->addLayout(choices);
    m_polygons = CheckBox(this, "Use Polygon for Closed Lines", options.polygons);
    m_idAsZ = CheckBox(this, "Include ID as Z Value", options.idAsZ);
    layout->addWidget(m_polygons);
    layout->addWidget(m_idAsZ);
    layout->addWidget(OkCancel(this));
    // Only the methods are filtered by the model; the three layer buttons stay enabled.
    for (QAbstractButton *b : m_methods->buttons())
        b->setEnabled(options.IsMethodEnabled(m_methods->id(b)));
    SetRadioValue(m_layers, options.layer);
    SetRadioValue(m_methods, options.method);
}

// Takes the kShp constants, while MethodButton takes the mapping numbers; each looks in its own
// group.
QRadioButton *CAVDialog::LayerButton(int layer) const
{
    return qobject_cast<QRadioButton *>(m_layers->button(layer));
}

QRadioButton *CAVDialog::MethodButton(int method) const
{
    return qobject_cast<QRadioButton *>(m_methods->button(method));
}

// Layer and method are read from their own groups, and either becomes -1 if nothing is selected
// there.
void CAVDialog::accept()
{
    m_options.layer = RadioValue(m_layers);
    m_options.method = RadioValue(m_methods);
    m_options.polygons = Checked(m_polygons);
    m_options.idAsZ = Checked(m_idAsZ);
    QDialog::accept();
}

// --- "MIF File Parameters" ---

CMIFDialog::CMIFDialog(CMifExportOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_kinds(new QButtonGroup(this)), m_methods(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("mifDlg"));
    setWindowTitle(QStringLiteral("MIF File Parameters"));
    auto *layout = new QVBoxLayout(this);

    auto *recordRow = new QHBoxLayout;
    auto *recordColumn = new QVBoxLayout;
    recordColumn->addWidget(new QLabel(QStringLiteral("Enter CoordSys Parameter Record:"), this));
    m_record = new QLineEdit(QString::fromStdString(options.parameterRecord), this);
    recordColumn->addWidget(m_record);
    // The stretch of 1 gives the spare width to the record field, and the button keeps its natural
    // size.
    recordRow->addLayout(recordColumn, 1);
    m_showList = new QPushButton(QStringLiteral("Show List"), this);
    recordRow->addWidget(m_showList, 0, Qt::AlignBottom);
    layout->addLayout(recordRow);

    auto *unitRow = new QFormLayout;
    m_unit = new QComboBox(this);
    m_unit->setEditable(true);
    QStringList units;
    for (const char *name : CMifExportOptions::kUnitNames)
        units << QString::fromLatin1(name);
    // Sorting breaks the link between a row in the list and its index in kUnitNames, so the unit
    // must be carried by its text, as accept() does, and not by its index.
    units.sort();
    m_unit->addItems(units);
    // Pressing Enter in an editable combo box would otherwise add the typed text to the list.
    m_unit->setInsertPolicy(QComboBox::NoInsert);
    // On an editable box this sets the text even when no item matches, so a unit name of the
    // user's own survives reopening the dialog.
    m_unit->setCurrentText(QString::fromStdString(options.unitName));
    unitRow->addRow(QStringLiteral("Unit Name:"), m_unit);
    layout->addLayout(unitRow);

    auto *frames = new QHBoxLayout;
    frames->addWidget(RadioFrame(
        this, "CoordSys", {{kMifLatLong, "Latitude/Longitude"}, {kMifNonEarth, "Non-Earth"}, {kMifEarth, "Earth"}},
        m_kinds));
    auto *include = new QGroupBox(QStringLiteral("Include Layers"), this);
    auto *includeColumn = new QVBoxLayout(include);
    m_lines = CheckBox(include, "Lines", options.lines);
    m_points = CheckBox(include, "Points", options.points);
    m_notes = CheckBox(include, "Text Notes", options.notes);
    includeColumn->addWidget(m_lines);
    includeColumn->addWidget(m_points);
    includeColumn->addWidget(m_notes);
    frames->addWidget(include);
    QGroupBox *methods = RadioFrame(this, "Apply Control Points", kMappingChoices, m_methods);
    m_regions = CheckBox(methods, "Use Region for Closed Lines", options.regions);
    // RadioFrame gave the box a column layout, so this puts the check box below the radio buttons.
    // It is not added to m_methods and so stays independent of the chosen method.
    methods->layout()->addWidget(m_regions);
    frames->addWidget(methods);
    layout->addLayout(frames);
    m_mid = CheckBox(this, "Create MID File", options.createMid);
    layout->addWidget(m_mid);
    layout->addWidget(OkCancel(this));

    // The lambda refers to the constructor's options, which is fine because EnableButtons calls it
    // at once and does not keep it.
    EnableButtons(m_methods, [&](int b) { return options.IsMethodEnabled(b); });
    SetRadioValue(m_kinds, options.coordinateKind);
    SetRadioValue(m_methods, options.method);
    connect(m_showList, &QAbstractButton::clicked, this, &CMIFDialog::OnShowList);
}

QRadioButton *CMIFDialog::KindButton(int kind) const
{
    return qobject_cast<QRadioButton *>(m_kinds->button(kind));
}

QRadioButton *CMIFDialog::MethodButton(int method) const
{
    return qobject_cast<QRadioButton *>(m_methods->button(method));
}

// Built from the program's own folder, not the working directory, so the result does not depend on
// where the program was started.
std::string CMIFDialog::ProjectionListPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mapinfo.txt")).toStdString();
}

void CMIFDialog::OnShowList()
{
    // The file is looked up on each click, so a list added while the dialog is open is found.
    // isFile() is false for a missing path and for a folder.
    const QString path = QString::fromStdString(ProjectionListPath());
    if (QFileInfo(path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The record and the unit are stored exactly as typed, neither trimmed nor checked.
void CMIFDialog::accept()
{
    m_options.parameterRecord = m_record->text().toStdString();
    m_options.unitName = m_unit->currentText().toStdString();
    m_options.coordinateKind = RadioValue(m_kinds);
    m_options.lines = Checked(m_lines);
    m_options.createMid = Checked(m_mid);
    m_options.points = Checked(m_points);
    m_options.notes = Checked(m_notes);
    m_options.method = RadioValue(m_methods);
    m_options.regions = Checked(m_regions);
    QDialog::accept();
}

// --- "SDL Export Options" ---

CSDLDialog::CSDLDialog(CSdlExportOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_attributePath(options.attributePath),
      m_methods(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("sdlDlg"));
    setWindowTitle(QStringLiteral("SDL Export Options"));
    auto *layout = new QVBoxLayout(this);
    auto *frames = new QHBoxLayout;
    auto *include = new QGroupBox(QStringLiteral("Include Layers"), this);
    auto *includeColumn = new QVBoxLayout(include);
    // Each layer has its own rule in the model, so one can be greyed while the others stay
    // available.
    m_lines = CheckBox(include, "Lines", options.lines, options.IsLinesEnabled());
    m_points = CheckBox(include, "Points", options.points, options.IsPointsEnabled());
    m_text = CheckBox(include, "Text", options.text, options.IsTextEnabled());
    includeColumn->addWidget(m_lines);
    includeColumn->addWidget(m_points);
    includeColumn->addWidget(m_text);
    frames->addWidget(include);
    frames->addWidget(RadioFrame(this, "Apply Control Points",
                                 {{0, "Don't Apply"}, {1, "Bi-Linear"}, {2, "Triangulation"}, {3, "Use TFW"}},
                                 m_methods));
    layout->addLayout(frames);

    // Shows the stored setting first; UpdateMerge below then decides whether it can be changed.
    m_merge = CheckBox(this, "Merge with Attribute File ", options.mergeAttributes);
    layout->addWidget(m_merge);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("SDA Path:"), this));
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("sdaPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setMinimumWidth(320); // room for a full path
    pathRow->addWidget(m_path, 1);
    m_find = new QPushButton(QStringLiteral("Find SDA File"), this);
    pathRow->addWidget(m_find);
    layout->addLayout(pathRow);
    layout->addWidget(OkCancel(this));

    EnableButtons(m_methods, [&](int b) { return options.IsMethodEnabled(b); });
    SetRadioValue(m_methods, options.method);
    // Must come after m_path and m_merge are created, as it writes to both.
    UpdateMerge();
    connect(m_find, &QAbstractButton::clicked, this, &CSDLDialog::OnFindSda);
}

QRadioButton *CSDLDialog::MethodButton(int method) const
{
    return qobject_cast<QRadioButton *>(m_methods->button(method));
}

// Brings the label and the merge box in line with m_attributePath, so it has to run after every
// change of that path. Without a path the box is greyed but keeps its check mark.
void CSDLDialog::UpdateMerge()
{
    m_path->setText(QString::fromStdString(m_attributePath));
    m_merge->setEnabled(!m_attributePath.empty());
}

// Changes only the dialog's own copy of the path, so Cancel drops the choice. A name without an
// extension gets one: "roads" becomes "roads.sda", while "roads.txt" stays as it is.
void CSDLDialog::OnFindSda()
{
    const std::string path = Ui().ChooseOpenFile("Open", "Attribute Files (*.sda)",
                                                 m_attributePath.empty() ? "*.sda" : m_attributePath);
    // An empty result means no file was chosen, and the earlier path stays in force.
    if (path.empty())
        return;
    // The dialog adds the extension when the name has none.
    m_attributePath = QFileInfo(QString::fromStdString(path)).suffix().isEmpty() ? path + ".sda" : path;
    UpdateMerge();
}

void CSDLDialog::accept()
{
    m_options.lines = Checked(m_lines);
    m_options.points = Checked(m_points);
    m_options.text = Checked(m_text);
    m_options.method = RadioValue(m_methods);
    // Passes the path on even when it was not changed; this is the only place where the dialog's
    // copy reaches the model.
    m_options.SetAttributePath(m_attributePath);
    m_options.mergeAttributes = Checked(m_merge);
    QDialog::accept();
}

// --- "IGES Export" ---

CIGESDlg::CIGESDlg(CIgesExportOptions &options, const CRasterImage &image, QWidget *parent)
    : QDialog(parent), m_options(options), m_methods(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("igesDlg"));
    setWindowTitle(QStringLiteral("IGES Export"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioFrame(this, "Apply Control Points",
                                 {{kIgesDontApply, "Don't Apply"},
                                  {kIgesBiLinear, "Bi-Linear"},
                                  {kIgesTriangulation, "Triangulation"},
                                  {kIgesUseTfw, "Use TFW"},
                                  {kIgesPaperSpace, "Paper Space"},
                                  {kIgesFlipVertical, "Flip Vertical"}},
                                 m_methods));
    layout->addWidget(OkCancel(this));
    // Only the resolution is needed from the image, and only here, so the dialog keeps no
    // reference to it.
    const float xResolution = image.xResolution;
    // The model's rule takes the resolution as well as the button number, so which buttons are
    // offered depends on the image at the time the dialog is built.
    EnableButtons(m_methods, [&](int b) { return options.IsMethodEnabled(b, xResolution); });
    SetRadioValue(m_methods, options.method);
}

QRadioButton *CIGESDlg::MethodButton(int value) const
{
    return qobject_cast<QRadioButton *>(m_methods->button(value));
}

// The stored number is one of the kIges constants, or -1 when no button is checked.
void CIGESDlg::accept()
{
    m_options.method = RadioValue(m_methods);
    QDialog::accept();
}
