#pragma once
// What a component does with a local-storage item it cannot read: the file goes aside under a free
// "<file>.damaged-<n>" name, so the component can start from a fresh record without writing over what
// the damaged file may still hold.
#include <string>

namespace nuvel {

// Moves the item file of key aside and logs where it went, naming owner (the component that found it
// damaged). False (logged) when the file cannot be moved; true also when there was no file.
bool SetDamagedItemAside(const std::string& key, const std::string& owner);

}  // namespace nuvel
