#pragma once

#include <dlfcn.h>

namespace test
{
    // JUCE 7 sets WM_PROTOCOLS on every window it opens but only looks that atom up, never creates
    // it: on a bare virtual display with no window manager it is missing and the X server rejects
    // the window. This connection creates the atoms a window manager would have, and stays open,
    // since a bare X server forgets its atoms when its last client leaves.
    class WindowManagerAtoms
    {
    public:
        WindowManagerAtoms()
        {
            library = dlopen ("libX11.so.6", RTLD_NOW);
            if (library == nullptr)
                return;

            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

            if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay (nullptr)) == nullptr)
                return;

            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                      "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                internAtom (display, name, 0);
        }

        ~WindowManagerAtoms()
        {
            using CloseDisplay = int (*) (void*);
            if (display != nullptr)
                if (auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay")))
                    closeDisplay (display);
        }

        bool ready() const noexcept { return display != nullptr; }

    private:
        void* library = nullptr;
        void* display = nullptr;
    };
}
