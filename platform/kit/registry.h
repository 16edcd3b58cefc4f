#pragma once
// The dependency registry: objects registered by type and tag, looked up the same way.
//
// The first registration of a (type, tag) wins and keeps its owner, the route that was being
// built when it was made (start-up objects have none and live for the run), unless the existing
// instance is already marked for release because its route is closing: then the new one takes its
// place. A plain registration counts as a lookup (onInit at once, onReady after the next frame); a
// lazy one runs at its first real lookup. The registry holds a shared_ptr: a page that still holds
// an object keeps it alive after the registry lets it go.

#include "kit/lifecycle.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>

namespace kit {

class NotRegistered : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Registry {
  public:
    using Owner = const void*;

    static Registry& instance();

    template <class T>
    std::shared_ptr<T> put(std::shared_ptr<T> object, const QString& tag = {}) {
        Entry e;
        e.instance = object;
        e.life = lifecycleOf(object.get());
        e.typeName = typeName<T>();
        return std::static_pointer_cast<T>(putEntry(key<T>(tag), std::move(e), true));
    }
    // Constructs the object only when (T, tag) has no live registration.
    template <class T>
    std::shared_ptr<T> putNew(const QString& tag = {}) {
        if (auto existing = peek<T>(tag)) return existing;
        return put<T>(std::make_shared<T>(), tag);
    }

    template <class T>
    void lazyPut(std::function<std::shared_ptr<T>()> factory, const QString& tag = {}) {
        Entry e;
        e.typeName = typeName<T>();
        e.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); };
        e.lifeOf = [](const std::shared_ptr<void>& p) {
            return lifecycleOf(static_cast<T*>(p.get()));
        };
        putEntry(key<T>(tag), std::move(e), false);
    }

    // Throws NotRegistered with the type name when (T, tag) is not registered.
    template <class T>
    std::shared_ptr<T> find(const QString& tag = {}) {
        return std::static_pointer_cast<T>(findEntry(key<T>(tag), typeName<T>(), tag));
    }
    template <class T>
    bool isRegistered(const QString& tag = {}) const {
        return entries_.count(key<T>(tag)) > 0;
    }
    template <class T>
    void remove(const QString& tag = {}) {
        removeKey(key<T>(tag));
    }

    // The owner given to registrations made while it is set (the navigator sets the route it
    // builds). Restored by the guard's destructor.
    class OwnerScope {
      public:
        explicit OwnerScope(Owner owner) : previous_(Registry::instance().owner_) {
            Registry::instance().owner_ = owner;
        }
        ~OwnerScope() { Registry::instance().owner_ = previous_; }
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

      private:
        Owner previous_;
    };
    Owner currentOwner() const { return owner_; }

    // Route closing: first mark (so new registrations may replace), then release.
    void markOwnerForRelease(Owner owner);
    void releaseOwner(Owner owner);
    // Drops everything (tests).
    void reset();

  private:
    struct Key {
        std::type_index type;
        QString tag;
        bool operator<(const Key& o) const {
            if (type != o.type) return type < o.type;
            return tag < o.tag;
        }
    };
    struct Entry {
        std::shared_ptr<void> instance;
        Lifecycle* life = nullptr;
        std::function<std::shared_ptr<void>()> factory;
        std::function<Lifecycle*(const std::shared_ptr<void>&)> lifeOf;
        Owner owner = nullptr;
        bool marked = false;
        bool initialised = false;
        QString typeName;
    };

    template <class T>
    static Key key(const QString& tag) {
        return Key{std::type_index(typeid(T)), tag};
    }
    template <class T>
    static QString typeName() {
        return demangle(typeid(T).name());
    }
    template <class T>
    static Lifecycle* lifecycleOf(T* p) {
        if constexpr (std::is_base_of_v<Lifecycle, T>) {
            return p;
        } else {
            return nullptr;
        }
    }
    static QString demangle(const char* name);

    std::shared_ptr<void> peekKey(const Key& k) const;
    template <class T>
    std::shared_ptr<T> peek(const QString& tag) const {
        return std::static_pointer_cast<T>(peekKey(key<T>(tag)));
    }
    std::shared_ptr<void> putEntry(const Key& k, Entry e, bool lookupNow);
    std::shared_ptr<void> findEntry(const Key& k, const QString& typeName, const QString& tag);
    void initialise(const Key& k);
    void close(Entry& e);
    void removeKey(const Key& k);

    std::map<Key, Entry> entries_;
    Owner owner_ = nullptr;
};

// Shorthands used across the application.
template <class T>
std::shared_ptr<T> find(const QString& tag = {}) {
    return Registry::instance().find<T>(tag);
}
template <class T>
std::shared_ptr<T> put(std::shared_ptr<T> object, const QString& tag = {}) {
    return Registry::instance().put<T>(std::move(object), tag);
}
template <class T>
bool isRegistered(const QString& tag = {}) {
    return Registry::instance().isRegistered<T>(tag);
}

}  // namespace kit
