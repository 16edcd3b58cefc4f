// The host as a process, started from this Windows driver with CreateProcessW: a Windows command
// line carries what a Unix argv cannot (an unpaired surrogate). The stand-ins log what the host
// did on its standard output, which the driver reads back from a file.

#include "check.h"
#include "plugins/window_frame/window_frame_api.h"

#include <windows.h>
// After windows.h, whose types it needs.
#include <winver.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The host cases start video.exe with its output and error streams sent to files, wait for it to
// end, and compare the lines it left; the order of events in the host is tested through the
// positions of those lines. Cases that need an incomplete or moved host make a copy in the
// temporary folder and remove it afterwards. The resource case starts nothing and reads the
// version block, icon and manifest out of the executable. All runs write to the same two files, so
// they must follow one another and never overlap.
struct Run {
    bool finished = false;
    DWORD exitCode = 0;
    std::vector<std::string> out;
    std::string err;

    // Matches whole lines and gives the first position, or -1. An absent line therefore fails a
    // test of the form "later > entry", but would pass "earlier < entry", so there its presence
    // must be established separately.
    int indexOf(const std::string& line) const {
        const auto at = std::find(out.begin(), out.end(), line);
        return at == out.end() ? -1 : static_cast<int>(at - out.begin());
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(out.begin(), out.end(), line));
    }
    // Returns the rest of each matching line in its original order, so one comparison with a list
    // checks content, number and order together.
    std::vector<std::string> startingWith(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& l : out) {
            if (l.rfind(prefix, 0) == 0) lines.push_back(l.substr(prefix.size()));
        }
        return lines;
    }
};

std::wstring ExecutableFolder() {
    // 32768 characters cover the longest path Windows allows, so no retry is needed.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring TempFolder() {
    wchar_t path[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, path);
    return std::wstring(path, n ? n - 1 : 0);  // without the trailing backslash
}

std::string ReadFile(const std::wstring& path) {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The file is read in binary mode, so a line written with a Windows ending still carries
        // its carriage return; without this no whole-line comparison would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

HANDLE InheritableFile(const std::wstring& path) {
    // The child can use the handle only if it is marked inheritable. CREATE_ALWAYS empties the
    // file, so lines of an earlier run cannot satisfy a later check.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs video.exe from folder with the given argument text, in the working directory workDir.
Run RunHost(const std::wstring& folder, const std::wstring& arguments,
            const std::wstring& workDir) {
    const std::wstring exe = folder + L"\\video.exe";
    const std::wstring outPath = TempFolder() + L"\\velmor-host-out.txt";
    const std::wstring errPath = TempFolder() + L"\\velmor-host-err.txt";
    const HANDLE out = InheritableFile(outPath);
    const HANDLE err = InheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // With this flag all three streams come from the structure, so standard input has to be passed
    // on too.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    // The program's own path comes first and is quoted, so that a folder name with a space does
    // not split into two arguments.
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    PROCESS_INFORMATION process{};
    Run run;
    // The command line has to be a writable buffer, since CreateProcessW may modify it. If the
    // start fails, finished stays false and the caller's first check reports it.
    if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       workDir.c_str(), &startup, &process)) {
        // A hung host is a failure, not a wait: a minute is far beyond a normal run.
        run.finished = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
        if (!run.finished) TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    // Read after the wait, so the whole log is there; after a hang it holds the lines flushed
    // until then, which show how far the host came.
    run.out = Lines(ReadFile(outPath));
    run.err = ReadFile(errPath);
    return run;
}

// A copy of the installed host (the executable and its DLLs), with data\ or without it.
void CopyHost(const std::wstring& to, bool withData) {
    // The source is the driver's own folder, so the driver has to be run from beside the installed
    // host.
    const std::wstring from = ExecutableFolder();
    CreateDirectoryW(to.c_str(), nullptr);
    CopyFileW((from + L"\\video.exe").c_str(), (to + L"\\video.exe").c_str(), FALSE);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((from + L"\\*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CopyFileW((from + L"\\" + found.cFileName).c_str(),
                      (to + L"\\" + found.cFileName).c_str(), FALSE);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (withData) {
        CreateDirectoryW((to + L"\\data").c_str(), nullptr);
        CopyFileW((from + L"\\data\\app.so").c_str(), (to + L"\\data\\app.so").c_str(), FALSE);
    }
}

void RemoveHost(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    // The inner folder comes first, because RemoveDirectoryW removes only an empty one. The search
    // also yields "." and "..", on which DeleteFileW merely fails. A folder that does not exist is
    // passed over, so this can also be called before a copy is made.
    for (const std::wstring& sub : {folder + L"\\data", folder}) {
        const HANDLE search = FindFirstFileW((sub + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((sub + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(sub.c_str());
    }
}

void StartsUpInOrderAndRunsTheApplication() {
    // a, b, U+1D11E (a surrogate pair), an unpaired high surrogate, and "x y" quoted.
    std::wstring arguments = L"a b ";
    // The two halves combine as 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, which is f0 9d 84 9e in
    // UTF-8.
    arguments += wchar_t(0xD834);
    arguments += wchar_t(0xDD1E);
    arguments += L' ';
    arguments += wchar_t(0xD800);
    arguments += L" \"x y\"";
    const Run run = RunHost(ExecutableFolder(), arguments, TempFolder());
    CHECK(run.finished);
    CHECK_EQ(run.exitCode, 0u);  // the application closed the window
    // The browser's process start-up comes first of all, before COM is initialised; the
    // application runs on the thread the host initialised COM for, as a single-threaded apartment.
    CHECK(!run.out.empty() &&
          run.out.front() == "plugin: initBrowserProcesses, COM not initialised");
    CHECK(run.indexOf("app: COM single-threaded") >= 0);

    CHECK(run.indexOf("app: started with 5 arguments") >= 0);
    const std::vector<std::string> arguments8 = run.startingWith("app: argument ");
    // Each entry is the index and the argument's bytes in hexadecimal: "x y" arrives without its
    // quotes as 78 20 79. The unpaired surrogate has no UTF-8 form and is expected as an empty
    // argument in its place, so the one after it keeps index 4.
    const std::vector<std::string> expected{"0 utf-8: 61", "1 utf-8: 62", "2 utf-8: f09d849e",
                                            "3 utf-8: ", "4 utf-8: 782079"};
    CHECK(arguments8 == expected);

    // Each plugin once, in the table's order, with the registrar asked for under its own name,
    // after the view exists and before it is attached.
    const std::vector<std::string> plugins{"WindowFramePlugin", "MediaPlayerPlugin",
                                           "FullScreenPlugin",  "SqliteLibrariesPlugin",
                                           "BrowserViewPlugin", "WindowTitlePlugin"};
    CHECK(run.startingWith("engine: registrar for plugin ") == plugins);
    // Index 0, WindowFramePlugin, is not held to this line; its work shows in the table, placement
    // and hit tests below. A count of exactly 1 catches a second registration and also proves the
    // line present, which the comparison with entry below relies on.
    for (size_t i = 1; i < plugins.size(); ++i) {
        CHECK_EQ(run.count("plugin: " + plugins[i] + " registered under " + plugins[i] +
                           ", view detached"),
                 1);
    }
    const int created = run.indexOf("engine: view created 1280 x 720");
    const int first = run.indexOf("engine: registrar for plugin WindowFramePlugin");
    const int entry = run.indexOf("engine: entry point called");
    CHECK(created >= 0 && created < first);
    // This also proves that the entry point was reached: the plugin's line is known to exist, so
    // its position cannot be below an entry of -1.
    CHECK(run.indexOf("plugin: WindowTitlePlugin registered under WindowTitlePlugin, view "
                      "detached") < entry);

    // The application finds its view attached and the window as the host made it.
    CHECK(run.indexOf("app: view 1280 x 720") > entry);
    CHECK(run.indexOf("app: window title video") > entry);
    char table[80];
    std::snprintf(table, sizeof table, "app: window frame table of %u bytes, title bar 32",
                  static_cast<unsigned>(sizeof(VelmorWindowFrameApi)));
    CHECK(run.indexOf(table) > entry);
    // The frame kit centred the window in the work area, and keeps its resize edges 6 pixels
    // wide (HTLEFT 10, HTTOPLEFT 13, HTBOTTOMRIGHT 17, HTCLIENT 1, HTTRANSPARENT -1).
    RECT work{};
    // The work area leaves out the taskbar. For one from 0, 0 to 1920, 1040 the window is expected
    // at 320, 160.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    char placed[80];
    std::snprintf(placed, sizeof placed, "app: window at %ld, %ld",
                  work.left + (work.right - work.left - 1280) / 2,
                  work.top + (work.bottom - work.top - 720) / 2);
    CHECK(run.indexOf(placed) > entry);
    // Offset 5 from the left is the last pixel of the edge and offset 6 the first inside. At the
    // bottom the edge begins at bottom - 6, since bottom itself is already outside. The view
    // answers HTTRANSPARENT there, which passes the mouse on to the window beneath it.
    CHECK(run.indexOf("app: hit test left 10 top-left 13 bottom-right 17 inside 1 view edge -1 "
                      "view inside 1") > entry);
    CHECK(run.indexOf("app: maximized 1, then 0") > entry);
    // Hidden until the application allows it.
    CHECK(run.indexOf("app: window visible at start 0") > entry);
    // The application has already called ShowWindow before it logs this, so 0 means that the
    // request was held back and not that none was made.
    CHECK(run.indexOf("app: window visible before allowed 0") > entry);
    CHECK(run.indexOf("app: window visible when allowed 1") > entry);
    CHECK(run.indexOf("engine: shut down") > entry);
    if (check::caseFailures()) {
        for (const std::string& l : run.out) std::printf("  | %s\n", l.c_str());
    }
}

void WithoutTheApplicationProgramExitsWithOne() {
    // No data\app.so at all, and one that is a library without the entry point.
    for (const bool withLibrary : {false, true}) {
        const std::wstring folder = TempFolder() + L"\\velmor-no-app";
        // Clears what an interrupted earlier run may have left, since a leftover data\app.so would
        // spoil the first round.
        RemoveHost(folder);
        CopyHost(folder, false);
        if (withLibrary) {
            CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
            // A real library loads, so this round gets past LoadLibraryW and fails at the lookup
            // of the entry point; the first round fails at loading.
            CopyFileW((folder + L"\\libvelmor_full_screen.dll").c_str(),
                      (folder + L"\\data\\app.so").c_str(), FALSE);
        }
        const Run run = RunHost(folder, L"", folder);
        CHECK(run.finished);
        CHECK_EQ(run.exitCode, 1u);
        const std::vector<std::string> errors = Lines(run.err);
        CHECK(std::find(errors.begin(), errors.end(), "Failed to create view controller.") !=
              errors.end());
        CHECK(run.startingWith("app: ").empty());
        RemoveHost(folder);
    }
}

void StartsFromAFolderWithANonAsciiName() {
    // Started from elsewhere: data\ is found beside the executable, not in the working directory.
    const std::wstring folder = TempFolder() + L"\\\u06CB\u0649\u062F\u06D0\u0626\u0648 \u2713";
    RemoveHost(folder);
    CopyHost(folder, true);
    const Run run = RunHost(folder, L"", TempFolder());
    CHECK(run.finished);
    CHECK_EQ(run.exitCode, 0u);
    // The program's own path is not passed on as an argument, so an empty command line counts 0.
    CHECK(run.indexOf("app: started with 0 arguments") >= 0);
    RemoveHost(folder);
}

std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // 0409 is the language and 04e4 is code page 1252 in hexadecimal, the same pair that
    // ResourcesReadBack checks in the Translation entry. A missing string gives "?", which equals
    // none of the expected values.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value) return L"?";
    return static_cast<const wchar_t*>(value);
}

void ResourcesReadBack() {
    const std::wstring exe = ExecutableFolder() + L"\\video.exe";
    DWORD unused = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(exe.c_str(), &unused));
    CHECK(!block.empty());
    if (block.empty()) return;
    CHECK(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    void* value = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // One language and code page pair, two WORDs; a second translation would make it 8.
    CHECK_EQ(length, 4u);
    if (length == 4) {
        const auto* translation = static_cast<const WORD*>(value);
        CHECK_EQ(translation[0], 0x0409);
        CHECK_EQ(translation[1], 1252);
    }
    CHECK(VerQueryValueW(block.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // The high word is the major and the low word the minor version, so this is 1.0.
    CHECK_EQ(fixed->dwFileVersionMS, 0x00010000u);
    CHECK_EQ(fixed->dwProductVersionMS, 0x00010000u);
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"FileVersion", L"1.0.0"},         {L"ProductVersion", L"1.0.0"},
        {L"FileDescription", L"video"},     {L"InternalName", L"video"},
        {L"ProductName", L"video"},         {L"OriginalFilename", L"video.exe"},
        {L"CompanyName", L"com.velmor.tv"},
    };
    for (const auto& s : strings) {
        if (VersionString(block, s.name) != s.value) {
            check::fail(__FILE__, __LINE__, "version string differs");
        }
    }

    // Mapped as data: no code of the host runs and its imports are not resolved, yet its resources
    // can be found.
    const HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    CHECK(image != nullptr);
    if (!image) return;
    // Icon group 101: one image, stored as PNG.
    const HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    CHECK(group != nullptr);
    if (group) {
        const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(image, group)));
        // The group header is three WORDs, with the count in the third, at byte 4. The first entry
        // begins at byte 6 and ends with the id under which the image itself is stored.
        const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
        CHECK_EQ(count, 1);
        const WORD id = *reinterpret_cast<const WORD*>(dir + 6 + 12);  // GRPICONDIRENTRY.nID
        const HRSRC icon = FindResourceW(image, MAKEINTRESOURCEW(id), RT_ICON);
        CHECK(icon != nullptr);
        if (icon) {
            const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, icon)));
            // The first four bytes of the PNG signature; the P ends the hexadecimal escape because
            // it is not a hex digit.
            CHECK(std::string(bytes, 4) == "\x89PNG");
        }
    }
    // Id 1 is where Windows looks for the manifest of an executable.
    const HRSRC manifestResource = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
    CHECK(manifestResource != nullptr);
    if (manifestResource) {
        // The length comes from the resource, because its text need not end with a null.
        const std::string manifest(
            static_cast<const char*>(LockResource(LoadResource(image, manifestResource))),
            SizeofResource(image, manifestResource));
        // Plain substring searches: order and layout of the manifest are free, and a failure names
        // the part that was not found.
        for (const char* part :
             {"level=\"asInvoker\" uiAccess=\"false\"", ">PerMonitorV2<",
              "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
              "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}) {
            if (manifest.find(part) == std::string::npos) check::fail(__FILE__, __LINE__, part);
        }
    }
    // Comes last, because every resource pointer above points into the mapped image.
    FreeLibrary(image);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    return check::run(
        {
            {"StartsUpInOrderAndRunsTheApplication", StartsUpInOrderAndRunsTheApplication},
            {"WithoutTheApplicationProgramExitsWithOne", WithoutTheApplicationProgramExitsWithOne},
            {"StartsFromAFolderWithANonAsciiName", StartsFromAFolderWithANonAsciiName},
            {"ResourcesReadBack", ResourcesReadBack},
        },
        argc, argv);
}
