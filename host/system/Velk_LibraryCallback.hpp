// Named interfaces that host libraries hand out to each other: a library registers an interface object
// under its library name and the interface's name when it is loaded, and other code asks for it by
// both names.
#pragma once

namespace Velk::System {

class LibraryCallbackRegistrant {
public:
    /// Registers face under (library, interfaceName) for as long as the registrant lives; a later
    /// registration of the same names takes over until it goes.
    LibraryCallbackRegistrant(const char* library, const char* interfaceName, void* face);
    ~LibraryCallbackRegistrant();
    LibraryCallbackRegistrant(LibraryCallbackRegistrant const&) = delete;
    LibraryCallbackRegistrant& operator=(LibraryCallbackRegistrant const&) = delete;

    /// The interface registered under the names, or null.
    static void* GetInterfaceInternal(const char* library, const char* interfaceName);

    /// The same, typed by the interface's InterfaceName.
    template <class I>
    static I* GetInterface(const char* library)
    {
        return static_cast<I*>(GetInterfaceInternal(library, I::InterfaceName));
    }

private:
    const char* m_library;
    const char* m_interfaceName;
    void* m_face;
};

}  // namespace Velk::System
