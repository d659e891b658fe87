// Observer lists of the paint plug-in: pairs of a plain callback and a user
// value, called in the order they were added. Every operation holds the list's
// recursive lock, so a walk runs to its end before another thread adds,
// removes or notifies, and a callback may notify the same list again.
#pragma once
#include <stdint.h>

#include <mutex>

namespace emblemkit {

// A doubly linked circular list with a sentinel head.
class ListenerList {
public:
    struct Node {
        Node* next;
        Node* previous;
        void* callback;
        void* user;
    };
    ListenerList();
    ~ListenerList();
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    void Append(void* callback, void* user);
    // Removes every entry of the pair.
    void Remove(void* callback, void* user);
    const Node* Head() const { return head_; }
    int32_t Count() const { return count_; }

private:
    Node* head_;
    int32_t count_ = 0;
};

}  // namespace emblemkit

// What a layer change tells: the layer (1-based, 0 for all layers) and whether
// pixels or the layer structure changed (1) or only properties (0).
struct LayerChangeInfo {
    int32_t layer;
    uint8_t pixels;
};

// How a notifier of T calls its listeners: callback(sender, the value, user).
template <class T>
struct NotifierCall {
    typedef void (*Callback)(void* sender, T value, void* user);
    static void Call(void* callback, void* sender, const T& value, void* user) {
        reinterpret_cast<Callback>(callback)(sender, value, user);
    }
};

// A layer change goes as its two fields, the flag widened to a word.
template <>
struct NotifierCall<LayerChangeInfo> {
    typedef void (*Callback)(void* sender, int32_t layer, uintptr_t pixels, void* user);
    static void Call(void* callback, void* sender, const LayerChangeInfo& value, void* user) {
        reinterpret_cast<Callback>(callback)(sender, value.layer, uintptr_t(value.pixels), user);
    }
};

template <class T>
class ClassNotifier final {
public:
    typedef typename NotifierCall<T>::Callback Callback;
    ClassNotifier() = default;
    ClassNotifier(const ClassNotifier&) = delete;
    ClassNotifier& operator=(const ClassNotifier&) = delete;
    ~ClassNotifier() = default;

    // The only virtual operation: owners call it through the table.
    virtual void Notify(const T& value, void* sender) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        const emblemkit::ListenerList::Node* head = list_.Head();
        for (const emblemkit::ListenerList::Node* n = head->next; n != head; n = n->next)
            if (n->callback) NotifierCall<T>::Call(n->callback, sender, value, n->user);
    }
    void AddListener(Callback callback, void* user) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        list_.Append(reinterpret_cast<void*>(callback), user);
    }
    void RemoveListener(Callback callback, void* user) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        list_.Remove(reinterpret_cast<void*>(callback), user);
    }
    int32_t Count() {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        return list_.Count();
    }

private:
    emblemkit::ListenerList list_;
    std::recursive_mutex lock_;
};

// The same list without a table: callback(argument, user).
class CallbackList {
public:
    typedef void (*Callback)(void* argument, void* user);
    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;
    void Notify(void* argument);
    void AddListener(Callback callback, void* user);
    void RemoveListener(Callback callback, void* user);
    int32_t Count();

private:
    emblemkit::ListenerList list_;
    std::recursive_mutex lock_;
};

// The notifiers this library instantiates.
extern template class ClassNotifier<LayerChangeInfo>;
extern template class ClassNotifier<unsigned long>;
