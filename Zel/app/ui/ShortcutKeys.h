// The user's shortcut keys: the default table comes from the command
// table; the user changes it in the "Customize Shortcut Keys" dialog and
// the changed table is kept in the settings ("Settings", value "Keyboard").
#ifndef ZEL_APP_UI_SHORTCUTKEYS_H
#define ZEL_APP_UI_SHORTCUTKEYS_H

#include <map>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/Archive.h"
#include "platform/WinTypes.h"

class QKeySequenceEdit;
class QSettings;
class QTreeWidget;

// Keys of each command in the portable key notation.
class CAcceleratorTable : public CObject {
    DECLARE_SERIAL(CAcceleratorTable)

public:
    std::map<int, std::vector<std::string>> m_keys;

    // A mark, the number of commands, then per command its id and keys.
    // Loading replaces the table only when the whole record was read.
    void Serialize(CArchive &ar) override;
};

class CAcceleratorManager {
public:
    // Takes the default keys from the command table.
    void LearnDefaults();
    const std::vector<std::string> &Keys(int id) const;
    // Gives a command its keys; a key another command had moves here.
    void SetKeys(int id, const std::vector<std::string> &keys);
    void ResetToDefaults();
    const CAcceleratorTable &Table() const { return m_current; }
    bool IsDefault() const;

    // FALSE when a stored table exists but cannot be read; the defaults
    // then stay. No stored table is not a failure.
    BOOL Load(QSettings &store);
    BOOL Save(QSettings &store) const;

    // Every command whose keys are set, with its keys.
    std::vector<int> CommandIds() const;

private:
    CAcceleratorTable m_defaults;
    CAcceleratorTable m_current;
};

// Dialog 222 "Customize Shortcut Keys" on a copy of the manager.
class CShortcutKeysDlg : public QDialog {
    Q_OBJECT

public:
    CShortcutKeysDlg(const CAcceleratorManager &manager, QWidget *parent = nullptr);
    const CAcceleratorManager &Manager() const { return m_manager; }

private:
    void Refill();
    int SelectedCommand() const;

    CAcceleratorManager m_manager;
    QTreeWidget *m_list;
    QKeySequenceEdit *m_keyEdit;
};

#endif
