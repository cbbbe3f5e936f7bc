/*
 * Lets the user pick a label font and its text colour as a single choice. The dialog embeds Qt's
 * font dialog and adds a colour button, and Choice() puts the parts back together from what is
 * shown. The chooser copies that result to the caller only after OK. The font's escapement is not
 * offered for editing but carried through unchanged.
 */
#include "view/ui/LabelFontDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"

namespace {

// A COLORREF keeps red in the lowest byte, the reverse of the usual RGB hex order: 0x0000FF gives
// QColor(255, 0, 0), pure red.
QColor QColorOf(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

class QtLabelFontChooser : public CLabelFontChooser {
public:
    // Writes to choice only on OK, so after Cancel the caller's font and colour are as before.
    bool ChooseLabelFont(CLabelFontChoice &choice) override
    {
        CLabelFontDlg dialog(choice, ActiveDialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice = dialog.Choice();
        return true;
    }
};

} // namespace

CLabelFontDlg::CLabelFontDlg(const CLabelFontChoice &start, QWidget *parent)
    : QDialog(parent), m_colour(start.colour), m_escapement(start.font.escapement)
{
    setWindowTitle(QStringLiteral("Font"));
    // The font part is the platform's font dialog set into this one, so
    // that the colour sits beside it as one choice.
    m_font = new QFontDialog(QFontOfSpec(start.font), this);
    // The outer dialog has its own OK and Cancel, so the inner ones are left out. A native font
    // dialog is a separate system window and could not be embedded in the layout.
    m_font->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Turns the inner dialog from a top-level window into an ordinary child that the layout can
    // place.
    m_font->setWindowFlags(Qt::Widget);
    m_font->setSizeGripEnabled(false);
    // Labels are drawn without underline or strike-out: those boxes would
    // promise what the drawing does not do.
    for (QGroupBox *box : m_font->findChildren<QGroupBox *>())
        if (!box->findChildren<QCheckBox *>().isEmpty())
            box->hide();

    auto *colourLabel = new QLabel(QStringLiteral("&Color:"), this);
    m_colourButton = new QPushButton(this);
    m_colourButton->setAutoDefault(false);
    colourLabel->setBuddy(m_colourButton);
    connect(m_colourButton, &QPushButton::clicked, this, &CLabelFontDlg::OnColour);
    // Draws the first swatch; until then the button has neither icon nor text.
    SetColour(m_colour);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_font, 1);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
    PlaceDialog(this);
}

CLabelFontChoice CLabelFontDlg::Choice() const
{
    CLabelFontChoice choice;
    choice.font = FontSpecOfQFont(m_font->currentFont());
    // A QFont has no escapement, so the value saved from the start font is put back here. Without
    // this, confirming the dialog would lose the labels' angle.
    choice.font.escapement = m_escapement;
    choice.colour = m_colour;
    return choice;
}

void CLabelFontDlg::SetColour(COLORREF colour)
{
    // Drops the top byte, which is not part of the colour: 0x02FF0000 becomes 0xFF0000, blue.
    m_colour = colour & 0xFFFFFF;
    QPixmap swatch(32, 14);
    swatch.fill(QColorOf(m_colour));
    m_colourButton->setIcon(QIcon(swatch));
    m_colourButton->setIconSize(swatch.size());
}

void CLabelFontDlg::OnColour()
{
    const QColor chosen = QColorDialog::getColor(QColorOf(m_colour), this);
    // Cancelling the colour dialog returns an invalid QColor, and the present colour then stays.
    if (chosen.isValid())
        SetColour(RGB(chosen.red(), chosen.green(), chosen.blue()));
}

void InstallLabelFontChooser()
{
    static QtLabelFontChooser chooser;
    if (!GetLabelFontChooser())
        SetLabelFontChooser(&chooser);
}
