/*
 * Keeps the table of shortcut keys by command, stores it in the settings and lets the person edit
 * it. LearnDefaults fills the default and the current table, and Load may then replace the current
 * one, so it has to come second. SetKeys keeps a key from belonging to two commands, and Save
 * writes the current table through CRegistry, which calls Serialize. The dialog edits a manager of
 * its own and redraws its list from it after each change.
 */
#include "app/ui/ShortcutKeys.h"

#include <algorithm>
#include <set>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ui/Registry.h"
#include "app/ui/Resources.h"
#include "res/Resource.h"

IMPLEMENT_SERIAL(CAcceleratorTable, nullptr, 1)

namespace {

// Leads the stored bytes and is checked on reading, so changing it makes tables already stored
// unreadable.
constexpr uint16_t kTableMark = 0x4B5A;

// Command names with their menu paths, from the menus of an image window
// and of the frame without one.
std::vector<std::pair<int, std::string>> CommandNames()
{
    std::vector<std::pair<int, std::string>> names;
    // A command found in several menus is listed once, under the first place it appears; the image
    // window's menu is searched first and so decides.
    std::set<int> seen;
    for (int menuId : {IDR_ZELTYPE, IDR_MAINFRAME, IDR_OPENGLTYPE}) {
        const MenuResource res = FindMenuResource(menuId);
        // Works as a stack: a popup pushes its name and its End pops it. Item "&Open...\tCtrl+O"
        // inside popup "&File" is listed as "File > Open".
        std::vector<std::string> path;
        for (size_t i = 0; i < res.count; i++) {
            const MenuEntry &e = res.entries[i];
            if (e.kind == MenuKind::Popup) {
                path.push_back(PlainCommandName(Tr(e.text)));
            } else if (e.kind == MenuKind::End) {
                // An End with no popup open is ignored, since pop_back on an empty vector is
                // undefined.
                if (!path.empty())
                    path.pop_back();
            } else if (e.kind == MenuKind::Item && seen.insert(e.id).second) {
                std::string name;
                for (const std::string &p : path)
                    name += p + " > ";
                names.emplace_back(e.id, name + PlainCommandName(Tr(e.text)));
            }
        }
    }
    return names;
}

} // namespace

// One function for both directions: mark, number of commands, then for each its id, number of keys
// and the keys. Reading has to follow the same order as writing.
void CAcceleratorTable::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << kTableMark;
        ar.WriteCount(static_cast<uint32_t>(m_keys.size()));
        for (const auto &entry : m_keys) {
            // Ids are stored in 16 bits, so only 0 to 65535 come back unchanged.
            ar << static_cast<uint16_t>(entry.first);
            ar.WriteCount(static_cast<uint32_t>(entry.second.size()));
            for (const std::string &k : entry.second)
                ar << k;
        }
        return;
    }
    uint16_t mark = 0;
    ar >> mark;
    if (mark != kTableMark)
        CArchive::Throw(CArchiveException::badSchema, "not a shortcut table");
    // Read into a local map and moved over at the end, so a table that breaks off with an
    // exception leaves m_keys as it was.
    std::map<int, std::vector<std::string>> keys;
    const uint32_t n = ar.ReadCount(3);
    for (uint32_t i = 0; i < n; i++) {
        uint16_t id = 0;
        ar >> id;
        const uint32_t k = ar.ReadCount(1);
        std::vector<std::string> list;
        for (uint32_t j = 0; j < k; j++)
            list.push_back(ar.ReadString());
        // If an id occurs twice in the data, the later list wins.
        keys[id] = std::move(list);
    }
    m_keys = std::move(keys);
}

void CAcceleratorManager::LearnDefaults()
{
    // Commands without default keys get no entry at all. The current table is overwritten as well,
    // so calling this after Load would discard the person's keys.
    m_defaults.m_keys.clear();
    for (int id : AllCommandIds()) {
        const std::vector<std::string> keys = CommandDefaultKeys(id);
        if (!keys.empty())
            m_defaults.m_keys[id] = keys;
    }
    m_current.m_keys = m_defaults.m_keys;
}

const std::vector<std::string> &CAcceleratorManager::Keys(int id) const
{
    // Static, so that a reference can be returned for a command without keys. A reference to a
    // real list holds only until the table next changes.
    static const std::vector<std::string> none;
    auto it = m_current.m_keys.find(id);
    return it == m_current.m_keys.end() ? none : it->second;
}

void CAcceleratorManager::SetKeys(int id, const std::vector<std::string> &keys)
{
    // Takes the new keys away from every other command first. If command 10 has only Ctrl+K and 20
    // is given Ctrl+K, the list of 10 becomes empty and its entry is dropped below. Keys are
    // compared as text, so they must be in the same notation.
    for (auto &entry : m_current.m_keys) {
        if (entry.first == id)
            continue;
        auto &list = entry.second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&keys](const std::string &k) {
                                      return std::find(keys.begin(), keys.end(), k) != keys.end();
                                  }),
                   list.end());
    }
    if (keys.empty())
        m_current.m_keys.erase(id);
    else
        m_current.m_keys[id] = keys;
    // Empty lists are removed because IsDefault compares whole maps, and the defaults hold no
    // empty entries. erase returns the next iterator, so the loop does not step from an erased
    // one.
    for (auto it = m_current.m_keys.begin(); it != m_current.m_keys.end();)
        it = it->second.empty() ? m_current.m_keys.erase(it) : std::next(it);
}

void CAcceleratorManager::ResetToDefaults()
{
    m_current.m_keys = m_defaults.m_keys;
}

bool CAcceleratorManager::IsDefault() const
{
    // The order of a command's keys counts too: the same two keys the other way round are not the
    // default.
    return m_current.m_keys == m_defaults.m_keys;
}

BOOL CAcceleratorManager::Load(QSettings &store)
{
    CRegistry reg;
    reg.Open(&store, "Settings");
    // Nothing stored is no failure: the current table, normally the defaults, stays in force.
    if (!reg.ValueExists("Keyboard"))
        return TRUE;
    CAcceleratorTable table;
    // ReadObject also returns TRUE for a value that is not binary, without filling the table,
    // hence the type check. On FALSE the current keys are unchanged.
    if (!reg.ReadObject("Keyboard", table) || reg.GetDataType() != CRegistry::kTypeBinary)
        return FALSE;
    // Commands the program no longer has are left out.
    CAcceleratorTable known;
    for (const auto &entry : table.m_keys)
        if (IsKnownCommand(entry.first))
            known.m_keys[entry.first] = entry.second;
    // Replaces the table whole, with no merging of defaults, so a shortcut the person removed
    // stays removed.
    m_current = known;
    return TRUE;
}

BOOL CAcceleratorManager::Save(QSettings &store) const
{
    CRegistry reg;
    reg.Open(&store, "Settings");
    // WriteObject takes a non-const object, as Serialize can also read, so this const method
    // passes a copy. A table without keys is stored too, which keeps it distinct from nothing
    // stored.
    CAcceleratorTable table = m_current;
    return reg.WriteObject("Keyboard", table);
}

std::vector<int> CAcceleratorManager::CommandIds() const
{
    // Commands without an entry are absent; the map yields the rest in ascending id order.
    std::vector<int> ids;
    for (const auto &entry : m_current.m_keys)
        ids.push_back(entry.first);
    return ids;
}

// m_manager is a copy of the manager passed in, so edits, Reset All included, do not touch the
// caller's until it takes them over; Cancel needs no undo.
CShortcutKeysDlg::CShortcutKeysDlg(const CAcceleratorManager &manager, QWidget *parent)
    : QDialog(parent), m_manager(manager), m_list(new QTreeWidget(this)), m_keyEdit(new QKeySequenceEdit(this))
{
    setWindowTitle(QStringLiteral("Customize Shortcut Keys"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD_SHORTCUT_KEYS));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *assign = new QPushButton(QStringLiteral("&Assign"), this);
    auto *remove = new QPushButton(QStringLiteral("&Remove"), this);
    auto *reset = new QPushButton(QStringLiteral("Reset &All"), this);
    connect(assign, &QPushButton::clicked, this, [this] {
        const int id = SelectedCommand();
        const QKeySequence key = m_keyEdit->keySequence();
        if (!id || key.isEmpty())
            return;
        // A copy, because Keys returns a reference into the very table that SetKeys is about to
        // change. The new key joins the existing ones, and one already there is not added twice.
        std::vector<std::string> keys = m_manager.Keys(id);
        const std::string text = key.toString(QKeySequence::PortableText).toStdString();
        if (std::find(keys.begin(), keys.end(), text) == keys.end())
            keys.push_back(text);
        m_manager.SetKeys(id, keys);
        m_keyEdit->clear();
        Refill();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (const int id = SelectedCommand()) {
            // Removes all keys of the command, not a single one.
            m_manager.SetKeys(id, {});
            Refill();
        }
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_manager.ResetToDefaults();
        Refill();
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("New key:"), this));
    keyRow->addWidget(m_keyEdit, 1);
    keyRow->addWidget(assign);
    keyRow->addWidget(remove);
    keyRow->addWidget(reset);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(keyRow);
    layout->addWidget(buttons);
    resize(560, 480);
    Refill();
}

int CShortcutKeysDlg::SelectedCommand() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    // 0 stands for no selection, and the button handlers do nothing then.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void CShortcutKeysDlg::Refill()
{
    // Taken before clear deletes the items, so the same command can be selected again after the
    // rebuild.
    const int selected = SelectedCommand();
    m_list->clear();
    for (const auto &entry : CommandNames()) {
        QStringList keys;
        // Keys are kept in portable text and shown in the platform's own notation; only the
        // display is converted.
        for (const std::string &k : m_manager.Keys(entry.first))
            keys << QKeySequence(QString::fromStdString(k), QKeySequence::PortableText)
                        .toString(QKeySequence::NativeText);
        auto *item = new QTreeWidgetItem(m_list, {QString::fromStdString(entry.second), keys.join(QStringLiteral(", "))});
        // The id travels with the item, which is how SelectedCommand gets from a row back to its
        // command.
        item->setData(0, Qt::UserRole, entry.first);
        if (entry.first == selected)
            m_list->setCurrentItem(item);
    }
}
