#pragma once
// A Win32 top-level window owning one child that fills its client area. The window's messages
// reach the object through HandleMessage; subclasses add their own handling in front of the
// base's.

#include <windows.h>

#include <string>

// The window's origin and size in pixels at 96 DPI, scaled to a monitor's DPI (each value
// truncated toward zero).
RECT ScaledWindowRect(POINT origin, SIZE size, unsigned int dpi);

class Win32Window {
  public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates and shows the window; origin and size in pixels at 96 DPI, scaled by the DPI of
    // the monitor at the origin. False when the window cannot be created or OnCreated fails.
    bool OpenWindow(const std::wstring& title, POINT origin, SIZE size);
    // Tears the window down; with no window object left, the window class goes too.
    void Destroy();
    RECT ClientArea() const;
    // Makes child the content that fills the client area and gives it the keyboard focus.
    void AttachContent(HWND child);
    // Post the quit message when the window is destroyed.
    void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
    HWND GetHandle() const { return windowHandle_; }

    static int activeWindowCount() { return activeWindowCount_; }
    static bool windowClassRegistered() { return windowClassRegistered_; }

  protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnCreated() { return true; }
    virtual void OnDestroyed() {}

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam);

    bool quitWhenClosed_ = false;
    HWND windowHandle_ = nullptr;
    HWND childContent_ = nullptr;

    // Touched only on the thread that runs the windows: no lock.
    static inline int activeWindowCount_ = 0;
    static inline bool windowClassRegistered_ = false;
};
