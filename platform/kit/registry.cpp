/*
 * Keeps shared objects in one map keyed by type and tag, and runs their lifecycle hooks around
 * that map. Registration and lookup both go through initialise(), which builds a lazy object if
 * needed, calls onInit and queues onReady. When a route closes, its entries are first marked and
 * later released, so a successor can take over a key in between. Hooks and factories may call back
 * into the registry, so entries leave the map before they are closed and iterators are looked up
 * again after such calls.
 */
#include "kit/registry.h"

#include "kit/frame_scheduler.h"

#include <QLoggingCategory>

#include <cxxabi.h>
#include <cstdlib>
#include <vector>

namespace kit {

namespace {
// The developer log of registrations: which object took a (type, tag) and in what order.
Q_LOGGING_CATEGORY(lcRegistry, "velmor.kit.registry", QtWarningMsg)
}  // namespace

Registry& Registry::instance() {
    // Never destroyed: objects it holds own timers and widgets whose teardown at process exit
    // would otherwise run after the facilities they use are gone.
    static Registry* registry = new Registry;
    return *registry;
}

QString Registry::demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free below; on failure the raw
    // name is used.
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = status == 0 && out ? QString::fromUtf8(out) : QString::fromUtf8(name);
    std::free(out);
    return result;
}

std::shared_ptr<void> Registry::peekKey(const Key& k) const {
    auto it = entries_.find(k);
    // A marked entry counts as absent here, so putNew() builds a fresh object while the old route
    // is closing, although findEntry() still returns the marked one.
    if (it == entries_.end() || it->second.marked) return nullptr;
    return it->second.instance;
}

std::shared_ptr<void> Registry::putEntry(const Key& k, Entry e, bool lookupNow) {
    auto it = entries_.find(k);
    if (it != entries_.end()) {
        if (!it->second.marked) {
            // First registration wins; a plain put still counts as a lookup.
            if (lookupNow) return findEntry(k, e.typeName, k.tag);
            // Null when the existing lazy entry has not been built yet.
            return it->second.instance;
        }
        // The old instance belongs to a closing route: the new registration replaces it.
        Entry old = std::move(it->second);
        entries_.erase(it);
        close(old);
    }
    e.owner = owner_;
    qCDebug(lcRegistry).noquote() << QStringLiteral("registered ") + e.typeName +
                                         (k.tag.isEmpty() ? QString()
                                                          : QStringLiteral(" tag ") + k.tag);
    entries_.emplace(k, std::move(e));
    if (!lookupNow) return nullptr;
    initialise(k);
    // onInit may have removed the entry, so it is looked up again.
    auto found = entries_.find(k);
    return found == entries_.end() ? nullptr : found->second.instance;
}

std::shared_ptr<void> Registry::findEntry(const Key& k, const QString& typeName,
                                          const QString& tag) {
    auto it = entries_.find(k);
    if (it == entries_.end()) {
        QString what = typeName;
        if (!tag.isEmpty()) what += QStringLiteral(" (tag \"%1\")").arg(tag);
        throw NotRegistered(("not registered: " + what).toStdString());
    }
    initialise(k);
    it = entries_.find(k);
    return it == entries_.end() ? nullptr : it->second.instance;
}

void Registry::initialise(const Key& k) {
    auto it = entries_.find(k);
    Entry& e = it->second;
    if (!e.instance && e.factory) {
        // Whatever the factory registers gets this entry's owner, not that of the route which
        // happens to trigger the lookup.
        OwnerScope scope(e.owner);
        auto made = e.factory();
        it = entries_.find(k);
        if (it == entries_.end()) return;
        it->second.instance = made;
        it->second.life = it->second.lifeOf ? it->second.lifeOf(made) : nullptr;
    }
    Entry& ready = it->second;
    if (ready.initialised) return;
    // Set before onInit, so a lookup of the same key from inside onInit returns the object instead
    // of initialising it again.
    ready.initialised = true;
    if (Lifecycle* life = ready.life) {
        // The queued callback must not prolong the object's life; the raw life pointer is used
        // only while the lock holds it.
        std::weak_ptr<void> weak = ready.instance;
        life->onInit();
        FrameScheduler::instance().addPostFrameCallback([weak, life] {
            auto alive = weak.lock();
            if (!alive) return;
            if (auto* c = dynamic_cast<Controller*>(life); c && c->isClosed()) return;
            life->onReady();
        });
    }
}

void Registry::close(Entry& e) {
    if (e.life && e.initialised) {
        if (auto* c = dynamic_cast<Controller*>(e.life)) {
            if (c->closed_) return;
            c->closed_ = true;
            emit c->closing();
        }
        e.life->onClose();
    }
}

void Registry::markOwnerForRelease(Owner owner) {
    // Start-up entries have a null owner, so a null argument would match them all.
    if (!owner) return;
    for (auto& [k, e] : entries_) {
        if (e.owner == owner) e.marked = true;
    }
}

void Registry::releaseOwner(Owner owner) {
    if (!owner) return;
    std::vector<Entry> released;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // If route B replaced A's marked entry, the new one has owner B and is unmarked, so
        // releasing A leaves it alone.
        if (it->second.owner == owner && it->second.marked) {
            released.push_back(std::move(it->second));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Closing waits until the loop is done, since onClose may change the map; by then the owner's
    // other marked entries are unregistered too.
    for (Entry& e : released) close(e);
    // The references drop here; a page still holding one keeps its object alive.
}

void Registry::removeKey(const Key& k) {
    auto it = entries_.find(k);
    if (it == entries_.end()) return;
    Entry e = std::move(it->second);
    entries_.erase(it);
    close(e);
}

void Registry::reset() {
    std::map<Key, Entry> all;
    all.swap(entries_);
    for (auto& [k, e] : all) close(e);
    owner_ = nullptr;
}

}  // namespace kit
