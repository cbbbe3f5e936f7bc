// The prompts (dialogs, questions) a piece of logic asks through an interface
// of its own: the desktop installs the windows that answer them at start,
// tests install scripted answers, and a batch run installs none.
#ifndef ZEL_PLATFORM_PROMPTS_H
#define ZEL_PLATFORM_PROMPTS_H

template <class Interface>
class Prompts {
public:
    // The installed prompts, or null: nobody can be asked.
    static Interface *Get() { return Slot(); }
    // Installs prompts (not owned; null removes them); returns the previous ones.
    static Interface *Set(Interface *prompts)
    {
        Interface *previous = Slot();
        Slot() = prompts;
        return previous;
    }

private:
    static Interface *&Slot()
    {
        static Interface *installed = nullptr;
        return installed;
    }
};

// Prompts installed for the length of a scope.
template <class Interface>
class ScopedPrompts {
public:
    explicit ScopedPrompts(Interface &prompts) : m_previous(Prompts<Interface>::Set(&prompts)) {}
    ~ScopedPrompts() { Prompts<Interface>::Set(m_previous); }
    ScopedPrompts(const ScopedPrompts &) = delete;
    ScopedPrompts &operator=(const ScopedPrompts &) = delete;

private:
    Interface *m_previous;
};

#endif
