// The listener list behind the notifiers.
#include "class_notifier.h"

namespace emblemkit {

// The list is a ring closed by a sentinel node that holds no listener. An empty list is head_
// linked to itself both ways, so Append and Remove can relink neighbours without testing for a
// missing end.
ListenerList::ListenerList() : head_(new Node{nullptr, nullptr, nullptr, nullptr}) {
    head_->next = head_->previous = head_;
}

ListenerList::~ListenerList() {
    // next is read before the node is freed, and the sentinel goes last because the loop compares
    // against it.
    for (Node* n = head_->next; n != head_;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    delete head_;
}

// The new node goes just before the sentinel, so listeners run in the order they were added. Pairs
// are not compared: one added twice is called twice.
void ListenerList::Append(void* callback, void* user) {
    Node* n = new Node{head_, head_->previous, callback, user};
    head_->previous->next = n;
    head_->previous = n;
    ++count_;
}

// The walk goes on after a match, so a pair added twice is gone after one call. An unknown pair
// changes nothing.
void ListenerList::Remove(void* callback, void* user) {
    for (Node* n = head_->next; n != head_;) {
        Node* next = n->next;
        if (n->callback == callback && n->user == user) {
            n->previous->next = n->next;
            n->next->previous = n->previous;
            delete n;
            --count_;
        }
        n = next;
    }
}

}  // namespace emblemkit

void CallbackList::Notify(void* argument) {
    // The mutex is recursive, so a callback can call Count or AddListener on this list from the
    // same thread without deadlock.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const emblemkit::ListenerList::Node* head = list_.Head();
    for (const emblemkit::ListenerList::Node* n = head->next; n != head; n = n->next)
        if (n->callback) reinterpret_cast<Callback>(n->callback)(argument, n->user);
}

void CallbackList::AddListener(Callback callback, void* user) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    list_.Append(reinterpret_cast<void*>(callback), user);
}

void CallbackList::RemoveListener(Callback callback, void* user) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    list_.Remove(reinterpret_cast<void*>(callback), user);
}

int32_t CallbackList::Count() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return list_.Count();
}

template class ClassNotifier<LayerChangeInfo>;
template class ClassNotifier<unsigned long>;
