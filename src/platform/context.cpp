#include "platform/context.h"

#include <atomic>

namespace engine {

Context::~Context() { Clear(); }

void Context::Clear() {
    // The newest state goes first: what a module made last may still lean on what came before it.
    // A destructor may reach Current() and make a slot again; that one goes in a later round.
    while (!made_.empty()) {
        std::vector<std::size_t> made;
        made.swap(made_);
        for (auto it = made.rbegin(); it != made.rend(); ++it) slots_[*it].reset();
    }
}

std::size_t Context::NextIndex() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

Context& Context::Process() {
    static Context process;
    return process;
}

}  // namespace engine
