// The scanner's own dialog, shown while the source is enabled: resolution,
// mode, depth and scan area, with Scan and Close. It binds its controls to
// a CScanSourceModel; the device's ranges come from the model and are read
// again after every change. Also the manager's scanner selection.
#ifndef ZEL_RASTER_UI_SCANSOURCEDLG_H
#define ZEL_RASTER_UI_SCANSOURCEDLG_H

#include <map>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/ScanSource.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class CScanSourceDlg : public QDialog {
    Q_OBJECT

public:
    CScanSourceDlg(CScanSourceModel &model, QWidget *parent = nullptr);

    // The control of a setting (a combo box or a spin box), null when the
    // device does not offer it.
    QWidget *Control(const std::string &name) const;
    QPushButton *ScanButton() const { return m_scan; }
    QPushButton *CloseButton() const { return m_close; }

    // The model's values and ranges into the controls.
    void UpdateControls();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Changed(const std::string &name);

    CScanSourceModel &m_model;
    std::map<std::string, QWidget *> m_controls;
    std::map<std::string, QLabel *> m_labels;
    QPushButton *m_scan = nullptr;
    QPushButton *m_close = nullptr;
    bool m_updating = false;
};

// The list of scanners; the index chosen, -1 when cancelled.
int ChooseScanDevice(const std::vector<ScanDeviceInfo> &devices, int current, QWidget *parent);

// Installs the desktop's host for scanning sessions: these dialogs over the
// main window, Qt's event loop while the scanner's dialog is up, the
// scanner remembered in the application's settings ("Scanner/Device"),
// and a prompt for the credentials of network scanners.
void InstallScanHost();

#endif
