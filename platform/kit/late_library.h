#pragma once
// A system library loaded at its first use instead of with the program, so that a start that
// never needs it maps and relocates none of it. It stays loaded for the rest of the run: what was
// made with it may outlive any one user. Its functions are typed from the library's own header.

#include <QLibrary>
#include <QString>

namespace kit {

class LateLibrary {
  public:
    LateLibrary(const QString& name, int majorVersion) : library_(name, majorVersion) {
        library_.setLoadHints(QLibrary::PreventUnloadHint);
    }

    // Points fn at the library's `symbol` (loading the library the first time); false, with fn
    // null, when the library or the symbol is missing.
    template <class Fn>
    bool bind(Fn*& fn, const char* symbol) {
        fn = reinterpret_cast<Fn*>(library_.resolve(symbol));
        return fn != nullptr;
    }

    QString errorString() const { return library_.errorString(); }

  private:
    QLibrary library_;
};

}  // namespace kit
