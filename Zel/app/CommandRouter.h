// Commands travel along a route of targets: the active view, its document,
// the main frame, then the application. The first target that handles a
// command runs it. Menu items and tool bar buttons ask the same route for
// their state: the first target with an update rule sets it; without a rule
// an item is enabled when some target handles it and disabled otherwise, so
// a command nobody implements yet shows greyed.
#ifndef ZEL_APP_COMMANDROUTER_H
#define ZEL_APP_COMMANDROUTER_H

#include <functional>
#include <map>
#include <string>
#include <vector>

class CZelDoc;

// The state an update rule gives a menu item, button or status pane.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_id(id) {}

    int GetId() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; }
    // 0 clear, 1 ticked.
    void SetCheck(int check = 1)
    {
        m_check = check;
        m_checkSet = true;
    }
    void SetText(const std::string &text)
    {
        m_text = text;
        m_textSet = true;
    }
    // Whether the item is shown at all (lists of recent files and windows).
    void Show(bool shown) { m_shown = shown; }

    bool IsEnabled() const { return m_enabled; }
    bool CheckSet() const { return m_checkSet; }
    int GetCheck() const { return m_check; }
    bool TextSet() const { return m_textSet; }
    const std::string &GetText() const { return m_text; }
    bool IsShown() const { return m_shown; }

private:
    int m_id;
    bool m_enabled = true;
    bool m_checkSet = false;
    int m_check = 0;
    bool m_textSet = false;
    std::string m_text;
    bool m_shown = true;
};

// A table of command handlers and update rules, kept by each target.
class CCommandMap {
public:
    using Handler = std::function<void(int id)>;
    using UpdateRule = std::function<void(CCmdUI &ui)>;

    // A handler, optionally with its update rule.
    void On(int id, std::function<void()> handler, UpdateRule update = nullptr);
    // One handler for a range of ids (first and last included).
    void OnRange(int first, int last, Handler handler, UpdateRule update = nullptr);
    // An update rule without a handler (status panes).
    void OnUpdate(int id, UpdateRule update);

    bool HasHandler(int id) const;
    bool HasUpdateRule(int id) const;
    bool Execute(int id) const;
    bool Update(CCmdUI &ui) const;

private:
    struct Range {
        int first;
        int last;
        Handler handler;
        UpdateRule update;
    };
    const Range *Find(int id, bool wantHandler) const;

    std::vector<Range> m_ranges;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Runs the command when this target handles it.
    virtual bool OnCommand(int id) { return m_commands.Execute(id); }
    virtual bool HasCommandHandler(int id) const { return m_commands.HasHandler(id); }
    // Runs the update rule when this target has one for the command.
    virtual bool OnUpdateCommand(CCmdUI &ui) { return m_commands.Update(ui); }

    CCommandMap &Commands() { return m_commands; }

protected:
    CCommandMap m_commands;
};

// Runs the command at the first target of the route that handles it; false
// when none does.
bool RouteCommand(const std::vector<CCmdTarget *> &route, int id);
// Sets the state of a command's items: the first update rule on the route,
// else enabled when any target handles the command. False when nothing on
// the route knows the command (the item is then disabled).
bool RouteUpdate(const std::vector<CCmdTarget *> &route, CCmdUI &ui);

// Commands that act on the active image document. Their handlers receive
// the document; the router offers them between the view and the frame.
class CDocumentCommands {
public:
    using Handler = std::function<void(CZelDoc &doc, int id)>;
    using UpdateRule = std::function<void(CZelDoc &doc, CCmdUI &ui)>;

    void On(int id, Handler handler, UpdateRule update = nullptr);
    void Remove(int id);

    // The route's target for one document.
    class Target : public CCmdTarget {
    public:
        Target(const CDocumentCommands &table, CZelDoc &doc);
        bool OnCommand(int id) override;
        bool HasCommandHandler(int id) const override;
        bool OnUpdateCommand(CCmdUI &ui) override;

    private:
        const CDocumentCommands &m_table;
        CZelDoc &m_doc;
    };

private:
    struct Entry {
        Handler handler;
        UpdateRule update;
    };
    std::map<int, Entry> m_entries;
};

CDocumentCommands &DocumentCommands();

#endif
