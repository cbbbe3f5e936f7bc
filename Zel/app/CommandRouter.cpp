/*
 * Finds who runs a command, and who sets its item's state, by asking the targets of a route in
 * order until one returns true. A CCommandMap searches its entries in the order they were added,
 * while CDocumentCommands keeps one entry per id, read by targets that each pair the table with
 * one document. Running needs a handler and updating a rule, and the two may come from different
 * targets.
 */
#include "app/CommandRouter.h"

#include <new>

#include "platform/UiServices.h"

void CCommandMap::On(int id, std::function<void()> handler, UpdateRule update)
{
    Handler wrapped;
    // An empty handler stays empty so that Find skips it; wrapped in the lambda it would pass for
    // a handler and throw when called.
    if (handler)
        wrapped = [handler](int) { handler(); };
    m_ranges.push_back({id, id, std::move(wrapped), std::move(update)});
}

void CCommandMap::OnRange(int first, int last, Handler handler, UpdateRule update)
{
    m_ranges.push_back({first, last, std::move(handler), std::move(update)});
}

void CCommandMap::OnUpdate(int id, UpdateRule update)
{
    m_ranges.push_back({id, id, nullptr, std::move(update)});
}

const CCommandMap::Range *CCommandMap::Find(int id, bool wantHandler) const
{
    // The earliest fitting entry wins: after OnRange(10, 20) with a handler, a later On(15) is
    // never run.
    for (const Range &r : m_ranges)
        if (id >= r.first && id <= r.last && (wantHandler ? bool(r.handler) : bool(r.update)))
            return &r;
    return nullptr;
}

bool CCommandMap::HasHandler(int id) const
{
    return Find(id, true) != nullptr;
}

bool CCommandMap::HasUpdateRule(int id) const
{
    return Find(id, false) != nullptr;
}

bool CCommandMap::Execute(int id) const
{
    const Range *r = Find(id, true);
    if (!r)
        return false;
    // A command the memory gave out under is reported and ends there: the
    // program and the work in it go on.
    try {
        r->handler(id);
    } catch (const std::bad_alloc &) {
        Ui().Message("Out of memory: the machine could not give the memory the command asked for.", MsgIcon::Error);
    }
    // True even after the memory error, so RouteCommand does not offer the command to a later
    // target.
    return true;
}

bool CCommandMap::Update(CCmdUI &ui) const
{
    const Range *r = Find(ui.GetId(), false);
    if (!r)
        return false;
    r->update(ui);
    return true;
}

bool RouteCommand(const std::vector<CCmdTarget *> &route, int id)
{
    for (CCmdTarget *t : route)
        if (t && t->OnCommand(id))
            return true;
    return false;
}

bool RouteUpdate(const std::vector<CCmdTarget *> &route, CCmdUI &ui)
{
    for (CCmdTarget *t : route)
        if (t && t->OnUpdateCommand(ui))
            return true;
    // Reached only when no target had a rule, so a rule late in the route outranks an earlier
    // target's bare handler.
    for (CCmdTarget *t : route)
        if (t && t->HasCommandHandler(ui.GetId())) {
            ui.Enable(true);
            return true;
        }
    ui.Enable(false);
    return false;
}

void CDocumentCommands::On(int id, Handler handler, UpdateRule update)
{
    // Replaces the id's whole entry: an earlier update rule goes too when none is given.
    m_entries[id] = Entry{std::move(handler), std::move(update)};
}

void CDocumentCommands::Remove(int id)
{
    m_entries.erase(id);
}

CDocumentCommands::Target::Target(const CDocumentCommands &table, CZelDoc &doc) : m_table(table), m_doc(doc)
{
}

bool CDocumentCommands::Target::OnCommand(int id)
{
    auto it = m_table.m_entries.find(id);
    if (it == m_table.m_entries.end() || !it->second.handler)
        return false;
    it->second.handler(m_doc, id);
    return true;
}

bool CDocumentCommands::Target::HasCommandHandler(int id) const
{
    auto it = m_table.m_entries.find(id);
    return it != m_table.m_entries.end() && it->second.handler;
}

bool CDocumentCommands::Target::OnUpdateCommand(CCmdUI &ui)
{
    auto it = m_table.m_entries.find(ui.GetId());
    if (it == m_table.m_entries.end() || !it->second.update)
        return false;
    it->second.update(m_doc, ui);
    return true;
}

CDocumentCommands &DocumentCommands()
{
    static CDocumentCommands table;
    return table;
}
