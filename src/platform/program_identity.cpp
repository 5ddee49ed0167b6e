/*
 * Keeps one process-wide identity in a function-local static, built with its defaults on first
 * use; SetIdentity replaces it whole.
 */
#include "platform/program_identity.h"

#include <utility>

namespace engine {
namespace {

ProgramIdentity& Current() {
    static ProgramIdentity identity;
    return identity;
}

}  // namespace

void Program::SetIdentity(ProgramIdentity identity) { Current() = std::move(identity); }

const ProgramIdentity& Program::Identity() { return Current(); }

}  // namespace engine
