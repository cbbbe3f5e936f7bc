// The option dialogs of the vector export: "Arc/Pnt Export" (GEN and PNT),
// "3D XYZ File Options", "DXF Export Options" with its "Resolution" button,
// and "Define Image Resolution". Each binds its controls to an option model
// of formats/ExportOptions.h: the model holds the values and says which
// choices are offered; the dialog shows them and writes them back on OK.
#ifndef ZEL_FORMATS_UI_EXPORTDLGS_H
#define ZEL_FORMATS_UI_EXPORTDLGS_H

#include <functional>

#include <QDialog>

#include "formats/ExportOptions.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
struct CRasterImage;

// Radio groups whose buttons carry the model's numbers: -1 (or any number
// without a button) shows none selected, and reads back as -1.
void SetRadioValue(QButtonGroup *group, int value);
int RadioValue(const QButtonGroup *group);

class CArcDlg : public QDialog {
    Q_OBJECT

public:
    CArcDlg(CArcExportOptions &options, QWidget *parent = nullptr);

    QRadioButton *MethodButton(int method) const;
    QCheckBox *SaveIdAsInteger() const { return m_saveId; }
    void accept() override;

private:
    CArcExportOptions &m_options;
    QButtonGroup *m_methods;
    QCheckBox *m_saveId;
};

class CXYZDlg : public QDialog {
    Q_OBJECT

public:
    CXYZDlg(CXyzExportOptions &options, QWidget *parent = nullptr);

    QCheckBox *Lines() const { return m_lines; }
    QCheckBox *Points() const { return m_points; }
    QRadioButton *MethodButton(int method) const;
    void accept() override;

private:
    CXyzExportOptions &m_options;
    QCheckBox *m_lines;
    QCheckBox *m_points;
    QButtonGroup *m_methods;
};

class CResDlg : public QDialog {
    Q_OBJECT

public:
    CResDlg(CResolutionOptions &options, QWidget *parent = nullptr);

    QComboBox *Unit() const { return m_unit; }
    QLineEdit *PixelsPerUnit() const { return m_pixels; }
    // OK takes a number only; anything else keeps the dialog open.
    void accept() override;

private:
    CResolutionOptions &m_options;
    QComboBox *m_unit;
    QLineEdit *m_pixels;
};

class CDXFDlg : public QDialog {
    Q_OBJECT

public:
    // Where the dialog goes when it first shows (the application puts it
    // in the main window's corner); null leaves it where Qt puts it.
    using Placement = std::function<void(QWidget *dialog)>;

    // The image is what the "Resolution" button edits.
    CDXFDlg(CDxfExportOptions &options, CRasterImage &image, QWidget *parent = nullptr, Placement place = nullptr);

    QCheckBox *IdAsZ() const { return m_idAsZ; }
    QCheckBox *Lines() const { return m_lines; }
    QCheckBox *Points() const { return m_points; }
    QCheckBox *Text() const { return m_text; }
    QRadioButton *CoordinateButton(int value) const;
    QAbstractButton *ResolutionButton() const { return m_resolution; }
    void accept() override;

    // The "Resolution" button: the resolution dialog over the image.
    void OnResolution();

protected:
    void showEvent(QShowEvent *event) override;

private:
    CDxfExportOptions &m_options;
    CRasterImage &m_image;
    QCheckBox *m_idAsZ;
    QCheckBox *m_lines;
    QCheckBox *m_points;
    QCheckBox *m_text;
    QButtonGroup *m_coordinates;
    QAbstractButton *m_resolution;
    Placement m_place;
    bool m_placed = false;
};

// "Export To ArcView Shape File": which list goes into the set, the mapping,
// polygons for closed lines and the ID as Z.
class CAVDialog : public QDialog {
    Q_OBJECT

public:
    CAVDialog(CShpExportOptions &options, QWidget *parent = nullptr);

    QRadioButton *LayerButton(int layer) const;
    QRadioButton *MethodButton(int method) const;
    QCheckBox *Polygons() const { return m_polygons; }
    QCheckBox *IdAsZ() const { return m_idAsZ; }
    void accept() override;

private:
    CShpExportOptions &m_options;
    QButtonGroup *m_layers;
    QButtonGroup *m_methods;
    QCheckBox *m_polygons;
    QCheckBox *m_idAsZ;
};

// "MIF File Parameters": the CoordSys choices, what to include, the mapping
// and regions for closed lines. OK writes the choices back to the model,
// whose CoordSysClause() then gives the clause.
class CMIFDialog : public QDialog {
    Q_OBJECT

public:
    CMIFDialog(CMifExportOptions &options, QWidget *parent = nullptr);

    QLineEdit *ParameterRecord() const { return m_record; }
    QComboBox *UnitName() const { return m_unit; }
    QRadioButton *KindButton(int kind) const;
    QCheckBox *Lines() const { return m_lines; }
    QCheckBox *CreateMid() const { return m_mid; }
    QCheckBox *Points() const { return m_points; }
    QCheckBox *Notes() const { return m_notes; }
    QCheckBox *Regions() const { return m_regions; }
    QRadioButton *MethodButton(int method) const;
    QAbstractButton *ShowListButton() const { return m_showList; }
    void accept() override;

    // "Show List": the projection list kept beside the program, opened in
    // the user's text viewer; nothing happens when there is none.
    static std::string ProjectionListPath();
    void OnShowList();

private:
    CMifExportOptions &m_options;
    QLineEdit *m_record;
    QComboBox *m_unit;
    QButtonGroup *m_kinds;
    QCheckBox *m_lines;
    QCheckBox *m_mid;
    QCheckBox *m_points;
    QCheckBox *m_notes;
    QCheckBox *m_regions;
    QButtonGroup *m_methods;
    QAbstractButton *m_showList;
};

// "SDL Export Options": what to include, the mapping and the attribute file
// that names the features.
class CSDLDialog : public QDialog {
    Q_OBJECT

public:
    CSDLDialog(CSdlExportOptions &options, QWidget *parent = nullptr);

    QCheckBox *Lines() const { return m_lines; }
    QCheckBox *Points() const { return m_points; }
    QCheckBox *Text() const { return m_text; }
    QRadioButton *MethodButton(int method) const;
    QCheckBox *Merge() const { return m_merge; }
    QLabel *PathLabel() const { return m_path; }
    QAbstractButton *FindButton() const { return m_find; }
    void accept() override;

    // "Find SDA File": an attribute file chosen here becomes the dialog's
    // path (and, after OK, the document's attribute file).
    void OnFindSda();

private:
    void UpdateMerge();

    CSdlExportOptions &m_options;
    std::string m_attributePath;
    QCheckBox *m_lines;
    QCheckBox *m_points;
    QCheckBox *m_text;
    QButtonGroup *m_methods;
    QCheckBox *m_merge;
    QLabel *m_path;
    QAbstractButton *m_find;
};

// "IGES Export": one choice of coordinates; Paper Space needs the image's
// resolution.
class CIGESDlg : public QDialog {
    Q_OBJECT

public:
    CIGESDlg(CIgesExportOptions &options, const CRasterImage &image, QWidget *parent = nullptr);

    QRadioButton *MethodButton(int value) const;
    void accept() override;

private:
    CIgesExportOptions &m_options;
    QButtonGroup *m_methods;
};

#endif
