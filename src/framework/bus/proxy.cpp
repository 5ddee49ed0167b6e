/*
 * Builds a named data holder; an empty data argument leaves data_ empty.
 */
#include "framework/bus/proxy.h"

namespace nuvel::bus {

Proxy::Proxy(std::string proxyName, std::any data)
    : proxyName_(proxyName.empty() ? std::string(NAME) : std::move(proxyName)) {
    if (data.has_value()) data_ = std::move(data);
}

}  // namespace nuvel::bus
